// The person at the screen who answers what the plug-in puts up: its message boxes, its file
// choosers and its menus, top-level windows of their own on the X display. They are found among
// the root window's children (everything shown but the host's editor window) and dismissed with
// the Escape key (then Return, for a box whose only button wants it) through the X server's test
// extension. A window may go away between the listing and the question: the process's X error
// handler (CPrepareScreenReading's, or the framework's) ignores the error that follows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CSoakDialogs
{
public:
    // Null when there is no display or no test extension.
    static std::unique_ptr<CSoakDialogs> open();
    ~CSoakDialogs();

    // Windows shown on the screen other than `hostWindow` (0 when the editor is closed).
    std::vector<unsigned long> find(unsigned long hostWindow);
    // Focuses the window and presses Escape, or Return on every third try at the same window.
    void dismiss(unsigned long window);

private:
    CSoakDialogs(void* display, unsigned long pidAtom);

    void* display;         // Display*
    unsigned long pidAtom; // Atom of _NET_WM_PID, the property the framework sets on its windows
    unsigned long lastWindow = 0;
    int tries = 0;
};
