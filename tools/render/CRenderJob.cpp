/*
 * Drives hosted plug-in instances the way a playing host would and, when an output file is asked
 * for, renders the first instance to a 32-bit WAV of chosen output pairs. CRender merges the MIDI
 * file and the given notes into one sample-stamped, sorted event list, sets up buses, prepares
 * every instance, and restores state and program. It can then wait out a pre-roll of silent blocks
 * with the message loop running. Host steps and the editor snapshot reuse the same `turn` lambda,
 * so every instance keeps processing while they act, and either can end the run when no WAV is
 * wanted. The render loop feeds events into each block, copies the chosen pairs out, accumulates
 * peak and sum of squares per pair and per bus, and prints them after the change notices.
 */
#include "CRenderJob.h"

#include "CEditorInput.h"
#include "CEditorSnapshot.h"
#include "CHostSteps.h"
#include "CLoadEndWait.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Long enough for the editor to build its player and for the host window to follow its size.
constexpr int editorSettleMs = 1500;
// Before the figures of what the plug-in told the host: long enough for the notices it has
// handed its message thread to arrive.
constexpr int lastNoticesMs = 50;

// An event placed on the render timeline by absolute sample index, so that MIDI-file events and
// --note events can be merged and sorted together.
struct TimedMessage
{
    juce::int64 sample;
    juce::MidiMessage message;
};

// Appends every channel message of every track, dropping meta and SysEx events. Tick times become
// seconds and then the nearest sample, so 0.5 s at 48000 Hz lands on sample 24000. Tracks are
// appended one after another, which is why the caller sorts.
juce::String readMidiFile(const juce::String& path, double sampleRate, std::vector<TimedMessage>& into)
{
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    juce::FileInputStream stream(file);
    juce::MidiFile midi;
    if (!stream.openedOk() || !midi.readFrom(stream))
        return "cannot read MIDI file " + file.getFullPathName();
    midi.convertTimestampTicksToSeconds();
    for (int track = 0; track < midi.getNumTracks(); ++track)
        for (const auto* holder : *midi.getTrack(track))
            if (!holder->message.isMetaEvent() && !holder->message.isSysEx())
                into.push_back(
                    {juce::roundToInt(holder->message.getTimeStamp() * sampleRate), holder->message});
    return {};
}

// Each note gives a note-on and a note-off on options.channel. Note 60:100:0.25:0.5 at 48000 Hz
// plays from sample 12000 to 36000. The off sample is rounded from start plus length, not built
// from the rounded on sample.
void addNotes(const CRenderOptions& options, std::vector<TimedMessage>& into)
{
    for (const auto& note : options.notes)
    {
        const auto on = static_cast<juce::int64>(juce::roundToInt(note.start * options.sampleRate));
        const auto off =
            static_cast<juce::int64>(juce::roundToInt((note.start + note.length) * options.sampleRate));
        into.push_back(
            {on, juce::MidiMessage::noteOn(options.channel, note.key, (juce::uint8)note.velocity)});
        into.push_back({off, juce::MidiMessage::noteOff(options.channel, note.key)});
    }
}

// Each parameter is tested in the plug-in's own order, by hosted ID first and then by its name
// truncated to 1024 characters. The first parameter matching either way wins.
juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& instance, const juce::String& key)
{
    for (auto* parameter : instance.getParameters())
    {
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            if (hosted->getParameterID() == key)
                return parameter;
        if (parameter->getName(1024) == key)
            return parameter;
    }
    return nullptr;
}

// The three kinds are applied in a fixed order. Normalised values are clamped to 0..1, text goes
// through the parameter's own getValueForText, and raw values go through unchanged. The first
// unknown key stops with an error, and parameters already set stay set.
juce::String applyParameters(juce::AudioPluginInstance& instance, const CRenderOptions& options)
{
    for (const auto& key : options.normalisedParams.getAllKeys())
    {
        auto* parameter = findParameter(instance, key);
        if (parameter == nullptr)
            return "no parameter " + key;
        parameter->setValueNotifyingHost(
            juce::jlimit(0.0f, 1.0f, options.normalisedParams[key].getFloatValue()));
    }
    for (const auto& key : options.textParams.getAllKeys())
    {
        auto* parameter = findParameter(instance, key);
        if (parameter == nullptr)
            return "no parameter " + key;
        parameter->setValueNotifyingHost(parameter->getValueForText(options.textParams[key]));
    }
    // Unchecked, as a faulty host sends them, so that the plug-in's guards meet them.
    for (const auto& raw : options.rawParams)
    {
        auto* parameter = findParameter(instance, raw.key);
        if (parameter == nullptr)
            return "no parameter " + raw.key;
        // What a host that keeps the value it sent shows for it, beside the text before it.
        const auto before = parameter->getCurrentValueAsText();
        parameter->setValueNotifyingHost(raw.value);
        std::cout << "raw " << raw.key << " = " << raw.value << ": text \""
                  << parameter->getText(raw.value, 128) << "\", before \"" << before << "\"" << std::endl;
    }
    return {};
}

