// qrv-render: loads a VST3 bundle with the framework's VST3 hosting and either describes it
// (--info) or renders MIDI through it to a WAV file. Exit codes: 0 done, 1 bad arguments,
// 2 plug-in could not be loaded, 3 rendering failed (unreadable MIDI or state file, unwritable output,
// a load still pending after the pre-roll, a step that failed).
#include "CChangeNotices.h"
#include "CCommandLine.h"
#include "CPluginInfo.h"
#include "CRenderJob.h"
#include "CScreenPixels.h"

#include <iostream>

int main(int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI framework;

    CRenderOptions options;
    const juce::StringArray arguments = CCommandLineArguments(argc, argv);
    if (arguments.isEmpty() || arguments.contains("--help"))
    {
        std::cout << CRenderOptions::usage();
        return arguments.isEmpty() ? 1 : 0;
    }
    if (auto error = options.parse(arguments); error.isNotEmpty())
    {
        std::cerr << "qrv-render: " << error << "\n" << CRenderOptions::usage();
        return 1;
    }

    CIgnoreHarmlessWindowErrors();
    std::vector<CLoadedPlugin> plugins(static_cast<size_t>(options.info ? 1 : options.instances));
    for (auto& plugin : plugins)
        if (auto error = CLoadPlugin(options.bundle, options.sampleRate, options.blockSize, plugin);
            error.isNotEmpty())
        {
            std::cerr << "qrv-render: " << error << std::endl;
            return 2;
        }

    int result = 0;
    {
        // Before anything runs the message loop, so that the first load's end is heard too.
        const CChangeNotices notices(*plugins.front().instance);
        if (options.info)
            std::cout << juce::JSON::toString(CDescribePlugin(plugins.front()), true) << std::endl;
        else if (auto error = CRender(plugins, options, notices); error.isNotEmpty())
        {
            std::cerr << "qrv-render: " << error << std::endl;
            result = 3;
        }
    }
    // The last made goes first.
    while (!plugins.empty())
        plugins.pop_back();
    return result;
}
