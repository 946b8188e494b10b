// Disk streaming: one voice's render cost streamed next to the same voice in memory (target:
// within 1.3 times), the refill throughput of a chunk stream reading from the page cache, a render
// of 64 streamed voices as fast as the engine goes over 60 s of audio with the underrun count
// (target: none while the page cache keeps up), and the whole process's CPU time for an offline
// render of 64 voices streamed next to in memory (target: within 1.2 times when the voices play
// files of their own). Render figures are nanoseconds per output frame.
#include "BenchVoiceRig.h"
#include "MChunkStream.h"
#include "MDSVoice.h"
#include "MGroup.h"
#include "MInstrument.h"
#include "MPageBlock.h"
#include "MVoice.h"
#include "MZone.h"
#include "TestTempFolder.h"
#include "TestZones.h"
#include "WaveWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr std::int32_t defaultChunk = 44100;

// One looping 16-bit stereo zone with an envelope and pan, played from memory or streamed in
// 44100-frame chunks.
struct VoiceRig
{
    explicit VoiceRig(bool streamed)
    {
        if (streamed)
            prepareStreamingInstrument(instrument, defaultChunk, true);
        else
            prepareTestInstrument(instrument, true);
        instrument.params.interpolation = WUDInterpolationHigh;
        addBenchZone(instrument, factory);
    }
    TestZoneFactory factory; // first: its files outlive the zones that stream from them
    MInstrument instrument;
};

// One voice as the block render drives it: runs of 256 frames mixed into a stereo buffer, with
// the instrument's per-frame values (no bend, no LFO) beside them. A streamed voice's outstanding
// reads are waited for outside the timing, so the figure is the render alone and every frame a
// real one.
void BM_VoiceRender(benchmark::State& state)
{
    constexpr int run = MInstrument::runFrames;
    VoiceRig rig(state.range(0) != 0);
    rig.instrument.addMidiEvent(0x90, 0, 61, 100, 0); // a semitone up: fractional positions
    std::vector<float> left(framesPerIteration), right(framesPerIteration);
    float* channels[] = {left.data(), right.data()};
    rig.instrument.renderBlock(channels, 2, 1);
    MVoice* voice = rig.instrument.getVoice(0);
    const auto* stream = dynamic_cast<const MDSVoice*>(voice);
    std::vector<float> bendRatio(run, 1.0f), lfoValue(run, 0.0f);
    std::vector<std::uint8_t> bendMoving(run, 0);
    const MVoiceRun values{bendRatio.data(), bendMoving.data(), lfoValue.data()};
    for (auto _ : state)
    {
        for (int n = 0; n < framesPerIteration; n += run)
            voice->renderRun(left.data() + n, right.data() + n, run, values);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
        if (stream != nullptr && stream->hasPendingReads())
        {
            state.PauseTiming();
            waitForStreams(rig.instrument);
            state.ResumeTiming();
        }
    }
    if (!voice->isActive())
        state.SkipWithError("the voice stopped");
    setFrameCounter(state, framesPerIteration);
    state.counters["underruns"] = static_cast<double>(rig.instrument.getStreamUnderruns());
}
BENCHMARK(BM_VoiceRender)->ArgName("streamed")->Arg(0)->Arg(1);

// A WAV file of seconds of 16-bit stereo tone, written once per process.
const std::string& waveFile(int index, double seconds)
{
    static TestTempFolder folder;
    static std::vector<std::string> paths;
    while (static_cast<int>(paths.size()) <= index)
    {
        WaveShape shape;
        shape.frames = static_cast<std::int64_t>(seconds * 44100.0);
        const int n = static_cast<int>(paths.size());
        shape.value = [n](std::int64_t frame, int channel)
        { return static_cast<std::int32_t>(16000.0f * benchTone(frame * (n + 1), channel)); };
        paths.push_back(folder.path("tone" + std::to_string(n) + ".wav"));
        writeFileBytes(paths.back(), makeWave(shape));
    }
    return paths[static_cast<std::size_t>(index)];
}

