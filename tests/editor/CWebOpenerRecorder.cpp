/*
 * Makes a fresh temporary folder holding an executable xdg-open script and puts that folder first
 * on PATH, so the desktop opener run while the object lives is the script. The script appends each
 * call's arguments to a log file, which calls reads back and waitForCalls polls for up to five
 * seconds. The destructor restores the saved PATH and deletes the folder.
 */
#include "CWebOpenerRecorder.h"

#include <cstdlib>

namespace
{
constexpr int waitMs = 5000;
}

CWebOpenerRecorder::CWebOpenerRecorder()
    : root(juce::File::createTempFile("qrv-opener")), savedPath(std::getenv("PATH"))
{
    root.createDirectory();
    const juce::File script = root.getChildFile("xdg-open");
    // Setting IFS to a tab inside the subshell makes "$*" join the arguments with tabs, without
    // changing IFS for anything else.
    const juce::File log = root.getChildFile("calls");
    // printf, not echo: the arguments reach the script unchanged and are written unchanged.
    script.replaceWithText("#!/bin/sh\n(IFS=\"$(printf '\\t')\"; printf '%s\\n' \"$*\") >> '" +
                               log.getFullPathName() + "'\n",
                           false, false, "\n");
    script.setExecutePermission(true);
    ::setenv("PATH", (root.getFullPathName() + ":" + savedPath).toRawUTF8(), 1);
}

CWebOpenerRecorder::~CWebOpenerRecorder()
{
    ::setenv("PATH", savedPath.toRawUTF8(), 1);
    root.deleteRecursively();
}

juce::StringArray CWebOpenerRecorder::calls() const
{
    juce::StringArray lines;
    root.getChildFile("calls").readLines(lines);
    // Empty lines are dropped so that the size counts only recorded calls.
    lines.removeEmptyStrings(false);
    return lines;
}

juce::StringArray CWebOpenerRecorder::waitForCalls(int count) const
{
    // The deadline is five seconds away. The loop rereads the log every 10 ms, and the final read
    // returns whatever has arrived even if fewer than count calls came.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)waitMs;
    while (calls().size() < count && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep(10);
    return calls();
}
