// The player built from layouts: the default layout, generated layouts with synthetic filmstrips,
// reloading, and layouts that try to break it.
#include "CKnob.h"
#include "CPlayerKeyboard.h"
#include "PlayerFixture.h"
#include "RFader.h"
#include "RLevelMeter.h"
#include "RVUMeter.h"
#include "WUDDefaultLayout.h"

namespace
{
using Bounds = juce::Rectangle<int>;

// Class, bounds and every property of every widget, in document order: what a reload must repeat.
juce::String describe(const CPlayerGUI& player)
{
    // `typeid` names the concrete class, so a plain slider and a `CKnob` at the same bounds
    // describe differently. Properties are listed in their stored order, so a reload that stores
    // them in another order also fails the comparison.
    juce::String text;
    text << player.getWidth() << "x" << player.getHeight() << "\n";
    for (const auto* widget : player.widgets)
    {
        text << typeid(*widget).name() << " " << widget->getBounds().toString();
        const auto& properties = widget->getProperties();
        for (int i = 0; i < properties.size(); ++i)
            text << " " << properties.getName(i).toString() << "=" << properties.getValueAt(i).toString();
        text << "\n";
    }
    return text;
}

// Opens `levels` elements and closes none, giving input that is nested very deeply and never
// completed.
std::string deeplyNested(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    return text;
}
} // namespace

using PlayerGUI = PlayerFixture;

// The twelve are 2 labels, 1 keyboard, 6 knobs, 1 button and 2 meters. This layout has no image
// section, so every knob is the plain rotary slider, not a `CKnob`.
TEST_F(PlayerGUI, DefaultLayoutBuildsItsTwelveWidgetsWhereItPutsThem)
{
    EXPECT_TRUE(load(defaultPlayerLayout).isEmpty());
    onMessageThread(
        [this]
        {
            EXPECT_EQ(player->getBounds(), Bounds(0, 0, 593, 242));
            EXPECT_EQ(player->backgroundImage.getBounds(), Bounds(0, 0, 593, 242));
            EXPECT_EQ(player->widgets.size(), 12);
            ASSERT_EQ(player->labels.size(), 2);
            EXPECT_EQ(player->labels[0]->getBounds(), Bounds(173, 62, 286, 21));
            EXPECT_EQ(player->labels[1]->getBounds(), Bounds(149, 82, 317, 23));
            EXPECT_EQ(player->labels[1]->getProperties()["2"], juce::var(2));
            EXPECT_EQ(player->labels[0]->findColour(juce::Label::textColourId), juce::Colours::white);

            ASSERT_EQ(player->keyboards.size(), 1);
            auto* keyboard = player->keyboards[0];
            EXPECT_EQ(keyboard->getBounds(), Bounds(9, 180, 574, 60));
            EXPECT_EQ(keyboard->getRangeStart(), 36);
            EXPECT_EQ(keyboard->getRangeEnd(), 95);
            EXPECT_FALSE(keyboard->getShowNoteNames());
            EXPECT_EQ(keyboard->getMidiChannel(), 1);

            ASSERT_EQ(player->knobs.size(), 6);
            const int knobIds[] = {101, 102, 103, 104, 2, 3};
            const Bounds knobBounds[] = {{75, 123, 40, 40},  {148, 124, 40, 40}, {222, 123, 40, 40},
                                         {309, 124, 40, 40}, {393, 124, 40, 40}, {477, 124, 40, 40}};
            for (int i = 0; i < 6; ++i)
            {
                auto* knob = player->knobs[i];
                EXPECT_EQ(dynamic_cast<CKnob*>(knob), nullptr);
                EXPECT_EQ(knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
                EXPECT_EQ(knob->getBounds(), knobBounds[i]);
                // Property "2" keeps each knob's number from the layout (101 to 104, then 2 and
                // 3). None has a "1" property because none names an image.
                EXPECT_EQ(knob->getProperties()["2"], juce::var(knobIds[i]));
                EXPECT_FALSE(knob->getProperties().contains("1"));
                EXPECT_EQ(knob->findColour(juce::Slider::rotarySliderOutlineColourId).getARGB(), 0x66dfc4c4u);
                // Attributes whose value the player does not turn into a number keep their text,
                // here "7fdadadc".
                EXPECT_EQ(knob->getProperties()["16782197"], juce::var("7fdadadc"));
            }

            ASSERT_EQ(player->buttons.size(), 1);
            auto* button = dynamic_cast<juce::ImageButton*>(player->buttons[0]);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->getBounds(), Bounds(471, 82, 24, 22));
            // The button's face is 17 x 17 while the button itself is 24 x 22, so a face image
            // does not set a button's size.
            EXPECT_EQ(button->getNormalImage().getBounds(), Bounds(0, 0, 17, 17));
            EXPECT_EQ(button->getProperties()["1"], juce::var(0));

            ASSERT_EQ(player->meters.size(), 2);
            EXPECT_EQ(player->meters[0]->getBounds(), Bounds(479, 67, 2, 14));
            EXPECT_EQ(player->meters[1]->getBounds(), Bounds(485, 67, 2, 14));
            EXPECT_EQ(player->meters[1]->getProperties()["2"], juce::var(2));
            EXPECT_EQ(player->meters[0]->getProperties()["1"], juce::var(-1));
            EXPECT_TRUE(player->images.isEmpty());
        });
}

