// The Windows side of the editor snapshot: the pixels come through GDI from the device context of
// the editor's top-level window, which holds what its child windows (the plug-in's own) drew too.
#include "../CScreenPixels.h"

// After the framework's headers, which Windows' macros would otherwise break.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace
{
constexpr WORD bitsPerPixel = 32; // blue, green, red and an unused byte

// The window's device context for the time of a read.
class CWindowDC
{
public:
    explicit CWindowDC(HWND shownWindow) : window(shownWindow), dc(GetDC(shownWindow)) {}
    ~CWindowDC()
    {
        if (dc != nullptr)
            ReleaseDC(window, dc);
    }
    CWindowDC(const CWindowDC&) = delete;
    CWindowDC& operator=(const CWindowDC&) = delete;

    HWND window;
    HDC dc;
};

// Copies `area` of the window's device context (in its physical pixels) through a DIB section.
juce::Image copyArea(HDC source, juce::Rectangle<int> area)
{
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = area.getWidth();
    format.bmiHeader.biHeight = -area.getHeight(); // rows from the top down
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = bitsPerPixel;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(source, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(source);
    juce::Image image;
    if (bitmap != nullptr && bits != nullptr && memory != nullptr)
    {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        const bool copied = BitBlt(memory, 0, 0, area.getWidth(), area.getHeight(), source, area.getX(),
                                   area.getY(), SRCCOPY) != FALSE;
        GdiFlush();
        if (copied)
        {
            image = juce::Image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            const auto* pixels = static_cast<const juce::uint8*>(bits);
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto* pixel = pixels + (static_cast<size_t>(y) * area.getWidth() + x) * 4;
                    image.setPixelAt(x, y, juce::Colour(pixel[2], pixel[1], pixel[0]));
                }
        }
        SelectObject(memory, previous);
    }
    if (memory != nullptr)
        DeleteDC(memory);
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    return image;
}

// Whether this process may open top-level windows: wine with no X display refuses them, and the
// framework's window code does not survive that refusal.
bool canOpenWindows()
{
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (probe == nullptr)
        return false;
    DestroyWindow(probe);
    return true;
}
} // namespace

void CIgnoreHarmlessWindowErrors()
{
    // Windows reports no window errors a process must survive.
}

juce::String CPrepareScreenReading()
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr || !canOpenWindows())
        return "no desktop to open the editor on (under wine: an X display in DISPLAY)";
    return {};
}

juce::Image CReadScreenPixels(juce::Component& shown)
{
    auto* peer = shown.getPeer();
    if (peer == nullptr || peer->getNativeHandle() == nullptr)
        return {};
    // In the window's own coordinates and physical pixels.
    const auto logical = peer->getComponent().getLocalArea(&shown, shown.getLocalBounds());
    const auto area = (logical.toDouble() * peer->getPlatformScaleFactor()).getSmallestIntegerContainer();
    CWindowDC window(static_cast<HWND>(peer->getNativeHandle()));
    if (window.dc == nullptr || area.isEmpty())
        return {};
    return copyArea(window.dc, area);
}
