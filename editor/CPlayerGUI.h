// The instrument's player: paints the instrument's colour and background image and builds its
// widgets from the instrument's layout XML. The editor walks the widget lists to bind, refresh
// and drive them. Message thread only.
//
// CPlayerGUI.cpp loads a layout and paints; CPlayerGUIWidgets.cpp builds one widget per element;
// CPlayerGUIAttributes.cpp applies an element's attributes to its widget.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

class MInstrument;
class CQRVGUI;
class CPlayerKeyboard;
class RFader;
class RLevelMeter;

class CPlayerGUI : public juce::Component
{
public:
    static constexpr int defaultWidth = 600;
    static constexpr int defaultHeight = 250;
    // Layout sizes beyond this are taken as this: no window is that large.
    static constexpr int maximumSide = 8192;
    static constexpr juce::uint32 emptyColour = 0xffd3d3d3;
    // The fifteen colours a layout may set, in the order they are applied.
    static const int playerColourIds[15];

    // The keyboard state is shared with whoever feeds it; `editor` may be null, and then no
    // widget is connected.
    CPlayerGUI(MInstrument* instrument, CQRVGUI* editor, juce::MidiKeyboardState& keyboardState);
    ~CPlayerGUI() override;

    // Rebuilds the player from the instrument's layout. Returns the text of the message the
    // user should see when the layout could not be read (title first, then the message), or an
    // empty array; showing it is the caller's business, so a build never waits on the user.
    juce::StringArray loadLayout();

    void mouseDoubleClick(const juce::MouseEvent&) override {}
    void paint(juce::Graphics& g) override;

    juce::MidiKeyboardState& keyboardState;
    juce::OwnedArray<CPlayerKeyboard> keyboards;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<juce::Slider> knobs;
    juce::OwnedArray<juce::ComboBox> comboBoxes;
    juce::OwnedArray<juce::Button> buttons;
    juce::OwnedArray<RFader> faders;
    juce::OwnedArray<RLevelMeter> meters;
    juce::Array<juce::Image> images;
    juce::Array<juce::Component*> widgets;
    juce::Image backgroundImage;
    juce::String website;

private:
    juce::Component* createWidget(const juce::XmlElement& element);
    void readImages(const juce::XmlElement& element);
    juce::Image findImage(int number) const;
    void removeUnusedImages();
    void clearWidgets();
    void applyColours();

    // Attribute readers (CPlayerGUIAttributes.cpp).
    static void applyBoundsAttributes(juce::Component& widget, const juce::XmlElement& element,
                                      int defaultWidth, int defaultHeight);
    static void applyJustificationAttribute(juce::Component& widget, const juce::XmlElement& element);
    static void applyFontAttributes(juce::Component& widget, const juce::XmlElement& element);
    static void applyRangeAttribute(juce::Component& widget, const juce::XmlElement& element);
    static void applyNoteAttribute(juce::Component& widget, const juce::XmlElement& element);
    static void applyColourAttributes(juce::Component& widget, const juce::XmlElement& element);
    static void applyTextAttribute(juce::Component& widget, const juce::XmlElement& element);
    static void applyToggleAttribute(juce::Component& widget, const juce::XmlElement& element);
    static void applyControlAttributes(juce::Component& widget, const juce::XmlElement& element);
    static void applyFrameCountAttribute(juce::Component& widget, const juce::XmlElement& element);
    static void fillComboBox(juce::ComboBox& comboBox, const juce::XmlElement& element);

    MInstrument* instrument;
    CQRVGUI* editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CPlayerGUI)
};