// Chunks read by a stream from a WAV file in the page cache: each iteration asks for two chunks
// of a new note and serves them. Bytes are those of the file's 16-bit stereo frames.
void BM_StreamRefill(benchmark::State& state)
{
    const auto chunk = static_cast<std::int32_t>(state.range(0));
    MInstrument instrument;
    instrument.params.diskStreaming = 1;
    instrument.params.sixteenBitSamples = 1;
    instrument.params.chunkFrames = chunk;
    MZone zone(&instrument, waveFile(0, 20.0), nullptr, 0);
    MPageBlock memory;
    MChunkStream stream;
    if (!zone.isLoaded() || !memory.allocate(MChunkStream::bufferBytes(chunk, true)) ||
        !stream.useBuffers(memory.data(), chunk, true))
    {
        state.SkipWithError("cannot open the fixture");
        return;
    }
    std::int64_t read = 0;
    for (auto _ : state)
    {
        stream.begin(&zone);
        read += stream.serve();
    }
    stream.end();
    state.SetBytesProcessed(read * chunk * 4);
    state.counters["chunks_per_s"] =
        benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamRefill)->ArgName("chunkFrames")->Arg(4096)->Arg(44100)->UseRealTime();

constexpr int offlineVoices = 64;
constexpr int sharedFiles = 8;
constexpr double offlineFileSeconds = 12.0;

// 64 voices (16-bit, optimal interpolation, looping WAV files), streamed in 44100-frame chunks or
// held in memory, with every note started. With 8 files, eight voices play each (pitches from
// eight semitones down to six up), and the in-memory voices read 17 MB of samples between them,
// which the processor's caches largely hold; with 64, each voice plays a file of its own, as in a
// multi-sampled instrument, and the in-memory voices read 135 MB.
std::unique_ptr<MInstrument> offlineInstrument(bool streamed, int files)
{
    for (int f = 0; f < files; ++f)
        waveFile(f, offlineFileSeconds);
    // The files were just written: their writeback is done before the clock runs, so the reads
    // meet the page cache alone.
    ::sync();
    auto instrument = std::make_unique<MInstrument>();
    instrument->params.polyphony = instrument->params.polyphonyRequested = offlineVoices;
    instrument->params.interpolation = WUDInterpolationHigh;
    if (streamed)
        prepareStreamingInstrument(*instrument, defaultChunk, true);
    else
        prepareTestInstrument(*instrument, true);
    const int keysPerFile = 128 / files;
    for (int f = 0; f < files; ++f)
    {
        auto zone = std::make_unique<MZone>(instrument.get(), waveFile(f, offlineFileSeconds), nullptr, 0);
        zone->params.keyLow = f * keysPerFile;
        zone->params.keyHigh = f * keysPerFile + keysPerFile - 1;
        zone->params.velocityHigh = 127;
        zone->params.rootKey = f * keysPerFile + keysPerFile / 2;
        zone->params.playMode = WUDPlayModeLoop;
        zone->params.loopStart = 1000;
        zone->params.loopEnd = static_cast<std::uint64_t>(offlineFileSeconds * 44100.0) - 1000;
        zone->clampLoopPoints();
        instrument->getGroup(0)->addZone(std::move(zone));
    }
    for (int v = 0; v < offlineVoices; ++v)
        instrument->addMidiEvent(0x90, 0, (v % files) * keysPerFile + v / files * 2, 100, 0);
    return instrument;
}

