// One widget per layout element, drawn from the layout's images or the built-in ones, connected
// to the editor; and the choice lists of combo boxes.
#include "CBuiltInImages.h"
#include "CKnob.h"
#include "CLayoutValues.h"
#include "CPlayerGUI.h"
#include "CPlayerKeyboard.h"
#include "CQRVGUI.h"
#include "RFader.h"
#include "RLevelMeter.h"
#include "RVUMeter.h"

namespace
{
// Choices for the combo box whose "2" control id equals controlId, given to the box in this order.
struct ChoiceList
{
    int controlId;
    juce::StringArray items;
};

const juce::StringArray& delayDivisions()
{
    // Built once and shared by control ids 200 and 201.
    static const juce::StringArray divisions{"Use time",
                                             "1/1",
                                             "1/2",
                                             "1/4",
                                             "1/8",
                                             "1/16",
                                             "1/32",
                                             "1/64",
                                             "1/2 Triplet (1/3)",
                                             "1/4 Triplet (1/6)",
                                             "1/8 Triplet (1/12)",
                                             "1/16 Triplet (1/24)",
                                             "1/32 Triplet (1/48)",
                                             "1/64 Triplet (1/96)"};
    return divisions;
}

juce::StringArray outputBuses()
{
    juce::StringArray buses;
    // Gives the texts "1" to "16".
    for (int bus = 1; bus <= 16; ++bus)
        buses.add(juce::String(bus));
    return buses;
}

const std::vector<ChoiceList>& choiceLists()
{
    // fillComboBox searches these in order; a control id with no entry leaves its box empty.
    static const std::vector<ChoiceList> lists{
        {1, {"Low", "Mid", "High"}},
        {2, {"Normal", "Weak", "Strong"}},
        {3, {"Poly", "Mono", "Legato"}},
        {4, {"Triangle", "Sin", "Saw", "Square", "Exponent"}},
        {5, {"None", "Pitch", "Expression", "Pan"}},
        {6, {"None", "Mod Wheel", "After Touch", "Velocity"}},
        {7, {"None", "Low Pass", "High Pass"}},
        {100, {"Always", "Channel", "Note", "Controller", "Program", "Manual"}},
        {101, {"Stack", "Round Robin", "Random Robin", "Total Random"}},
        {102, outputBuses()},
        {200, delayDivisions()},
        {201, delayDivisions()},
    };
    return lists;
}

// The normal face on the left half, the pressed face on the right.
void setButtonFaces(juce::ImageButton& button, const juce::Image& faces)
{
    // An odd width drops the last column: 101 pixels gives two 50-pixel faces.
    const int half = faces.getWidth() / 2;
    const auto normal = faces.getClippedImage({0, 0, half, faces.getHeight()});
    const auto pressed = faces.getClippedImage({half, 0, half, faces.getHeight()});
    const juce::Colour none = juce::Colours::transparentBlack;
    // The button is sized to its faces here, but loadLayout applies the element's bounds
    // afterwards.
    button.setImages(true, false, true, normal, 1.0f, none, {}, 1.0f, none, pressed, 1.0f, none, 0.0f);
}

juce::Image orBuiltIn(const juce::Image& image, juce::Image (*builtIn)())
{
    return image.isValid() ? image : builtIn();
}
} // namespace

juce::Component* CPlayerGUI::createWidget(const juce::XmlElement& element)
{
    const juce::String kind = element.getTagName();
    // -1 when the element has no "1" attribute, meaning no layout image is asked for.
    const int number = CLayoutValues::readInteger(element, "1", -1);

    if (kind.equalsIgnoreCase("Label"))
    {
        auto* label = labels.add(new juce::Label());
        if (editor != nullptr)
            label->addMouseListener(editor, false);
        return label;
    }
    if (kind.equalsIgnoreCase("keyboard"))
    {
        auto* keyboard = keyboards.add(new CPlayerKeyboard(keyboardState));
        // applyToggleAttribute, run on every widget afterwards, sets this again from attribute
        // "3".
        keyboard->setShowNoteNames(true);
        return keyboard;
    }
    if (kind.equalsIgnoreCase("knob"))
    {
        // A knob whose image is missing has no filmstrip to divide into frames: it is drawn as
        // the plain rotary knob.
        const auto strip = number == -1 ? juce::Image() : findImage(number);
        juce::Slider* knob = nullptr;
        if (strip.isValid())
        {
            auto* filmstripKnob = new CKnob();
            filmstripKnob->setImage(strip);
            // Only a filmstrip knob stores "1", so only its image survives removeUnusedImages.
            filmstripKnob->getProperties().set("1", number);
            knob = filmstripKnob;
        }
        else
        {
            knob = new juce::Slider(juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
            // A continuous 0 to 1 range with no step.
            knob->setRange(0.0, 1.0, 0.0);
        }
        knobs.add(knob);
        if (editor != nullptr)
            knob->addListener(editor);
        return knob;
    }
    if (kind.equalsIgnoreCase("Combo"))
    {
        auto* comboBox = comboBoxes.add(new juce::ComboBox());
        fillComboBox(*comboBox, element);
        if (editor != nullptr)
            comboBox->addListener(editor);
        return comboBox;
    }
    if (kind.equalsIgnoreCase("Button"))
    {
        juce::Button* button = nullptr;
        // Without an image number the button is a text button. With one it is an image button,
        // drawn from the built-in faces when no layout image has that number.
        if (number == -1)
            button = new juce::TextButton();
        else
        {
            auto* imageButton = new juce::ImageButton("button");
            setButtonFaces(*imageButton, orBuiltIn(findImage(number), CBuiltInImages::buttonFaces));
            imageButton->getProperties().set("1", number);
            button = imageButton;
        }
        buttons.add(button);
        if (editor != nullptr)
            button->addListener(editor);
        return button;
    }
    if (kind.equalsIgnoreCase("fader"))
    {
        auto* fader = faders.add(new RFader());
        // Faders and both meter kinds always store "1", even -1, and use a built-in image when
        // none matches.
        fader->setImage(orBuiltIn(findImage(number), CBuiltInImages::faderThumb));
        fader->getProperties().set("1", number);
        if (editor != nullptr)
            fader->setDelegate(editor);
        return fader;
    }
    if (kind.equalsIgnoreCase("meter"))
    {
        auto* meter = meters.add(new RLevelMeter(orBuiltIn(findImage(number), CBuiltInImages::meterBar)));
        meter->getProperties().set("1", number);
        return meter;
    }
    if (kind.equalsIgnoreCase("vu"))
    {
        // VU meters share the meters list, which the editor walks to set each meter's gain.
        auto* meter = meters.add(new RVUMeter(orBuiltIn(findImage(number), CBuiltInImages::vuFilmstrip)));
        meter->getProperties().set("1", number);
        return meter;
    }
    // An unknown tag makes no widget, and loadLayout skips the element.
    return nullptr;
}

void CPlayerGUI::fillComboBox(juce::ComboBox& comboBox, const juce::XmlElement& element)
{
    // Bounds and control id come first because the list is chosen by the "2" property; loadLayout
    // applies both again with its own defaults.
    applyBoundsAttributes(comboBox, element, 100, 20);
    applyControlAttributes(comboBox, element);
    const juce::var id = comboBox.getProperties()["2"];
    for (const auto& list : choiceLists())
    {
        if (id != juce::var(list.controlId))
            continue;
        for (int i = 0; i < list.items.size(); ++i)
            comboBox.addItem(list.items[i], i + 1);
        return;
    }
}
