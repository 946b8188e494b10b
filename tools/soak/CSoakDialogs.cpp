#include "CSoakDialogs.h"

#include <unistd.h>

// Xlib's macros would break any framework header included after them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
Display* asDisplay(void* display)
{
    return static_cast<Display*>(display);
}

// The process that made a window, from the property the framework sets on its windows.
long ownerOf(Display* display, Atom pidAtom, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr && format == 32 && items == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr)
        XFree(data);
    return pid;
}

bool isShown(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable &&
           attributes.c_class == InputOutput;
}

// This process's shown windows among the children of `parent`, and their children (a window
// manager, where there is one, puts each window in a frame of its own).
void collect(Display* display, Atom pidAtom, Window parent, Window host, int depth,
             std::vector<unsigned long>& found)
{
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) == 0)
        return;
    const long self = static_cast<long>(::getpid());
    for (unsigned int i = 0; i < count; ++i)
    {
        const Window child = children[i];
        if (child == host || !isShown(display, child))
            continue;
        if (ownerOf(display, pidAtom, child) == self)
            found.push_back(child);
        else if (depth > 0)
            collect(display, pidAtom, child, host, depth - 1, found);
    }
    if (children != nullptr)
        XFree(children);
}
} // namespace

std::unique_ptr<CSoakDialogs> CSoakDialogs::open()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay(display);
        return nullptr;
    }
    // Made if no window has it yet, so that one lookup serves the whole run.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    return std::unique_ptr<CSoakDialogs>(new CSoakDialogs(display, pidAtom));
}

CSoakDialogs::CSoakDialogs(void* opened, unsigned long pid) : display(opened), pidAtom(pid) {}

CSoakDialogs::~CSoakDialogs()
{
    XCloseDisplay(asDisplay(display));
}

std::vector<unsigned long> CSoakDialogs::find(unsigned long hostWindow)
{
    auto* shown = asDisplay(display);
    XSync(shown, False);
    std::vector<unsigned long> found;
    collect(shown, static_cast<Atom>(pidAtom), DefaultRootWindow(shown), static_cast<Window>(hostWindow), 1,
            found);
    return found;
}

void CSoakDialogs::dismiss(unsigned long window)
{
    auto* shown = asDisplay(display);
    tries = window == lastWindow ? tries + 1 : 0;
    lastWindow = window;
    XRaiseWindow(shown, static_cast<Window>(window));
    XSetInputFocus(shown, static_cast<Window>(window), RevertToPointerRoot, CurrentTime);
    const KeySym key = tries % 3 == 2 ? XK_Return : XK_Escape;
    const KeyCode code = XKeysymToKeycode(shown, key);
    XTestFakeKeyEvent(shown, code, True, CurrentTime);
    XTestFakeKeyEvent(shown, code, False, CurrentTime);
    XFlush(shown);
}
