/*
 * Rebuilds the player from the instrument's layout and paints it. loadLayout first tears down the
 * previous widgets and picks the background image. It then checks and parses the XML and sizes the
 * player from the root element. Next it walks the root's children in document order: Images
 * elements add decoded images within a shared pixel budget, and every other element becomes a
 * widget through createWidget and the attribute readers. Images that no widget names are dropped
 * afterwards. The layout's background colour is kept as this component's
 * Slider::backgroundColourId colour, which paint draws over a grey base.
 */
#include "CPlayerGUI.h"

#include "CBuiltInImages.h"
#include "CImageDecoder.h"
#include "CLayoutText.h"
#include "CLayoutValues.h"
#include "CPlayerKeyboard.h"
#include "MInstrument.h"
#include "RFader.h"
#include "RLevelMeter.h"

namespace
{
const char* const formatErrorTitle = "Layout XML Format Error";
const char* const productTitle = "Orvel Sampler Player";
// All images of one layout together; each alone is limited by the decoder.
constexpr juce::int64 layoutPixelBudget = 4 * CImageDecoder::maximumPixels;

// A side below 1 gives the fallback and a larger one is capped at maximumSide: "0" gives the
// fallback, and "20000" gives 8192.
int readSide(const juce::XmlElement& root, const char* name, int fallback)
{
    const int side = CLayoutValues::readInteger(root, name, fallback);
    return side < 1 ? fallback : juce::jmin(side, CPlayerGUI::maximumSide);
}
} // namespace

// applyColourAttributes reads each of these from the element attribute named by the id plus 100.
const int CPlayerGUI::playerColourIds[15] = {
    juce::Slider::rotarySliderOutlineColourId,
    juce::Slider::rotarySliderFillColourId,
    juce::TextButton::buttonColourId,
    juce::TextButton::buttonOnColourId,
    juce::Label::textColourId,
    juce::MidiKeyboardComponent::whiteNoteColourId,
    juce::MidiKeyboardComponent::blackNoteColourId,
    juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId,
    juce::MidiKeyboardComponent::keyDownOverlayColourId,
    juce::MidiKeyboardComponent::keySeparatorLineColourId,
    juce::ComboBox::textColourId,
    juce::ComboBox::outlineColourId,
    juce::ComboBox::buttonColourId,
    juce::ComboBox::arrowColourId,
    juce::ComboBox::backgroundColourId,
};

CPlayerGUI::CPlayerGUI(MInstrument* instrumentToShow, CQRVGUI* editorToConnect,
                       juce::MidiKeyboardState& state)
    : keyboardState(state), instrument(instrumentToShow), editor(editorToConnect)
{
    // This colour slot holds the player's background colour; applyColours replaces it from the
    // instrument and paint reads it back.
    setColour(juce::Slider::backgroundColourId, juce::Colour(emptyColour));
    setOpaque(true);
    // A layout that never reads still leaves a player of the size the format defaults to.
    setSize(defaultWidth, defaultHeight);
}

CPlayerGUI::~CPlayerGUI()
{
    removeAllChildren();
    clearWidgets();
}

juce::StringArray CPlayerGUI::loadLayout()
{
    // Every child is detached before the owned widgets and images are deleted, as in the
    // destructor. On each early return below, the player keeps no widgets, the new background
    // image and its previous size.
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent(i);
    clearWidgets();

    if (instrument->imageSize < 1 || instrument->imageData == nullptr)
        backgroundImage = CBuiltInImages::background();
    else
        backgroundImage =
            CImageDecoder::decode(instrument->imageData.get(), static_cast<size_t>(instrument->imageSize));

    const juce::String hazard = CLayoutText::findHazard(instrument->layoutXml);
    if (hazard.isNotEmpty())
    {
        repaint();
        return {formatErrorTitle, hazard};
    }
    juce::XmlDocument document(CLayoutText::fromLatin1(instrument->layoutXml));
    const auto root = document.getDocumentElement();
    if (root == nullptr)
    {
        repaint();
        return {formatErrorTitle, document.getLastParseError()};
    }
    if (!root->getTagName().equalsIgnoreCase("Player"))
    {
        repaint();
        return {productTitle, "No Player Node found"};
    }

    setSize(readSide(*root, "width", defaultWidth), readSide(*root, "height", defaultHeight));
    website = root->getStringAttribute("website");

    // createWidget looks images up when the widget is made, so a widget finds only images from
    // Images elements that come before it. An element createWidget does not know is skipped.
    for (const auto* element : root->getChildIterator())
    {
        if (element->getTagName().equalsIgnoreCase("Images"))
        {
            readImages(*element);
            continue;
        }
        auto* widget = createWidget(*element);
        if (widget == nullptr)
            continue;
        applyBoundsAttributes(*widget, *element, 50, 50);
        applyJustificationAttribute(*widget, *element);
        applyFontAttributes(*widget, *element);
        applyRangeAttribute(*widget, *element);
        applyNoteAttribute(*widget, *element);
        applyColourAttributes(*widget, *element);
        applyTextAttribute(*widget, *element);
        applyToggleAttribute(*widget, *element);
        applyControlAttributes(*widget, *element);
        applyFrameCountAttribute(*widget, *element);
        widget->setVisible(true);
        addChildComponent(widget);
        widgets.add(widget);
    }

    // removeUnusedImages must come after the last widget is made, since it keeps only the images
    // that some widget's "1" property names.
    applyColours();
    removeUnusedImages();
    repaint();
    return {};
}

