// The Windows pointer, driven through SendInput: the events enter the system's input queue and
// reach whichever window lies under the pointer, as a mouse's would.
#include "../CPointerInput.h"

// After the framework's headers, which Windows' macros would otherwise break.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace
{
// SendInput's absolute coordinates span the primary screen in this many steps.
constexpr int absoluteSteps = 65536;

class CSendInputPointer : public CPointerInput
{
public:
    void moveTo(juce::Point<int> screen) override
    {
        // SendInput counts the screen's physical pixels.
        position = juce::Desktop::getInstance().getDisplays().logicalToPhysical(screen);
        send(MOUSEEVENTF_MOVE);
    }

    void pressFirstButton(bool down) override { send(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP); }

private:
    // To the middle of the pixel, so that the system's rounding back lands on it.
    static LONG absolute(int pixel, int screenSize)
    {
        return static_cast<LONG>((static_cast<juce::int64>(pixel) * absoluteSteps + absoluteSteps / 2) /
                                 juce::jmax(1, screenSize));
    }

    void send(DWORD action)
    {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = absolute(position.x, GetSystemMetrics(SM_CXSCREEN));
        input.mi.dy = absolute(position.y, GetSystemMetrics(SM_CYSCREEN));
        input.mi.dwFlags = action | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof(input));
    }

    juce::Point<int> position;
};
} // namespace

std::unique_ptr<CPointerInput> COpenPointerInput(juce::String&)
{
    return std::make_unique<CSendInputPointer>();
}
