// Xlib's default error handler ends the process on any error, and the virtual display answers
// some of the framework's harmless requests with one (BadAtom). The framework installs its own
// handler only in stand-alone applications, leaving plug-ins to their host: here the tests are
// the host, so they ignore X errors as hosts do.
#include <X11/Xlib.h>

namespace
{
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

[[maybe_unused]] const auto previousHandler = XSetErrorHandler(ignoreXError);
} // namespace