// Renders seconds of audio in blocks as fast as the engine goes; the wall-clock seconds taken.
double renderOffline(MInstrument& instrument, int seconds, int blockFrames)
{
    std::vector<std::vector<float>> buffers(2, std::vector<float>(static_cast<std::size_t>(blockFrames)));
    float* channels[] = {buffers[0].data(), buffers[1].data()};
    const auto begun = std::chrono::steady_clock::now();
    for (int done = 0; done < seconds * 44100; done += blockFrames)
    {
        instrument.renderBlock(channels, 2, blockFrames);
        benchmark::DoNotOptimize(channels[0]);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
}

// CPU seconds so far of the whole process, every thread's (the streaming thread's reads too), or
// of the calling thread alone.
double cpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct OfflineRun
{
    double seconds = 0.0;          // wall clock
    double cpuSeconds = 0.0;       // the whole process's
    double renderCpuSeconds = 0.0; // the rendering thread's
    std::uint64_t underruns = 0;
};

// One render of the 64 voices, the instrument built and destroyed outside the timing.
OfflineRun runOffline(benchmark::State& state, bool streamed, int files, bool nonRealtime, int seconds,
                      int blockFrames)
{
    state.PauseTiming();
    auto instrument = offlineInstrument(streamed, files);
    instrument->setNonRealtime(nonRealtime);
    state.ResumeTiming();
    OfflineRun run;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const double renderCpuBefore = cpuSeconds(RUSAGE_THREAD);
    run.seconds = renderOffline(*instrument, seconds, blockFrames);
    run.renderCpuSeconds = cpuSeconds(RUSAGE_THREAD) - renderCpuBefore;
    run.cpuSeconds = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    state.PauseTiming();
    if (instrument->getNumActiveVoices() != offlineVoices)
        state.SkipWithError("not every voice sounds");
    run.underruns = instrument->getStreamUnderruns();
    instrument.reset();
    state.ResumeTiming();
    return run;
}

// The streamed voices rendered in real-time mode, as fast as the engine goes, for 60 s of audio in
// 512-frame blocks, with the streaming thread reading beside them: how far ahead of real time the
// render runs and how many chunks came too late.
void BM_Offline64StreamedVoices(benchmark::State& state)
{
    constexpr int seconds = 60;
    std::uint64_t totalUnderruns = 0;
    double renderSeconds = 0.0;
    for (auto _ : state)
    {
        const OfflineRun run = runOffline(state, true, sharedFiles, false, seconds, 512);
        renderSeconds += run.seconds;
        totalUnderruns += run.underruns;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["underruns"] = static_cast<double>(totalUnderruns) / runs;
    state.counters["realtime_factor"] = seconds * runs / renderSeconds;
}
BENCHMARK(BM_Offline64StreamedVoices)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The whole process's CPU time (getrusage: the render, the streaming thread's reads and the
// kernel's work for them) for an offline render of the 64 voices in 64-frame blocks, held in
// memory and streamed, per voice and output frame, from 8 shared files or 64 files of their own.
// Target: streamed at most 1.2 times in memory. Every streamed voice reads its own chunks, which
// the streaming thread copies from the page cache, where in-memory voices playing the same files
// share their samples in the processor's caches: with 8 shared files the ratio is higher (1.2 to
// 1.35 here). Offline, a late chunk is waited for, so the streamed render holds every frame.
void BM_Offline64VoicesProcessCpu(benchmark::State& state)
{
    constexpr int seconds = 20;
    constexpr double voiceFrames = static_cast<double>(offlineVoices) * seconds * 44100;
    double cpu[2] = {0.0, 0.0};
    double renderCpu[2] = {0.0, 0.0};
    std::uint64_t totalUnderruns = 0;
    for (auto _ : state)
    {
        for (const bool streamed : {false, true})
        {
            const OfflineRun run =
                runOffline(state, streamed, static_cast<int>(state.range(0)), true, seconds, 64);
            cpu[streamed ? 1 : 0] += run.cpuSeconds;
            renderCpu[streamed ? 1 : 0] += run.renderCpuSeconds;
            totalUnderruns += run.underruns;
        }
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["in_memory_ns_per_voice_frame"] = cpu[0] * 1e9 / (voiceFrames * runs);
    state.counters["streamed_ns_per_voice_frame"] = cpu[1] * 1e9 / (voiceFrames * runs);
    state.counters["streamed_over_in_memory"] = cpu[0] > 0.0 ? cpu[1] / cpu[0] : 0.0;
    // The same for the rendering thread alone, and the streaming thread's share of the process.
    state.counters["render_thread_streamed_over_in_memory"] =
        renderCpu[0] > 0.0 ? renderCpu[1] / renderCpu[0] : 0.0;
    state.counters["streaming_thread_share"] = cpu[1] > 0.0 ? (cpu[1] - renderCpu[1]) / cpu[1] : 0.0;
    state.counters["underruns"] = static_cast<double>(totalUnderruns) / runs;
}
BENCHMARK(BM_Offline64VoicesProcessCpu)
    ->ArgName("files")
    ->Arg(sharedFiles)
    ->Arg(offlineVoices)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
} // namespace