// Three strips stack their frames vertically. The button faces pass `false`, which sets two 20 x
// 12 faces side by side. The image section after the widgets is there to check that images read
// later still reach widgets earlier in the document.
TEST_F(PlayerGUI, FilmstripWidgetsTakeTheirFramesAndUnusedImagesAreDropped)
{
    const auto knobStrip = makeStripPng(32, 32, 10);
    const auto vuStrip = makeStripPng(40, 30, 5);
    const auto faces = makeStripPng(20, 12, 2, false);
    const auto thumb = makeStripPng(11, 7, 1);
    const std::string layout = "<Player width='400' height='300' website='https://example.org'>"
                               "<Images>" +
                               imageElement("7", knobStrip) + imageElement("07", thumb) +
                               imageElement("2", vuStrip) + imageElement("3", faces) +
                               imageElement("4", thumb) + imageElement("9", thumb) +
                               "</Images>"
                               "<knob x='1' y='2' 1='7' 11='10' 2='205'/>"
                               "<knob x='3' y='4' width='60' height='70' 1='7'/>"
                               "<knob x='5' y='6' 1='-1'/>"
                               "<knob x='7' y='8' 1='8'/>"
                               "<vu x='10' y='20' 1='2' 11='5' 3='yes' 4='-40,6' 2='33'/>"
                               "<vu x='11' y='21' 1='2' 11='1' width='70' height='80'/>"
                               "<vu x='12' y='22' 1='99'/>"
                               "<Button x='30' y='40' 1='3' 2='10' 10='0' 3='True' 8='Go' 9='5'/>"
                               "<Button x='31' y='41' 2='https://example.org' 10='-5'/>"
                               "<fader x='50' y='60' width='20' height='100' 1='4' 3='1'/>"
                               "<Images>" +
                               imageElement("11", thumb) +
                               "</Images>"
                               "<meter x='1' y='1' 1='11'/>"
                               "</Player>";
    EXPECT_TRUE(load(layout).isEmpty());
    onMessageThread(
        [this]
        {
            EXPECT_EQ(player->getBounds(), Bounds(0, 0, 400, 300));
            EXPECT_EQ(player->website, "https://example.org");

            ASSERT_EQ(player->knobs.size(), 4);
            auto* framed = dynamic_cast<CKnob*>(player->knobs[0]);
            ASSERT_NE(framed, nullptr);
            // With no width or height given, a framed knob takes one frame's size, 32 x 32, from a
            // strip 10 frames tall.
            EXPECT_EQ(framed->getBounds(), Bounds(1, 2, 32, 32));
            EXPECT_EQ(framed->getNumFrames(), 10);
            EXPECT_EQ(framed->getProperties()["1"], juce::var(7));
            EXPECT_EQ(framed->getProperties()["11"], juce::var(10));
            EXPECT_EQ(framed->getProperties()["2"], juce::var(205));
            auto* sized = dynamic_cast<CKnob*>(player->knobs[1]);
            ASSERT_NE(sized, nullptr);
            EXPECT_EQ(sized->getBounds(), Bounds(3, 4, 60, 70));
            // "07" is image 7 too, but the first image 7 in the document wins.
            EXPECT_EQ(sized->getImage().getHeight(), 320);
            EXPECT_EQ(dynamic_cast<CKnob*>(player->knobs[2]), nullptr);
            // A knob naming a missing image is the plain rotary knob.
            EXPECT_EQ(dynamic_cast<CKnob*>(player->knobs[3]), nullptr);
            // Without a usable image, a knob falls back to 50 x 50 at its given position.
            EXPECT_EQ(player->knobs[3]->getBounds(), Bounds(7, 8, 50, 50));

            ASSERT_EQ(player->meters.size(), 4);
            auto* vu = dynamic_cast<RVUMeter*>(player->meters[0]);
            ASSERT_NE(vu, nullptr);
            // The meter's size comes from one VU frame, 40 x 30. "yes" turns on LED mode, and
            // "-40,6" gives the decibel range and is kept as text.
            EXPECT_EQ(vu->getBounds(), Bounds(10, 20, 40, 30));
            EXPECT_EQ(vu->getFrameCount(), 5);
            EXPECT_TRUE(vu->isLedMode());
            EXPECT_EQ(vu->getMinDb(), -40.0f);
            EXPECT_EQ(vu->getMaxDb(), 6.0f);
            EXPECT_EQ(vu->getProperties()["4"], juce::var("-40,6"));
            EXPECT_EQ(player->meters[1]->getBounds(), Bounds(11, 21, 70, 80));
            // A number naming no image gives the built-in 100 x 100 frames.
            EXPECT_EQ(player->meters[2]->getImage().getBounds(), Bounds(0, 0, 100, 6000));
            EXPECT_EQ(player->meters[2]->getProperties()["1"], juce::var(99));
            // An image read after the widgets before it is still found by the widgets after it.
            EXPECT_EQ(player->meters[3]->getImage().getWidth(), 11);

            ASSERT_EQ(player->buttons.size(), 2);
            auto* imageButton = dynamic_cast<juce::ImageButton*>(player->buttons[0]);
            ASSERT_NE(imageButton, nullptr);
            EXPECT_EQ(imageButton->getNormalImage().getBounds(), Bounds(0, 0, 20, 12));
            // The down image is the second face of the landscape strip.
            EXPECT_EQ(imageButton->getDownImage().getPixelAt(0, 0), juce::Colours::white);
            EXPECT_TRUE(imageButton->getClickingTogglesState());
            EXPECT_EQ(imageButton->getButtonText(), "Go");
            // The attribute "10" written as 0 is stored as 60 on this image button, while the text
            // button below keeps -5 as written.
            EXPECT_EQ(imageButton->getProperties()["10"], juce::var(60));
            EXPECT_EQ(imageButton->getProperties()["9"], juce::var("5"));
            EXPECT_EQ(imageButton->getProperties()["3"], juce::var(true));
            auto* textButton = dynamic_cast<juce::TextButton*>(player->buttons[1]);
            ASSERT_NE(textButton, nullptr);
            EXPECT_EQ(textButton->getProperties()["10"], juce::var(-5));
            EXPECT_EQ(textButton->getProperties()["2"], juce::var("https://example.org"));
            EXPECT_FALSE(textButton->getProperties().contains("1"));

            ASSERT_EQ(player->faders.size(), 1);
            // The fader is 20 x 100 at its given bounds and uses the 11 x 7 thumb, but it is still
            // not vertical.
            EXPECT_FALSE(player->faders[0]->isVertical());
            EXPECT_EQ(player->faders[0]->getImage().getBounds(), Bounds(0, 0, 11, 7));
            EXPECT_EQ(player->faders[0]->getBounds(), Bounds(50, 60, 20, 100));

            // Images 7, 2, 3, 4 and 11 are named (07 is image 7 too); 9 is not.
            juce::StringArray kept;
            for (const auto& image : player->images)
                kept.add(image.getProperties()->getWithDefault("path", {}).toString());
            // Images are kept in document order and only when a widget names their number. "07"
            // stays because it reads as 7, and 9 is dropped because no widget names it.
            EXPECT_EQ(kept.joinIntoString(","), "7,07,2,3,4,11");
        });
}

