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

juce::StringArray CNoteRenderArguments(const juce::String& wav, const juce::String& preroll)
{
    return {CRenderHost::bundlePath(),
            "--out",
            wav,
            "--rate",
            "48000",
            "--preroll",
            preroll,
            "--seconds",
            "0.5",
            "--note",
            "69:100:0.05:0.4",
            "--pairs",
            "1"};
}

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

int CRenderResult::reportedProgram() const
{
    return figure("program");
}

int CRenderResult::figure(const juce::String& name) const
{
    for (const auto& line : juce::StringArray::fromLines(output))
        if (line.startsWith(name + ": "))
            return line.fromFirstOccurrenceOf(": ", false, false).getIntValue();
    return -1;
}

juce::String CHostParameterId(const char* id)
{
    return juce::String(juce::String(id).hashCode() & 0x7fffffff);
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
    return runCommand({}, arguments, timeoutMs);
}

CRenderResult CRenderHost::runInAddressSpace(const juce::StringArray& arguments, juce::int64 bytes,
                                             int timeoutMs) const
{
    return runCommand({}, arguments, timeoutMs, "ulimit -v " + juce::String(bytes / 1024) + " && ");
}

CRenderResult CRenderHost::runWithDisplay(const juce::StringArray& arguments, int timeoutMs) const
{
    // A server of its own on a free display: xvfb-run -a races other tests for the same number.
    return runCommand({QRV_WITH_DISPLAY_PATH}, arguments, timeoutMs);
}

CRenderResult CRenderHost::runCommand(const juce::StringArray& prefix, const juce::StringArray& arguments,
                                      int timeoutMs, const juce::String& setup) const
{
    // The framework's child process reports 0 for a child killed by a signal; a shell reports
    // 128 + the signal's number, if it waits for the command rather than running it in its own
    // place as it would the last one of its line. The time limit comes last, next to the host,
    // so that the display's server is still stopped when the host runs too long.
    juce::StringArray command{"/bin/sh", "-c", setup + "\"$@\"; exit $?", "sh"};
    command.addArray(prefix);
    command.addArray(
        {"timeout", "-s", "KILL", juce::String(juce::jmax(1, timeoutMs / 1000)), QRV_RENDER_PATH});
    command.addArray(arguments);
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
