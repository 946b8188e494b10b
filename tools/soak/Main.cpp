// qrv-soak: loads a VST3 bundle with the framework's VST3 hosting and drives it for a while as a
// hostile host would, from every thread at once, failing on the first fault it sees (CSoakOptions
// lists the options and exit codes). Runs on an X display (tests/support/with-display gives one).
#include "CCommandLine.h"
#include "CPluginLoader.h"
#include "CScreenPixels.h"
#include "CSoakAudio.h"
#include "CSoakConductor.h"
#include "CSoakJournal.h"
#include "CSoakLibrary.h"
#include "CSoakOptions.h"
#include "CSoakSession.h"
#include "CSoakWatchdog.h"
#include "CSoakWorkers.h"

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <iostream>

namespace
{
constexpr double startRate = 48000.0;
// Longest a worker's single call into the plug-in may take before it counts as stuck.
constexpr double workerCallLimitSeconds = 10.0;
constexpr double shutdownLimitSeconds = 60.0;
// The first round trip starts 8 to 13 s in and takes some 6 s when nothing is wrong.
constexpr double minSecondsForRoundTrip = 30.0;

std::uint64_t seedFromClock()
{
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) %
           1000000000ull;
}

void runMessageLoopFor(double seconds)
{
    const double end = CSoakJournal::seconds() + seconds;
    while (CSoakJournal::seconds() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

// Runs the message loop until `done`, so that threads waiting for the message thread can end.
template <typename Done> void runMessageLoopUntil(Done&& done)
{
    while (!done())
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

void runSoak(const CSoakOptions& options, CLoadedPlugin& plugin, CSoakLibrary& library)
{
    auto& instance = *plugin.instance;
    CSoakSession session(options, instance, library);
    std::cout << "qrv-soak: parameters: " << session.parameters.describe() << ", programs "
              << instance.getNumPrograms() << std::endl;

    instance.enableAllBuses();
    instance.prepareToPlay(startRate, CSoakAudio::maxBlock);
    const std::uint64_t seed = options.seed;
    CSoakAudio audio(instance, session.figures, seed ^ 0x617564696fu, options.maxBlockMs);
    audio.setFormat(startRate, instance.getTotalNumOutputChannels());
    CSoakStateWorker states(session, seed ^ 0x7374617465u);
    CSoakAutomationWorker automation(session, seed ^ 0x6175746fu);
    CSoakConductor conductor(session, audio, seed);
    CSoakWatchdog watchdog(session.figures, options.maxGapMs);

    // The first save gives the valid and damaged states something to start from.
    CSoakBytes first;
    session.saveThroughHost(first, CSoakActor::message);

    audio.start();
    states.start();
    automation.start();
    watchdog.start({
        {"audio thread", [&] { return audio.blockRunningSince(); },
         [&] { return static_cast<unsigned long>(audio.nativeHandle()); },
         (options.maxBlockMs + 100.0) / 1000.0, "processBlock has not returned",
         "the audio thread, in processBlock"},
        {"state thread", [&] { return states.callRunningSince(); },
         [&] { return static_cast<unsigned long>(states.nativeHandle()); }, workerCallLimitSeconds,
         "a call into the plug-in has not returned", "the state thread, in a call into the plug-in"},
        {"automation thread", [&] { return automation.callRunningSince(); },
         [&] { return static_cast<unsigned long>(automation.nativeHandle()); }, workerCallLimitSeconds,
         "a call into the plug-in has not returned", "the automation thread, in a call into the plug-in"},
    });
    conductor.start();

    runMessageLoopFor(options.seconds - CSoakJournal::seconds());

    CSoakJournal::note(CSoakActor::message, "shutting down");
    watchdog.shutdownWithin(shutdownLimitSeconds);
    conductor.finish();
    // A worker may be waiting for the message thread (the hosting locks it): keep it turning.
    std::atomic<bool> workersDone{false};
    std::thread stopper(
        [&]
        {
            states.stop();
            automation.stop();
            audio.stop();
            workersDone = true;
        });
    runMessageLoopUntil([&] { return workersDone.load(); });
    stopper.join();
    library.putSamplesBack();
    instance.releaseResources();
    // Let the plug-in finish what it queued on the message thread.
    runMessageLoopFor(0.5);

    const double seconds = CSoakJournal::seconds();
    std::cout << "qrv-soak: figures (seed " << options.seed << ")\n" << session.figures.describe(seconds);
    // A run long enough for one must have made one; a shorter one only says so.
    if (session.figures.roundTrips == 0 && options.seconds >= minSecondsForRoundTrip)
        CSoakJournal::fail("the run made no round trip");
    if (session.figures.roundTrips == 0)
        std::cout << "qrv-soak: no round trip in so short a run (" << minSecondsForRoundTrip
                  << " s make at least one)" << std::endl;
    // Destroying the plug-in is watched too: it waits for its loading thread.
    CSoakJournal::note(CSoakActor::message, "destroying the plug-in");
    plugin.instance.reset();
    watchdog.stop();
}
} // namespace

int main(int argc, char* argv[])
{
    CSoakOptions options;
    const juce::StringArray arguments = CCommandLineArguments(argc, argv);
    if (arguments.isEmpty() || arguments.contains("--help"))
    {
        std::cout << CSoakOptions::usage();
        return arguments.isEmpty() ? 1 : 0;
    }
    if (auto error = options.parse(arguments); error.isNotEmpty())
    {
        std::cerr << "qrv-soak: " << error << "\n" << CSoakOptions::usage();
        return 1;
    }
    if (!options.seedGiven)
        options.seed = seedFromClock();

    const bool temporary = options.folder.isEmpty();
    const juce::File folder = temporary
                                  ? juce::File::getSpecialLocation(juce::File::tempDirectory)
                                        .getNonexistentChildFile("qrv-soak", "", false)
                                  : juce::File::getCurrentWorkingDirectory().getChildFile(options.folder);
    const juce::File home = folder.getChildFile("home");
    const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile(options.bundle);
    if (!home.createDirectory())
    {
        std::cerr << "qrv-soak: cannot make " << home.getFullPathName() << std::endl;
        return 2;
    }
    // The plug-in keeps its settings file under HOME: the soak's own, naming its library.
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);

    CSoakJournal::start(options.seed);
    CSoakJournal::installCrashReports();
    std::cout << "qrv-soak: seed " << options.seed << ", " << options.seconds << " s, "
              << bundle.getFullPathName() << ", files in " << folder.getFullPathName() << ", limits "
              << options.maxBlockMs << " ms per block and " << options.maxGapMs
              << " ms of message-thread silence" << std::endl;

    CSoakLibrary library(home);
    if (auto error = library.write(); error.isNotEmpty())
    {
        std::cerr << "qrv-soak: " << error << std::endl;
        return 2;
    }

    {
        juce::ScopedJuceInitialiser_GUI framework;
        if (auto error = CPrepareScreenReading(); error.isNotEmpty())
        {
            std::cerr << "qrv-soak: " << error << std::endl;
            return 2;
        }
        CLoadedPlugin plugin;
        if (auto error = CLoadPlugin(bundle.getFullPathName(), startRate, CSoakAudio::maxBlock, plugin);
            error.isNotEmpty())
        {
            std::cerr << "qrv-soak: " << error << std::endl;
            return 2;
        }
        // The bundle stays mapped to the end, so that a report at exit (a sanitizer's leaks) can
        // name its frames after the framework has let it go.
        const auto module = bundle.getChildFile("Contents")
                                .getChildFile("x86_64-linux")
                                .getChildFile(bundle.getFileNameWithoutExtension() + ".so");
        ::dlopen(module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NODELETE);
        runSoak(options, plugin, library);
    }
    std::cout << "qrv-soak: passed (seed " << options.seed << ")" << std::endl;
    if (temporary)
        folder.deleteRecursively();
    return 0;
}
