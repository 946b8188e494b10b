#include "CRenderHost.h"

#include <cstdlib>

namespace
{
// A field of one entry ("pair3", "bus3") of the last line that starts with the heading.
double levelField(const juce::String& output, const juce::String& heading, const juce::String& entry,
                  const juce::String& field)
{
    const auto lines = juce::StringArray::fromLines(output.trim());
    for (int i = lines.size(); --i >= 0;)
    {
        if (!lines[i].startsWith(heading))
            continue;
        juce::StringArray tokens;
        tokens.addTokens(lines[i], " ", "");
        const int at = tokens.indexOf(entry);
        if (at < 0)
            return -1.0;
        for (int t = at + 1; t < tokens.size() && tokens[t].contains("="); ++t)
            if (tokens[t].startsWith(field + "="))
                return tokens[t].fromFirstOccurrenceOf("=", false, false).getDoubleValue();
        return -1.0;
    }
    return -1.0;
}
} // namespace

double CRenderResult::peak(int pair) const
{
    return levelField(output, "levels:", "pair" + juce::String(pair), "peak");
}

double CRenderResult::rms(int pair) const
{
    return levelField(output, "levels:", "pair" + juce::String(pair), "rms");
}

double CRenderResult::busPeak(int bus) const
{
    return levelField(output, "buses:", "bus" + juce::String(bus), "peak");
}

CRenderHost::CRenderHost()
    : temporary(juce::File::createTempFile("qrv-test")),
      previousHome(juce::SystemStats::getEnvironmentVariable("HOME", {}))
{
    temporary.createDirectory();
    ::setenv("HOME", temporary.getFullPathName().toRawUTF8(), 1);
    // Headless wherever the tests run, so that a prompt for a missing sample answers at once. Not
    // unset: the framework then tries ":0.0", which another program's server may hold.
    ::setenv("DISPLAY", ":no-display", 1);
}

CRenderHost::~CRenderHost()
{
    ::setenv("HOME", previousHome.toRawUTF8(), 1);
    temporary.deleteRecursively();
}

CRenderResult CRenderHost::run(const juce::StringArray& arguments, int timeoutMs) const
{
    juce::StringArray command{QRV_RENDER_PATH};
    command.addArray(arguments);
    return runCommand(command, timeoutMs);
}

CRenderResult CRenderHost::runWithDisplay(const juce::StringArray& arguments, int timeoutMs) const
{
    // A server of its own on a free display: xvfb-run -a races other tests for the same number.
    juce::StringArray command{QRV_WITH_DISPLAY_PATH, QRV_RENDER_PATH};
    command.addArray(arguments);
    return runCommand(command, timeoutMs);
}

CRenderResult CRenderHost::runCommand(const juce::StringArray& command, int timeoutMs) const
{
    juce::ChildProcess process;
    CRenderResult result;
    const auto previousFolder = juce::File::getCurrentWorkingDirectory();
    temporary.setAsCurrentWorkingDirectory();
    const bool started = process.start(command);
    previousFolder.setAsCurrentWorkingDirectory();
    if (!started)
        return result;
    result.output = process.readAllProcessOutput();
    if (process.waitForProcessToFinish(timeoutMs))
        result.exitCode = static_cast<int>(process.getExitCode());
    else
        process.kill();
    return result;
}

juce::var CRenderHost::info() const
{
    const auto result = run({"--info", bundlePath()});
    if (result.exitCode != 0)
        return {};
    // The framework may print to the same stream; the JSON is the last line that opens an object.
    const auto lines = juce::StringArray::fromLines(result.output.trim());
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].startsWith("{"))
            return juce::JSON::parse(lines[i]);
    return {};
}
