// Feeds layout texts to the player's builder, and image bytes to its background, as an instrument
// file would carry them; paints what was built when it is small enough to paint quickly.
#include "CPlayerGUI.h"
#include "MInstrument.h"

#include <cstdlib>

namespace
{
MInstrument* instrument = nullptr;
juce::MidiKeyboardState* keyboardState = nullptr;
// Never deleted: the framework's statics go first at exit, and the player's destructor uses them.
CPlayerGUI* player = nullptr;
constexpr int paintedPixels = 1 << 20;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::unsetenv("DISPLAY");
    juce::initialiseJuce_GUI();
    juce::MessageManager::getInstance(); // this thread is the message thread
    instrument = new MInstrument();
    keyboardState = new juce::MidiKeyboardState();
    player = new CPlayerGUI(instrument, nullptr, *keyboardState);
    return 0;
}

// The first byte chooses: odd, the rest is the instrument's background image under the default
// layout; even, the rest is the layout text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool image = (data[0] & 1) != 0;
    ++data;
    --size;
    instrument->setDefaults();
    if (image)
    {
        instrument->imageData = std::make_unique<std::uint8_t[]>(size + 1);
        std::copy(data, data + size, instrument->imageData.get());
        instrument->imageSize = static_cast<std::int32_t>(size);
    }
    else
        instrument->layoutXml.assign(reinterpret_cast<const char*>(data), size);

    player->loadLayout();
    if (static_cast<juce::int64>(player->getWidth()) * player->getHeight() <= paintedPixels)
        player->createComponentSnapshot(player->getLocalBounds());
    return 0;
}
