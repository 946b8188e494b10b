// qrv-load-race: loads a VST3 bundle with the framework's VST3 hosting, opens its editor and asks
// it for two loads at once, round after round (CLoadRace.h says how and what it checks). Runs on
// an X display (tests/support/with-display gives one). Exit codes: 0 every round came right,
// 1 bad arguments, 2 the plug-in or its library could not be set up, 3 a round went wrong.
#include "CCommandLine.h"
#include "CEditorWindow.h"
#include "CLoadRace.h"
#include "CPluginLoader.h"
#include "CScreenPixels.h"

#include <cstdlib>
#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

const char* usage()
{
    return "usage: qrv-load-race BUNDLE [--rounds N] [--seed N] [--round-limit S]\n"
           "  --rounds N       rounds to run (default 300)\n"
           "  --seed N         chooses which program each round asks for (default 1)\n"
           "  --round-limit S  seconds a round may take to come right (default 60)\n";
}

juce::String parse(const juce::StringArray& arguments, juce::String& bundle, CLoadRaceOptions& options)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (!argument.startsWith("--"))
        {
            if (bundle.isNotEmpty())
                return "more than one bundle given: " + argument;
            bundle = argument;
            continue;
        }
        if (i + 1 >= arguments.size())
            return argument + " needs a value";
        const auto value = arguments[++i];
        if (!value.containsOnly("0123456789.") || value.isEmpty())
            return argument + " needs a number, not " + value;
        if (argument == "--rounds")
            options.rounds = value.getIntValue();
        else if (argument == "--seed")
            options.seed = static_cast<std::uint64_t>(value.getLargeIntValue());
        else if (argument == "--round-limit")
            options.roundLimitSeconds = value.getDoubleValue();
        else
            return "unknown option " + argument;
    }
    if (bundle.isEmpty())
        return "no bundle given";
    if (options.rounds < 1 || !(options.roundLimitSeconds > 0.0))
        return "rounds and the round limit must be above zero";
    return {};
}
} // namespace

int main(int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::String bundle;
    CLoadRaceOptions options;
    if (auto error = parse(CCommandLineArguments(argc, argv), bundle, options); error.isNotEmpty())
    {
        std::cerr << "qrv-load-race: " << error << "\n" << usage();
        return 1;
    }

    // The plug-in reads its settings file, which names the library, from HOME when it starts.
    const auto home = juce::File::createTempFile("qrv-load-race");
    home.createDirectory();
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    CRaceLibrary library(home);
    CLoadedPlugin plugin;
    // Xvfb answers some of the framework's window requests with harmless errors: ignored.
    juce::String error = CPrepareScreenReading();
    if (error.isEmpty())
        error = library.write();
    if (error.isEmpty())
        error = CLoadPlugin(bundle, sampleRate, blockSize, plugin);
    if (error.isNotEmpty())
    {
        std::cerr << "qrv-load-race: " << error << std::endl;
        home.deleteRecursively();
        return 2;
    }
    auto& instance = *plugin.instance;
    instance.enableAllBuses();
    instance.prepareToPlay(sampleRate, blockSize);
    // The editor reads the instrument on the message thread, which the plug-in's loads then wait for.
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorIfNeeded());
    if (editor == nullptr)
    {
        std::cerr << "qrv-load-race: the plug-in has no editor" << std::endl;
        home.deleteRecursively();
        return 2;
    }
    auto window = std::make_unique<CEditorWindow>(*editor);

    std::cout << "qrv-load-race: " << options.rounds << " rounds, seed " << options.seed << std::endl;
    CLoadRace race(instance, library, options);
    error = race.prepare();
    if (error.isNotEmpty())
    {
        std::cerr << "qrv-load-race: " << error << std::endl;
        home.deleteRecursively();
        return 2;
    }
    for (int round = 0; round < options.rounds && error.isEmpty(); ++round)
        error = race.runRound(round);
    if (error.isNotEmpty())
    {
        // A plug-in that went wrong may not close cleanly, nor a call that never returned end.
        std::cerr << "qrv-load-race: " << error << std::endl;
        home.deleteRecursively();
        std::_Exit(3);
    }

    std::cout << "qrv-load-race: all " << options.rounds << " rounds came right" << std::endl;
    window.reset();
    editor.reset();
    instance.releaseResources();
    plugin.instance.reset();
    home.deleteRecursively();
    return 0;
}