void CPlayerGUI::readImages(const juce::XmlElement& element)
{
    // Counting starts from the pixels already held, so the budget covers all Images elements
    // together.
    juce::int64 pixelsHeld = 0;
    for (const auto& image : images)
        pixelsHeld += static_cast<juce::int64>(image.getWidth()) * image.getHeight();

    for (const auto* child : element.getChildIterator())
    {
        juce::MemoryBlock bytes;
        if (!CImageDecoder::decodeBase64(child->getAllSubText(), bytes))
            continue;
        int width = 0;
        int height = 0;
        // The header size is checked before decoding, so an image that would exceed the budget is
        // skipped undecoded; later, smaller images may still fit.
        if (!CImageDecoder::readDimensions(bytes.getData(), bytes.getSize(), width, height) ||
            pixelsHeld + static_cast<juce::int64>(width) * height > layoutPixelBudget)
            continue;
        auto image = CImageDecoder::decode(bytes.getData(), bytes.getSize());
        if (!image.isValid())
            continue;
        // The child's tag name becomes the image's number; findImage and removeUnusedImages read
        // it back with CLayoutValues::readInteger to match a widget's "1".
        image.getProperties()->set("path", child->getTagName());
        pixelsHeld += static_cast<juce::int64>(image.getWidth()) * image.getHeight();
        images.add(image);
    }
}

juce::Image CPlayerGUI::findImage(int number) const
{
    for (const auto& image : images)
        if (CLayoutValues::readInteger(image.getProperties()->getWithDefault("path", {}).toString()) ==
            number)
            return image;
    return {};
}

void CPlayerGUI::removeUnusedImages()
{
    // Only image-drawn widgets carry a "1" property: filmstrip knobs, image buttons, faders and
    // meters.
    auto isNamed = [](const auto& list, int number)
    {
        for (const auto* widget : list)
        {
            const auto& property = widget->getProperties()["1"];
            if (!property.isVoid() && static_cast<int>(property) == number)
                return true;
        }
        return false;
    };
    juce::Array<juce::Image> unused;
    for (const auto& image : images)
    {
        const int number =
            CLayoutValues::readInteger(image.getProperties()->getWithDefault("path", {}).toString());
        if (!isNamed(knobs, number) && !isNamed(buttons, number) && !isNamed(meters, number) &&
            !isNamed(faders, number))
            unused.add(image);
    }
    // A second pass avoids changing images while iterating it.
    for (const auto& image : unused)
        images.removeFirstMatchingValue(image);
}

void CPlayerGUI::clearWidgets()
{
    widgets.clear();
    knobs.clear();
    comboBoxes.clear();
    buttons.clear();
    images.clear();
    labels.clear();
    keyboards.clear();
    faders.clear();
    meters.clear();
}

void CPlayerGUI::applyColours()
{
    const juce::Colour colour(WUDLoadField(instrument->params.backgroundColour));
    setColour(juce::Slider::backgroundColourId, colour);
    if (colour.getAlpha() == 0)
        return;
    // The popup-menu colours go on the default look and feel, shared by every component without
    // its own; a fully transparent colour leaves them unchanged.
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    lookAndFeel.setColour(juce::PopupMenu::highlightedBackgroundColourId, colour);
    lookAndFeel.setColour(juce::PopupMenu::highlightedTextColourId, colour.contrasting(1.0f));
}

void CPlayerGUI::paint(juce::Graphics& g)
{
    // Opaque: a colour with alpha below full must not leave what was behind undefined. The
    // instrument's colour is the one the last layout took, so a paint during a load never reads
    // a settings record being rewritten.
    g.fillAll(juce::Colour(emptyColour));
    g.fillAll(findColour(juce::Slider::backgroundColourId));
    if (backgroundImage.isValid())
        g.drawImageWithin(backgroundImage, 0, 0, getWidth(), getHeight(),
                          juce::RectanglePlacement::stretchToFit);
}
