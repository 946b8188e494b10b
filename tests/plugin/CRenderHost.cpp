#include "CRenderHost.h"

#include <cstdlib>

namespace
{
double levelField(const juce::String& output, int pair, const juce::String& field)
{
    const auto lines = juce::StringArray::fromLines(output.trim());
    for (int i = lines.size(); --i >= 0;)
    {
        if (!lines[i].startsWith("levels:"))
            continue;
        juce::StringArray tokens;
        tokens.addTokens(lines[i], " ", "");
        const int at = tokens.indexOf("pair" + juce::String(pair));
        if (at < 0)
            return -1.0;
        for (int t = at + 1; t < tokens.size() && !tokens[t].startsWith("pair"); ++t)
            if (tokens[t].startsWith(field + "="))
                return tokens[t].fromFirstOccurrenceOf("=", false, false).getDoubleValue();
        return -1.0;
    }
    return -1.0;
}
} // namespace

double CRenderResult::peak(int pair) const
{
    return levelField(output, pair, "peak");
}

double CRenderResult::rms(int pair) const
{
    return levelField(output, pair, "rms");
}

CRenderHost::CRenderHost()
    : temporary(juce::File::createTempFile("qrv-test")),
      previousHome(juce::SystemStats::getEnvironmentVariable("HOME", {}))
{
    temporary.createDirectory();
    ::setenv("HOME", temporary.getFullPathName().toRawUTF8(), 1);
    // Headless wherever the tests run, so that a prompt for a missing sample answers at once.
    ::unsetenv("DISPLAY");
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
    // xvfb-run's own default screen is 640 x 480 at 8 bits.
    juce::StringArray command{"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", QRV_RENDER_PATH};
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