// Maps the layout names that parse accepts. Any other name falls through to stereo, which is also
// where "stereo" itself lands.
juce::AudioChannelSet channelSetNamed(const juce::String& name)
{
    if (name == "mono")
        return juce::AudioChannelSet::mono();
    if (name == "5.1")
        return juce::AudioChannelSet::create5point1();
    if (name == "disabled")
        return juce::AudioChannelSet::disabled();
    return juce::AudioChannelSet::stereo();
}

// Starts from the plug-in's current layout and overrides only the named output buses, which are
// numbered from 1, so --bus 2=mono changes outputBuses[1]. The whole layout is then offered to the
// plug-in in one call.
juce::String applyBusLayouts(juce::AudioPluginInstance& instance, const CRenderOptions& options)
{
    auto layout = instance.getBusesLayout();
    for (const auto& bus : options.busLayouts)
    {
        // Parsing already guarantees bus numbers of at least 1, so only the upper bound is checked
        // here.
        if (bus.bus > layout.outputBuses.size())
            return "the plug-in has no output bus " + juce::String(bus.bus);
        layout.outputBuses.getReference(bus.bus - 1) = channelSetNamed(bus.layout);
    }
    if (!instance.setBusesLayout(layout))
        return "the plug-in refuses the bus layout";
    return {};
}

void pumpMessages(int milliseconds)
{
    // Runs the message queue on this thread for up to the given time. This is where the plug-in's
    // asynchronous work and notices are delivered while no audio block runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Does nothing without --state-out. Otherwise it writes the plug-in's state blob unchanged to that
// path, taken relative to the working directory.
juce::String saveState(juce::AudioPluginInstance& instance, const CRenderOptions& options)
{
    if (options.stateOut.isEmpty())
        return {};
    juce::MemoryBlock state;
    instance.getStateInformation(state);
    if (!juce::File::getCurrentWorkingDirectory()
             .getChildFile(options.stateOut)
             .replaceWithData(state.getData(), state.getSize()))
        return "cannot write state file " + options.stateOut;
    return {};
}

// A running peak and sum of squares. RMS is worked out only when printing, because the divisor
// (channels times frames) is known only then.
struct PairLevel
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
};

// Squares accumulate in double, so a long render's sum keeps the contribution of small samples.
void addLevels(PairLevel& level, const float* samples, int length)
{
    for (int s = 0; s < length; ++s)
    {
        level.peak = juce::jmax(level.peak, std::abs(samples[s]));
        level.sumOfSquares += static_cast<double>(samples[s]) * samples[s];
    }
}
} // namespace