TEST_F(PlayerGUI, AttributesReadAsTheFormatSays)
{
    // The root element's name matches in any case, but the attribute "Width" does not match
    // "width". The player therefore keeps its default 600 x 250.
    const std::string layout = "<PLAYER Width='700'>"
                               "<Label 5='36' 6='' 7='20.5' 8='Hello' 2='3' 16777957='#FF00FF00'/>"
                               "<label 6='No Such Face Anywhere' 7='0'/>"
                               "<keyboard 2='20' 4='-10,200' 3='on'/>"
                               "<keyboard 2='0' 4='95,36'/>"
                               "<Combo 2='7'/><Combo 2='8'/><Combo 2='102'/><Combo 2='201' x='4'/>"
                               "<Button 3='0' 16777572='ffffff' 2='-3'/>"
                               "<unknown/>"
                               "</PLAYER>";
    EXPECT_TRUE(load(layout).isEmpty());
    onMessageThread(
        [this]
        {
            EXPECT_EQ(player->getWidth(), 600); // "Width" is not "width"
            EXPECT_EQ(player->getHeight(), 250);
            ASSERT_EQ(player->labels.size(), 2);
            auto* label = player->labels[0];
            // 36 is the framework's horizontally and vertically centred flags together. The second
            // label gives none and its flags are 0.
            EXPECT_EQ(label->getJustificationType(), juce::Justification::centred);
            EXPECT_EQ(label->getText(), "Hello");
            EXPECT_FLOAT_EQ(label->getFont().getHeight(), 20.5f);
            EXPECT_EQ(label->getFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
            EXPECT_EQ(label->findColour(juce::Label::textColourId).getARGB(), 0xff00ff00u);
            // The colour is stored without its "#" and in lower case.
            EXPECT_EQ(label->getProperties()["16777957"], juce::var("ff00ff00"));
            EXPECT_EQ(label->getProperties()["6"], juce::var(""));
            // An uninstalled face and a zero height give the default face at the least height.
            auto* other = player->labels[1];
            EXPECT_EQ(other->getFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
            EXPECT_FLOAT_EQ(other->getFont().getHeight(), 0.1f);
            EXPECT_EQ(other->getJustificationType().getFlags(), 0);

            ASSERT_EQ(player->keyboards.size(), 2);
            // Channel 20 clamps to 16 and channel 0 to 1. The range "-10,200" clamps to the 128
            // MIDI notes. "on" is not a true value, so note names stay off.
            EXPECT_EQ(player->keyboards[0]->getMidiChannel(), 16);
            EXPECT_EQ(player->keyboards[0]->getRangeStart(), 0);
            EXPECT_EQ(player->keyboards[0]->getRangeEnd(), 127);
            EXPECT_FALSE(player->keyboards[0]->getShowNoteNames());
            EXPECT_EQ(player->keyboards[1]->getMidiChannel(), 1);
            // A range given as "95,36" ends up as 36 to 95.
            EXPECT_EQ(player->keyboards[1]->getRangeStart(), 36);
            EXPECT_EQ(player->keyboards[1]->getRangeEnd(), 95);

            // The combo's number chooses its item list: 7 gives three items, 8 gives none, 102
            // gives sixteen and 201 gives fourteen. Item ids start at 1, and nothing is selected
            // at first. A combo with no size is 50 x 50.
            ASSERT_EQ(player->comboBoxes.size(), 4);
            EXPECT_EQ(player->comboBoxes[0]->getNumItems(), 3);
            EXPECT_EQ(player->comboBoxes[0]->getItemText(2), "High Pass");
            EXPECT_EQ(player->comboBoxes[0]->getBounds(), Bounds(0, 0, 50, 50));
            EXPECT_EQ(player->comboBoxes[1]->getNumItems(), 0);
            EXPECT_EQ(player->comboBoxes[2]->getNumItems(), 16);
            EXPECT_EQ(player->comboBoxes[2]->getItemText(15), "16");
            EXPECT_EQ(player->comboBoxes[3]->getNumItems(), 14);
            EXPECT_EQ(player->comboBoxes[3]->getItemText(13), "1/64 Triplet (1/96)");
            EXPECT_EQ(player->comboBoxes[3]->getItemId(0), 1);
            EXPECT_EQ(player->comboBoxes[3]->getSelectedId(), 0);

            ASSERT_EQ(player->buttons.size(), 1);
            auto* button = player->buttons[0];
            EXPECT_FALSE(button->getClickingTogglesState());
            // Six digits: alpha 0.
            EXPECT_EQ(button->findColour(juce::TextButton::buttonColourId).getARGB(), 0x00ffffffu);
            EXPECT_EQ(button->getProperties()["2"], juce::var("-3"));
            // The nine are 2 labels, 2 keyboards, 4 combos and 1 button. `<unknown/>` makes no
            // widget.
            EXPECT_EQ(player->widgets.size(), 9);
        });
}

TEST_F(PlayerGUI, ReloadingTheSameLayoutRepeatsIt)
{
    const std::string layout = "<Player width='300' height='200'><Images>" +
                               imageElement("1", makeStripPng(8, 8, 4)) +
                               "</Images><knob 1='1' 11='4' x='3'/><Label 8='a' 7='9'/><Combo 2='1'/>"
                               "<keyboard 4='40,60' 3='1'/><meter 2='33'/><Button 1='1'/></Player>";
    // Loading the same layout twice into the same player checks that a reload replaces the first
    // build and adds nothing to it.
    load(layout);
    juce::String first;
    onMessageThread([&] { first = describe(*player); });
    load(layout);
    onMessageThread(
        [&]
        {
            EXPECT_EQ(describe(*player), first);
            // If the first build's components stayed, children would outnumber widgets. A second
            // copy of image 1 would show up as two images.
            EXPECT_EQ(player->getNumChildComponents(), player->widgets.size());
            EXPECT_EQ(player->images.size(), 1);
        });
}

TEST_F(PlayerGUI, UnreadableLayoutsKeepAUsableEmptyPlayer)
{
    struct Case
    {
        std::string layout;
        juce::String title;
    };
    // The cases are empty text, an unclosed root, a root of another name, an entity that refers to
    // itself, and 5000 unclosed levels. Only the wrong root gives a different title; the rest are
    // format errors.
    const Case cases[] = {
        {"", "Layout XML Format Error"},
        {"<Player width='300'><knob/>", "Layout XML Format Error"},
        {"<Layout width='300'/>", "Orvel Sampler Player"},
        {"<!DOCTYPE p [<!ENTITY a \"&a;\">]><Player><Label 8='&a;'/></Player>", "Layout XML Format Error"},
        {deeplyNested(5000), "Layout XML Format Error"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.layout.substr(0, 40));
        // A fresh player that never read a layout is still the format's default size.
        const auto message = load(c.layout);
        // `load` returns a title and a detail when the layout is refused, and an empty list when
        // it is read.
        ASSERT_EQ(message.size(), 2);
        EXPECT_EQ(message[0], c.title);
        onMessageThread(
            [this]
            {
                EXPECT_EQ(player->getBounds(), Bounds(0, 0, 600, 250));
                EXPECT_TRUE(player->widgets.isEmpty());
                EXPECT_EQ(player->getNumChildComponents(), 0);
            });
    }
    EXPECT_EQ(load("")[1], "not enough input");
    EXPECT_EQ(load("<Layout/>")[1], "No Player Node found");

    // After a good layout, a broken one empties the player but keeps its size.
    load("<Player width='320' height='140'><knob/></Player>");
    EXPECT_EQ(load("plain text")[0], "Layout XML Format Error");
    onMessageThread(
        [this]
        {
            EXPECT_EQ(player->getBounds(), Bounds(0, 0, 320, 140));
            EXPECT_TRUE(player->knobs.isEmpty());
        });
}

TEST_F(PlayerGUI, SizesAreKeptWithinLimits)
{
    struct Case
    {
        const char* root;
        Bounds expected;
    };
    // A width or height that is zero, negative or unreadable falls back to 600 or 250. Large
    // values clamp to 8192, and "12px" reads as 12.
    const Case cases[] = {
        {"<Player width='0' height='-5'/>", {0, 0, 600, 250}},
        {"<Player width='100000' height='9000'/>", {0, 0, 8192, 8192}},
        {"<Player width='12px' height='abc'/>", {0, 0, 12, 250}},
    };
    for (const auto& c : cases)
    {
        load(c.root);
        onMessageThread([&] { EXPECT_EQ(player->getBounds(), c.expected) << c.root; });
    }
    // Widget bounds are clamped rather than replaced: the width becomes 8192, a negative height
    // becomes 0, and x becomes -8192.
    load("<Player><knob width='99999999' height='-4' x='-99999999'/></Player>");
    onMessageThread([&] { EXPECT_EQ(player->knobs[0]->getBounds(), Bounds(-8192, 0, 8192, 0)); });
}

TEST_F(PlayerGUI, HostileImagesAreLeftOutWithoutHarm)
{
    const auto strip = makeStripPng(10, 10, 3);
    juce::String genuine = strip.toBase64Encoding();
    const juce::String characters = genuine.fromFirstOccurrenceOf(".", false, false);
    // Images 1 to 4 pair the genuine characters with a count of -5, an overflowing count, twice
    // the real size, and no count at all. Images 5 to 7 are headers beyond the limits, and 8 is a
    // 100 x 10 landscape strip of 5 frames.
    const std::string layout =
        "<Player><Images>"
        "<1>-5." +
        characters.toStdString() + "</1><2>999999999999." + characters.toStdString() + "</2><3>" +
        juce::String(strip.getSize() * 2).toStdString() + "." + characters.toStdString() + "</3><4>" +
        characters.toStdString() + "</4>" + imageElement("5", makePngHeader(1000000, 1000000)) +
        imageElement("6", makePngHeader(8193, 1)) + imageElement("7", makePngHeader(4097, 4097)) +
        imageElement("8", makeStripPng(100, 10, 5, false)) +
        "</Images>"
        "<knob 1='1'/><knob 1='2'/><knob 1='3'/><knob 1='4'/><knob 1='5'/><knob 1='6'/><knob 1='7'/>"
        "<vu 1='8'/><vu 1='8' 11='0'/><vu 1='8' 11='3'/></Player>";
    EXPECT_TRUE(load(layout).isEmpty());
    onMessageThread(
        [this]
        {
            EXPECT_EQ(player->images.size(), 1); // only the landscape strip decodes
            for (auto* knob : player->knobs)
                EXPECT_EQ(dynamic_cast<CKnob*>(knob), nullptr);
            // Besides the genuine frame count, the meters are given 0 and 3 frames, counts that do
            // not match the strip.
            ASSERT_EQ(player->meters.size(), 3);
            // Painting the landscape strips must not divide by zero.
            for (auto* meter : player->meters)
            {
                meter->setGain(1.0f);
                // Each snapshot is at least 1 x 1, so a meter of zero size still gets painted.
                const auto snapshot = meter->createComponentSnapshot(meter->getLocalBounds().withSize(
                    juce::jmax(1, meter->getWidth()), juce::jmax(1, meter->getHeight())));
                EXPECT_TRUE(snapshot.isValid());
            }
        });
}

TEST_F(PlayerGUI, PaintsOpaqueWhateverTheInstrumentColour)
{
    instrument.params.backgroundColour = 0x00000000; // transparent, the default
    load("<Player width='40' height='30'/>");
    onMessageThread(
        [this]
        {
            // The background image is cleared so that the snapshot shows the fill and the
            // instrument colour beneath it.
            player->backgroundImage = {};
            const auto snapshot = player->createComponentSnapshot(player->getLocalBounds());
            // A fully transparent instrument colour leaves the opaque grey fill as it is.
            EXPECT_EQ(snapshot.getPixelAt(5, 5).getARGB(), 0xffd3d3d3u);
        });
    instrument.params.backgroundColour = 0x80ff0000; // half-transparent red over the fill
    load("<Player width='40' height='30'/>");
    onMessageThread(
        [this]
        {
            player->backgroundImage = {};
            const auto pixel = player->createComponentSnapshot(player->getLocalBounds()).getPixelAt(5, 5);
            EXPECT_EQ(pixel.getAlpha(), 0xff);
            // Red over the grey raises the red channel and lowers the green, while the alpha stays
            // full.
            EXPECT_GT(pixel.getRed(), 0xd3);
            EXPECT_LT(pixel.getGreen(), 0xd3);
            // The player also sets the instrument colour as the popup menu highlight on the
            // default look and feel, which is shared by all components.
            auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
            EXPECT_EQ(lookAndFeel.findColour(juce::PopupMenu::highlightedBackgroundColourId).getARGB(),
                      0x80ff0000u);
        });
}
