// The attribute readers: each applies one attribute of a layout element to its widget where the
// widget kind uses it, and keeps the attribute in the widget's properties, which the editor reads
// to bind the widget.
#include "CKnob.h"
#include "CLayoutValues.h"
#include "CPlayerGUI.h"
#include "CPlayerKeyboard.h"
#include "RFader.h"
#include "RLevelMeter.h"
#include "RVUMeter.h"

namespace
{
// Stored for a button whose note attribute reads as 0.
constexpr int defaultNote = 60;
// Label font heights are clamped to this range; the stored property keeps the height as written.
constexpr float lowestFontHeight = 0.1f;
constexpr float highestFontHeight = 10000.0f;
const char* const defaultFontName = "<Sans-Serif>";

juce::NamedValueSet& propertiesOf(juce::Component& widget)
{
    return widget.getProperties();
}

// A face this system does not have would give an unnamed fallback of the framework's choosing.
juce::String installedFontOrDefault(const juce::String& name)
{
    if (name.isEmpty())
        return defaultFontName;
    // Names in angle brackets are the framework's placeholder names and pass unchecked.
    if (name.startsWithChar('<'))
        return name;
    // The installed list is fetched once and kept. A case-insensitive match keeps the name as
    // written; anything else gets the default face.
    static const juce::StringArray installed = juce::Font::findAllTypefaceNames();
    return installed.contains(name, true) ? name : juce::String(defaultFontName);
}
} // namespace

void CPlayerGUI::applyBoundsAttributes(juce::Component& widget, const juce::XmlElement& element,
                                       int defaultWidth, int defaultHeight)
{
    // x and y are clamped to ±maximumSide, and width and height to 0..maximumSide. So width="-5"
    // gives 0, x="9000" gives 8192, and a missing width gives defaultWidth.
    auto read = [&element](const char* name, int fallback, int lowest)
    { return juce::jlimit(lowest, maximumSide, CLayoutValues::readInteger(element, name, fallback)); };
    widget.setBounds(read("x", 0, -maximumSide), read("y", 0, -maximumSide), read("width", defaultWidth, 0),
                     read("height", defaultHeight, 0));
}

void CPlayerGUI::applyJustificationAttribute(juce::Component& widget, const juce::XmlElement& element)
{
    auto* label = dynamic_cast<juce::Label*>(&widget);
    if (label == nullptr)
        return;
    // A missing attribute gives flags 0; the label is changed only when the flags differ from its
    // current ones.
    const int flags = CLayoutValues::readInteger(element, "5", 0);
    if (flags != label->getJustificationType().getFlags())
        label->setJustificationType(juce::Justification(flags));
    propertiesOf(widget).set("5", flags);
}

void CPlayerGUI::applyFontAttributes(juce::Component& widget, const juce::XmlElement& element)
{
    // The label gets an installed face and a clamped height, while every widget's properties keep
    // the values as written: height="0" sets 0.1 on a label and stores 0 in "7".
    const juce::String name = element.getStringAttribute("6", defaultFontName);
    const double height =
        element.hasAttribute("7") ? CLayoutValues::readNumber(element.getStringAttribute("7")) : 12.0;
    if (auto* label = dynamic_cast<juce::Label*>(&widget))
        label->setFont(
            juce::Font(installedFontOrDefault(name),
                       juce::jlimit(lowestFontHeight, highestFontHeight, static_cast<float>(height)),
                       juce::Font::plain));
    propertiesOf(widget).set("6", name);
    propertiesOf(widget).set("7", height);
}

void CPlayerGUI::applyRangeAttribute(juce::Component& widget, const juce::XmlElement& element)
{
    const juce::String range = element.getStringAttribute("4");
    if (range.isEmpty())
        return;
    // The text is split at the first comma, and without one the second number is 0. "36,96" gives
    // a keyboard keys 36 to 96, "-60,6" gives a VU meter -60 to 6 dB, and "48" gives 48 and 0.
    const int comma = range.indexOfChar(',');
    const int a = CLayoutValues::readInteger(comma < 0 ? range : range.substring(0, comma));
    const int b = comma < 0 ? 0 : CLayoutValues::readInteger(range.substring(comma + 1));

    if (auto* keyboard = dynamic_cast<CPlayerKeyboard*>(&widget))
    {
        // The keyboard holds the range to the keys and swaps a reversed one.
        keyboard->setAvailableRange(a, b);
    }
    else if (auto* vu = dynamic_cast<RVUMeter*>(&widget))
    {
        vu->setMinDb(static_cast<float>(a));
        vu->setMaxDb(static_cast<float>(b));
    }
    propertiesOf(widget).set("4", range);
}