juce::String CRender(std::vector<CLoadedPlugin>& plugins, const CRenderOptions& options,
                     const CChangeNotices& notices)
{
    // The first plug-in is the one configured and rendered. The vector must not be empty, since
    // front() on an empty vector is undefined.
    auto& instance = *plugins.front().instance;
    juce::Array<juce::AudioPluginInstance*> instances;
    for (auto& plugin : plugins)
        instances.add(plugin.instance.get());
    std::vector<TimedMessage> events;
    if (options.midiFile.isNotEmpty())
        if (auto error = readMidiFile(options.midiFile, options.sampleRate, events); error.isNotEmpty())
            return error;
    addNotes(options, events);
    // The sort is stable, so events on the same sample keep their insertion order: file events
    // first, then each note's on before its off.
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.sample < b.sample; });

    // Only the first instance's buses are enabled here, before its layout is applied; the others
    // are enabled in the loop below. A layout with a --bus-change-at above 0 is left to the render
    // loop.
    instance.enableAllBuses();
    const bool changeBusesLater = !options.busLayouts.isEmpty() && options.busChangeAt > 0.0;
    if (!options.busLayouts.isEmpty() && !changeBusesLater)
        if (auto error = applyBusLayouts(instance, options); error.isNotEmpty())
            return error;
    for (auto* each : instances)
    {
        if (each != &instance)
            each->enableAllBuses();
        // Every instance is prepared non-realtime at the same rate and block size before any
        // state, program or parameter is set.
        each->setNonRealtime(true);
        each->prepareToPlay(options.sampleRate, options.blockSize);
    }

    if (options.stateIn.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (!juce::File::getCurrentWorkingDirectory().getChildFile(options.stateIn).loadFileAsData(state))
            return "cannot read state file " + options.stateIn;
        // State comes first, then program, then parameters, which is the order the usage text
        // gives.
        instance.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    }
    if (options.program >= 0)
    {
        if (options.program >= instance.getNumPrograms())
            return "no program " + juce::String(options.program);
        instance.setCurrentProgram(options.program);
    }
    if (options.paramsBeforePreroll)
        if (auto error = applyParameters(instance, options); error.isNotEmpty())
            return error;
    // Without --pairs, every output bus is written, one pair per bus. Pair numbers are bus numbers
    // from 1 and are checked against the bus count taken after the layout was applied.
    const int buses = instance.getBusCount(false);
    juce::Array<int> pairs = options.pairs;
    if (pairs.isEmpty())
        for (int pair = 1; pair <= buses; ++pair)
            pairs.add(pair);
    for (int pair : pairs)
        if (pair > buses)
            return "the plug-in has no output pair " + juce::String(pair);

    // The buffer has at least one channel, so a plug-in without outputs still gets a buffer for
    // processBlock.
    juce::AudioBuffer<float> block(juce::jmax(instance.getTotalNumOutputChannels(), 1), options.blockSize);
    juce::MidiBuffer midi;
    // The other instances' blocks: theirs keep their own layout.
    std::vector<juce::AudioBuffer<float>> otherBlocks;
    for (auto* other : instances)
        if (other != &instance)
            otherBlocks.emplace_back(juce::jmax(other->getTotalNumOutputChannels(), 1), options.blockSize);

    // One turn of a host that is playing: a silent block of each instance, then the message
    // thread runs.
    auto turn = [&]
    {
        // Each instance gets a cleared buffer and an empty MIDI buffer, so a turn advances time
        // with silence and no notes. The shared midi buffer is cleared again before each instance
        // because processBlock may leave output events in it.
        block.clear();
        midi.clear();
        instance.processBlock(block, midi);
        for (int i = 1; i < instances.size(); ++i)
        {
            auto& otherBlock = otherBlocks[static_cast<size_t>(i - 1)];
            otherBlock.clear();
            midi.clear();
            instances[i]->processBlock(otherBlock, midi);
        }
        // Each turn runs the message loop for up to 10 ms. With the default 512 samples at 48000
        // Hz, a block lasts about 10.7 ms.
        pumpMessages(10);
    };
    // What the plug-in told the host over the run, once the host is done with it.
    auto report = [&]
    {
        pumpMessages(lastNoticesMs);
        notices.print();
    };
    // Pre-roll: the background load ends while the message loop runs and no block does; then a
    // fixed number of silent blocks, so that everything that runs with them (the LFO, the chorus)
    // starts the render at the same point on every run.
    if (options.preroll > 0.0)
    {
        // A render that began while a load was still pending would differ from run to run.
        for (int i = 0; i < instances.size(); ++i)
            if (CWaitForLoadEnd(*instances[i], options.preroll) == CLoadEnd::stillPending)
                return "the plug-in's load had not ended after the pre-roll's " +
                       juce::String(options.preroll) + " s" +
                       (instances.size() > 1 ? " (instance " + juce::String(i + 1) + ")" : juce::String());
        // The pre-roll is rounded to whole blocks. 0.5 s at 48000 Hz with 512-sample blocks is
        // 24000 / 512 = 46.875, so 47 turns.
        const auto blocks = std::llround(options.preroll * options.sampleRate / options.blockSize);
        for (long long b = 0; b < blocks; ++b)
            turn();
    }

    if (!options.steps.isEmpty())
    {
        // The steps receive all instances and the same turn, so a wait inside them keeps every
        // instance processing.
        if (auto error = CRunHostSteps(instances, options.steps, turn); error.isNotEmpty())
            return error;
        std::cout << "program: " << instance.getCurrentProgram() << std::endl;
        for (int i = 1; i < instances.size(); ++i)
            std::cout << "program of instance " << i + 1 << ": " << instances[i]->getCurrentProgram()
                      << std::endl;
        // With steps but no WAV and no snapshot, the run ends here after saving state and
        // reporting the notices.
        if (options.output.isEmpty() && options.editorPng.isEmpty())
        {
            if (auto error = saveState(instance, options); error.isNotEmpty())
                return error;
            report();
            return {};
        }
    }

    // Records whether the parameters are already set, so that they are applied once: before the
    // pre-roll, inside the editor callback, or just before the render.
    bool parametersApplied = options.paramsBeforePreroll;
    if (options.editorPng.isNotEmpty())
    {
        const auto png = juce::File::getCurrentWorkingDirectory().getChildFile(options.editorPng);
        // With the editor open, so that it shows the parameters' changes; then the pointer input.
        auto act = [&](juce::Component& editor)
        {
            if (!parametersApplied)
            {
                // The flag is set before applying, so the check after the snapshot does not apply
                // the parameters a second time.
                parametersApplied = true;
                if (auto error = applyParameters(instance, options); error.isNotEmpty())
                    return error;
            }
            // The gestures follow the parameters, in the order the usage text gives.
            return CPerformEditorGestures(editor, options.editorGestures);
        };
        if (auto error = CSnapshotEditor(instance, png, editorSettleMs, turn, act); error.isNotEmpty())
            return error;
        if (options.output.isEmpty())
        {
            report();
            return {};
        }
    }

    // After the pre-roll, so that an instrument loaded in the background does not replace them.
    if (!parametersApplied)
        if (auto error = applyParameters(instance, options); error.isNotEmpty())
            return error;

    const juce::File outputFile = juce::File::getCurrentWorkingDirectory().getChildFile(options.output);
    // Any old file is deleted first, because FileOutputStream appends to an existing file.
    outputFile.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream>(outputFile);
    if (!static_cast<juce::FileOutputStream*>(stream.get())->openedOk())
        return "cannot write " + outputFile.getFullPathName();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), options.sampleRate, static_cast<unsigned>(pairs.size() * 2), 32, {}, 0));
    if (writer == nullptr)
        return "cannot write " + outputFile.getFullPathName();
    stream.release(); // the writer owns it now

    // Total frames are rounded from the length in seconds. 1 s at 48000 Hz is 48000 frames: 94
    // blocks of 512, the last holding 48000 − 93 × 512 = 384.
    const auto total = static_cast<juce::int64>(std::llround(options.seconds * options.sampleRate));
    juce::AudioBuffer<float> selected(pairs.size() * 2, options.blockSize);
    std::vector<PairLevel> levels(static_cast<size_t>(pairs.size()));
    std::vector<PairLevel> busLevels(static_cast<size_t>(buses));
    juce::int64 busFrames = 0;
    // The change point in samples is tested only at block starts, so the layout switches at the
    // first block starting at or after it. 0.3 s at 48000 Hz is sample 14400, which the block at
    // 14848 first reaches.
    const auto busChange = static_cast<juce::int64>(std::llround(options.busChangeAt * options.sampleRate));
    // Already true when no change is deferred, so the branch below runs at most once.
    bool busesChanged = !changeBusesLater;
    size_t nextEvent = 0;
    int blocksSincePump = 0;
    for (juce::int64 position = 0; position < total; position += options.blockSize)
    {
        if (!busesChanged && position >= busChange)
        {
            // The instance is released and prepared around the change, as a host does. The buffer
            // is resized afterwards because the new layout can change the channel count.
            instance.releaseResources();
            if (auto error = applyBusLayouts(instance, options); error.isNotEmpty())
                return error;
            instance.prepareToPlay(options.sampleRate, options.blockSize);
            block.setSize(juce::jmax(instance.getTotalNumOutputChannels(), 1), options.blockSize);
            busesChanged = true;
        }
        const int length = static_cast<int>(juce::jmin<juce::int64>(options.blockSize, total - position));
        // A short final block shrinks the buffers without reallocating and without clearing the
        // extra space; the explicit clear follows.
        block.setSize(block.getNumChannels(), length, false, false, true);
        block.clear();
        midi.clear();
        // Events are consumed in sorted order. Each one due before the block's end goes in at its
        // offset from the block start, clamped at 0.
        while (nextEvent < events.size() && events[nextEvent].sample < position + length)
        {
            const auto offset = juce::jmax<juce::int64>(0, events[nextEvent].sample - position);
            midi.addEvent(events[nextEvent].message, static_cast<int>(offset));
            ++nextEvent;
        }
        instance.processBlock(block, midi);

        selected.setSize(selected.getNumChannels(), length, false, false, true);
        for (int i = 0; i < pairs.size(); ++i)
        {
            // A pair is the first two channels of bus pairs[i]. A mono bus fills the left side and
            // leaves the right silent, and only the channels that exist add to the pair's levels.
            const auto bus = instance.getBusBuffer(block, false, pairs[i] - 1);
            for (int side = 0; side < 2; ++side)
            {
                if (side >= bus.getNumChannels())
                {
                    selected.clear(i * 2 + side, 0, length);
                    continue;
                }
                selected.copyFrom(i * 2 + side, 0, bus, side, 0, length);
                addLevels(levels[(size_t)i], bus.getReadPointer(side), length);
            }
        }
        // Bus levels are counted only once the layout is in place (from the start when no change
        // is deferred) and cover every channel of each bus. busFrames counts those frames for the
        // RMS divisor.
        if (!options.busLayouts.isEmpty() && busesChanged)
        {
            for (int b = 0; b < buses; ++b)
            {
                const auto bus = instance.getBusBuffer(block, false, b);
                for (int channel = 0; channel < bus.getNumChannels(); ++channel)
                    addLevels(busLevels[(size_t)b], bus.getReadPointer(channel), length);
            }
            busFrames += length;
        }
        if (!writer->writeFromAudioSampleBuffer(selected, 0, length))
            return "cannot write " + outputFile.getFullPathName();
        // Every 16 blocks the message loop runs for 1 ms, so the plug-in's message-thread work and
        // notices keep flowing during the render.
        if (++blocksSincePump == 16)
        {
            blocksSincePump = 0;
            pumpMessages(1);
        }
    }
    // Resetting the writer finishes the WAV and closes the stream it owns before anything is
    // reported.
    writer.reset();

    if (auto error = saveState(instance, options); error.isNotEmpty())
        return error;
    instance.releaseResources();
    report();

    std::cout << "wrote " << outputFile.getFullPathName() << " (" << pairs.size() * 2 << " channels, "
              << options.seconds << " s at " << options.sampleRate << " Hz)" << std::endl;
    if (!options.busLayouts.isEmpty())
    {
        juce::String busLine = "buses:";
        for (int b = 0; b < buses; ++b)
        {
            // Bus RMS divides by the bus's current channel count times the counted frames: a
            // stereo bus over 48000 frames divides its sum by 96000.
            const int channels = instance.getChannelCountOfBus(false, b);
            const double rms =
                busFrames > 0 && channels > 0
                    ? std::sqrt(busLevels[(size_t)b].sumOfSquares / (double)(channels * busFrames))
                    : 0.0;
            busLine << " bus" << (b + 1) << " peak=" << juce::String(busLevels[(size_t)b].peak, 6)
                    << " rms=" << juce::String(rms, 6);
        }
        std::cout << busLine << std::endl;
    }
    juce::String line = "levels:";
    for (int i = 0; i < pairs.size(); ++i)
    {
        // Pair RMS always divides by two channels over the whole render. For a mono bus with a
        // unit sine, the left mean square of 0.5 becomes 0.25 across the pair, so it reads rms
        // 0.5.
        const double rms =
            total > 0 ? std::sqrt(levels[(size_t)i].sumOfSquares / (2.0 * (double)total)) : 0.0;
        line << " pair" << pairs[i] << " peak=" << juce::String(levels[(size_t)i].peak, 6)
             << " rms=" << juce::String(rms, 6);
    }
    std::cout << line << std::endl;
    return {};
}