void CPlayerGUI::applyNoteAttribute(juce::Component& widget, const juce::XmlElement& element)
{
    const juce::String text = element.getStringAttribute("10");
    // Only buttons keep a note, and only when the attribute is present; a value reading as 0 is
    // stored as defaultNote.
    if (text.isEmpty() || dynamic_cast<juce::Button*>(&widget) == nullptr)
        return;
    const int note = CLayoutValues::readInteger(text);
    propertiesOf(widget).set("10", note == 0 ? defaultNote : note);
}

void CPlayerGUI::applyColourAttributes(juce::Component& widget, const juce::XmlElement& element)
{
    for (const int id : playerColourIds)
    {
        // The attribute is named by the colour id plus 100 in decimal; the stored value is the
        // parsed colour in hexadecimal.
        const juce::String name(id + 100);
        const juce::String text = element.getStringAttribute(name);
        if (text.isEmpty())
            continue;
        const auto argb = CLayoutValues::readColour(text);
        widget.setColour(id, juce::Colour(argb));
        propertiesOf(widget).set(name, juce::String::toHexString(static_cast<juce::int64>(argb)));
    }
}

void CPlayerGUI::applyTextAttribute(juce::Component& widget, const juce::XmlElement& element)
{
    const juce::String text = element.getStringAttribute("8");
    // A missing attribute sets an empty text, clearing what the widget showed.
    if (auto* button = dynamic_cast<juce::Button*>(&widget))
        button->setButtonText(text);
    else if (auto* label = dynamic_cast<juce::Label*>(&widget))
        label->setText(text, juce::dontSendNotification);
    propertiesOf(widget).set("8", text);
}

void CPlayerGUI::applyToggleAttribute(juce::Component& widget, const juce::XmlElement& element)
{
    // Its meaning depends on the kind: toggling for buttons, note names for keyboards, LED mode
    // for level meters, horizontal layout for faders.
    const bool on = CLayoutValues::readBoolean(element.getStringAttribute("3"));
    if (auto* button = dynamic_cast<juce::Button*>(&widget))
        button->setClickingTogglesState(on);
    else if (auto* keyboard = dynamic_cast<CPlayerKeyboard*>(&widget))
        keyboard->setShowNoteNames(on);
    else if (auto* meter = dynamic_cast<RLevelMeter*>(&widget))
        meter->setLedMode(on);
    else if (auto* fader = dynamic_cast<RFader*>(&widget))
        fader->setVertical(!on);
    propertiesOf(widget).set("3", on);
}

void CPlayerGUI::applyControlAttributes(juce::Component& widget, const juce::XmlElement& element)
{
    // A widget with no mask, or a mask of "-1", gets no "9" property.
    const juce::String mask = element.getStringAttribute("9", "-1");
    if (mask != "-1")
        propertiesOf(widget).set("9", mask);

    const juce::String text = element.getStringAttribute("2");
    const int id = CLayoutValues::readInteger(text);
    // A text without a number (a web address for a button) stays a text, so that it is not taken
    // for control id 0; so does a negative id.
    if (id < 0 || !CLayoutValues::startsWithNumber(text))
    {
        if (text.isNotEmpty())
            propertiesOf(widget).set("2", text);
        return;
    }
    // For example "5" stores the integer 5, and a keyboard listens on MIDI channel 5.
    propertiesOf(widget).set("2", id);
    if (auto* keyboard = dynamic_cast<CPlayerKeyboard*>(&widget))
        keyboard->setMidiChannel(id);
}

void CPlayerGUI::applyFrameCountAttribute(juce::Component& widget, const juce::XmlElement& element)
{
    // A missing or zero count stores nothing. A VU meter takes counts above 1 and a filmstrip knob
    // any positive count; a negative count is stored but applied to none.
    const int frames = CLayoutValues::readInteger(element, "11", 0);
    if (frames == 0)
        return;
    if (auto* vu = dynamic_cast<RVUMeter*>(&widget); vu != nullptr && frames > 1)
        vu->setFrameCount(frames);
    else if (auto* knob = dynamic_cast<CKnob*>(&widget); knob != nullptr && frames > 0)
        knob->setFrameCount(frames);
    propertiesOf(widget).set("11", frames);
}
