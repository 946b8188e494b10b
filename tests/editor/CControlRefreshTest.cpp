// Engine to widget, and what reaches the host: refreshes set widgets without notifying anybody or
// writing the engine; edits of fields that host parameters share are echoed to the host.
#include "CBindingFixture.h"

#include <limits>

namespace
{
// Counts value changes and gesture starts and ends on every parameter it listens to.
class ParameterSpy : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged(int, float) override { ++values; }
    void parameterGestureChanged(int, bool starting) override
    {
        ++(starting ? gesturesStarted : gesturesEnded);
    }

    int values = 0;
    int gesturesStarted = 0;
    int gesturesEnded = 0;
};

// Counts every callback from sliders, combo boxes and buttons, so any notification sent by a
// refresh shows up.
class WidgetSpy : public juce::Slider::Listener,
                  public juce::ComboBox::Listener,
                  public juce::Button::Listener
{
public:
    void sliderValueChanged(juce::Slider*) override { ++calls; }
    void comboBoxChanged(juce::ComboBox*) override { ++calls; }
    void buttonClicked(juce::Button*) override { ++calls; }
    void buttonStateChanged(juce::Button*) override { ++calls; }

    int calls = 0;
};
} // namespace

class CControlRefresh : public CBindingFixture
{
protected:
    // Converts the parameter's normalized value back into its own units, such as dB or seconds.
    float hostValue(const juce::String& id)
    {
        auto* parameter = hostParameter(id);
        return parameter->convertFrom0to1(parameter->getValue());
    }
};

TEST_F(CControlRefresh, ARefreshNeitherWritesTheEngineNorTellsAnybody)
{
    addGroupsUpTo(2);
    // The spy listens on every host parameter, so any change a refresh reports to the host is
    // counted.
    ParameterSpy host;
    for (auto* parameter : processor->getParameters())
        parameter->addListener(&host);
    CMessageThread::run(
        [&]
        {
            WidgetSpy widgets;
            std::vector<std::unique_ptr<juce::Component>> owned;
            // Mask "3" names groups 0 and 1. Each knob starts at 0.123, so a refresh must move it
            // to match.
            for (int id : {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  100,
                           101, 102, 103, 104, 105, 106, 107, 201, 327, 400, 405, 414})
            {
                auto knob = makeKnob(id, "3");
                knob->setValue(0.123, juce::dontSendNotification);
                knob->addListener(&widgets);
                owned.push_back(std::move(knob));
            }
            for (int id : {1, 4, 7, 100, 101, 102, 200, 201})
            {
                auto box = std::make_unique<juce::ComboBox>();
                // Sixteen items, so indexes up to 15 (the last output bus) can be selected.
                for (int item = 1; item <= 16; ++item)
                    box->addItem(juce::String(item), item);
                setProperties(*box, id);
                box->addListener(&widgets);
                owned.push_back(std::move(box));
            }
            for (int id : {100, 101, 102, 200, 201, 202, 203, 204})
            {
                auto button = std::make_unique<juce::TextButton>();
                setProperties(*button, id);
                button->addListener(&widgets);
                owned.push_back(std::move(button));
            }
            // The snapshots are taken after the widgets are built, so only the refreshes are
            // checked for writes.
            const auto instrumentBefore = instrument().params;
            const auto group0Before = instrument().getGroup(0)->params;
            const auto group1Before = instrument().getGroup(1)->params;

            for (auto& widget : owned)
            {
                if (auto* knob = dynamic_cast<juce::Slider*>(widget.get()))
                {
                    binding->refreshKnob(*knob);
                    // The expected value comes through the same target group and control value the
                    // refresh uses, clamped to the knob's 0 to 1 range.
                    const auto* group = binding->getTargetGroup(CGroupMask::of(*knob));
                    EXPECT_NEAR(
                        knob->getValue(),
                        juce::jlimit(0.0, 1.0,
                                     binding->getControlValue(group, CControlBinding::controlIdOf(*knob))),
                        1e-9);
                }
                else if (auto* box = dynamic_cast<juce::ComboBox*>(widget.get()))
                    binding->refreshComboBox(*box);
                else if (auto* button = dynamic_cast<juce::Button*>(widget.get()))
                    binding->refreshButton(*button);
            }
            // No widget listener may fire, so refreshes must set widgets without notification.
            EXPECT_EQ(widgets.calls, 0);
            EXPECT_TRUE(sameRecord(&instrumentBefore, &instrument().params, sizeof instrumentBefore));
            EXPECT_TRUE(sameRecord(&group0Before, &instrument().getGroup(0)->params, sizeof group0Before));
            EXPECT_TRUE(sameRecord(&group1Before, &instrument().getGroup(1)->params, sizeof group1Before));
        });
    // Host callbacks are counted after leaving the message thread, so any that a refresh queued
    // would have been delivered by now.
    EXPECT_EQ(host.values + host.gesturesStarted + host.gesturesEnded, 0);
    for (auto* parameter : processor->getParameters())
        parameter->removeListener(&host);
}

TEST_F(CControlRefresh, AHostParameterChangeMovesTheControl)
{
    addGroupsUpTo(2);
    // The group attack parameter is read below by a knob whose mask "2" names group 1.
    auto* gain = hostParameter("2");
    auto* groupAttack = hostParameter("1 101");
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(groupAttack, nullptr);
    // −12 dB maps back to gain position 0.5. Attack 1.5 maps to 0.75, since attack is twice the
    // position (0.25 → 0.5 earlier).
    gain->setValueNotifyingHost(gain->convertTo0to1(-12.0f));
    groupAttack->setValueNotifyingHost(groupAttack->convertTo0to1(1.5f));
    CMessageThread::run(
        [&]
        {
            auto gainKnob = makeKnob(2);
            auto attackKnob = makeKnob(101, "2");
            binding->refreshKnob(*gainKnob);
            binding->refreshKnob(*attackKnob);
            EXPECT_NEAR(gainKnob->getValue(), 0.5, 1e-6);
            EXPECT_NEAR(attackKnob->getValue(), 0.75, 1e-6);
        });
}

TEST_F(CControlRefresh, EditsOfHostParameterFieldsReachTheHostInAGesture)
{
    addGroupsUpTo(2);
    ParameterSpy gainSpy, glideSpy, groupGainSpy, others;
    hostParameter("2")->addListener(&gainSpy);
    hostParameter("1")->addListener(&glideSpy);
    hostParameter("1 100")->addListener(&groupGainSpy);
    for (const char* id : {"0 100", "3", "401"})
        hostParameter(id)->addListener(&others);
    CMessageThread::run(
        [&]
        {
            // Gain 0.5 → −12 dB. Glide 0.25 → 250 ms, which the host shows as 0.25 s. Mask "2"
            // sends +6 dB to group 1 only.
            binding->setControlValue({}, 2, 0.5);
            binding->setControlValue({}, 1, 0.25);
            binding->setControlValue(binding->getTargetGroups(CGroupMask("2")), 100, 1.0);
            // The LFO rate 1.0 gives 20.02 Hz. The field keeps that value even though the host
            // parameter cannot show it.
            binding->setControlValue({}, 4, 1.0); // 20.02 Hz, past the host's range
            for (int id : {7, 8, 11, 9, 201, 6})  // fields no host parameter shares, a controller
                binding->setControlValue({}, id, 0.6);
        });
    EXPECT_NEAR(hostValue("2"), -12.0f, 1e-4);
    // Each edit reaches the host wrapped in exactly one begin and one end of a gesture.
    EXPECT_EQ(gainSpy.gesturesStarted, 1);
    EXPECT_EQ(gainSpy.gesturesEnded, 1);
    EXPECT_GE(gainSpy.values, 1);
    EXPECT_NEAR(hostValue("1"), 0.25f, 1e-5) << "the host's glide time is in seconds";
    EXPECT_EQ(glideSpy.gesturesStarted, 1);
    EXPECT_NEAR(hostValue("1 100"), 6.0f, 1e-4);
    EXPECT_EQ(groupGainSpy.gesturesEnded, 1);
    // Group 0 gain, pan and effect 401 were not edited, so their parameters must stay silent.
    EXPECT_EQ(others.values + others.gesturesStarted, 0) << "only the edited fields' parameters hear of it";

    EXPECT_EQ(instrument().params.gain, -12.0f) << "the field keeps the editor's exact value";
    EXPECT_EQ(instrument().params.glideTime, 250.0f);
    // The field holds the float of 1.001 × 20, i.e. 20.02, not the host's clamped value.
    EXPECT_EQ(instrument().params.lfoRate, static_cast<float>(1.001 * 20.0));
    EXPECT_EQ(instrument().getGroup(1)->params.gain, 6.0f);
    // Only group 1 was named, so group 0 keeps its 0 dB.
    EXPECT_EQ(instrument().getGroup(0)->params.gain, 0.0f);

    for (auto* spy : {&gainSpy, &glideSpy, &groupGainSpy})
        for (const char* id : {"2", "1", "1 100"})
            hostParameter(id)->removeListener(spy);
    for (const char* id : {"0 100", "3", "401"})
        hostParameter(id)->removeListener(&others);
}

TEST_F(CControlRefresh, GlideAndCutoffKnobsAreSkewedAndDefaultsReturnOnDoubleClick)
{
    CMessageThread::run(
        [&]
        {
            struct KnobCase
            {
                int id;
                double skew;
                bool doubleClick;
                double restore;
            };
            // Glide (1) and cutoff (10) get a skew of 0.2. Ids whose default is −1 (11, 403, 201,
            // 999) get no double-click return and keep a restore value of 0.
            const KnobCase cases[] = {
                {1, 0.2, true, 0.5},
                {10, 0.2, true, 1.0},
                {2, 1.0, true, 1.0 - 6.0 / 36.0},
                {100, 1.0, true, 1.0 - 6.0 / 36.0},
                {402, 1.0, true, 0.5},
                {11, 1.0, false, 0.0},
                {403, 1.0, false, 0.0},
                {201, 1.0, false, 0.0},
                {999, 1.0, false, 0.0},
            };
            for (const auto& c : cases)
            {
                auto knob = makeKnob(c.id);
                binding->refreshKnob(*knob);
                EXPECT_DOUBLE_EQ(knob->getSkewFactor(), c.skew) << c.id;
                EXPECT_EQ(knob->isDoubleClickReturnEnabled(), c.doubleClick) << c.id;
                EXPECT_NEAR(knob->getDoubleClickReturnValue(), c.restore, 1e-6) << c.id;
            }
            auto skewed = makeKnob(10);
            binding->refreshKnob(*skewed);
            // With skew 0.2, half the travel maps to 0.5^(1/0.2) = 0.5^5 = 0.03125.
            skewed->setValue(skewed->proportionOfLengthToValue(0.5));
            EXPECT_NEAR(skewed->getValue(), 0.03125, 1e-9) << "half the travel is 0.5^5";
        });
}

TEST_F(CControlRefresh, KnobsShowTheEngineHeldWithinTheirRange)
{
    CMessageThread::run(
        [&]
        {
            // The values lie outside the knobs' ranges. 25 Hz clamps to the end at 1.0. −30 dB of
            // range is halfway along the −60 to 0 span, so it shows as 0.5.
            instrument().params.lfoRate = 25.0f;
            instrument().params.velocityRangeDb = -30;
            auto rate = makeKnob(4);
            auto range = makeKnob(7);
            auto controller = makeKnob(203);
            controller->setValue(0.7, juce::dontSendNotification);
            binding->refreshKnob(*rate);
            binding->refreshKnob(*range);
            binding->refreshKnob(*controller);
            EXPECT_EQ(rate->getValue(), 1.0) << "20 Hz and more show at the knob's end";
            EXPECT_NEAR(range->getValue(), 0.5, 1e-6);
            // A controller knob is reset to 0 on refresh, whatever it showed before.
            EXPECT_EQ(controller->getValue(), 0.0) << "controller knobs rest at 0 after a refresh";
            juce::Component fader;
            setProperties(fader, 2);
            // −30 dB is the bottom of the gain range, so the fader shows 0.
            instrument().params.gain = -30.0f;
            EXPECT_EQ(binding->getFaderPosition(fader), std::optional<float>(0.0f));
        });
}

TEST_F(CControlRefresh, AValueThatIsNoNumberLeavesKnobsAndFadersAsTheyWere)
{
    CMessageThread::run(
        [&]
        {
            auto gain = makeKnob(2);
            auto pan = makeKnob(3);
            gain->setValue(0.25, juce::dontSendNotification);
            pan->setValue(0.75, juce::dontSendNotification);
            juce::Component fader;
            setProperties(fader, 2);
            // NaN in both fields: the refresh and the fader read must skip them rather than pass
            // them on.
            instrument().params.gain = std::numeric_limits<float>::quiet_NaN();
            instrument().params.pan = std::numeric_limits<float>::quiet_NaN();
            binding->refreshKnob(*gain);
            binding->refreshKnob(*pan);
            // A slider given a value that is not a number re-notifies itself for ever.
            EXPECT_EQ(gain->getValue(), 0.25);
            EXPECT_EQ(pan->getValue(), 0.75);
            EXPECT_FALSE(binding->getFaderPosition(fader).has_value());
            // The fields are reset to finite values before the block ends.
            instrument().params.gain = 0.0f;
            instrument().params.pan = 0.0f;
        });
}

TEST_F(CControlRefresh, ComboBoxesSelectTheStoredIndex)
{
    CMessageThread::run(
        [&]
        {
            auto makeBox = [](int id, int items)
            {
                auto box = std::make_unique<juce::ComboBox>();
                for (int item = 1; item <= items; ++item)
                    box->addItem(juce::String(item), item);
                setProperties(*box, id);
                return box;
            };
            // filterType 2 fits in three items and selects index 2. Interpolation 7 does not fit
            // in three items, so nothing is selected. Output 12 selects index 12. Id 8 has no
            // choice, so its box keeps index 1.
            instrument().params.filterType = 2;
            instrument().params.interpolation = 7;
            instrument().getGroup(0)->params.output = 12;
            auto filter = makeBox(7, 3);
            auto interpolation = makeBox(1, 3);
            auto output = makeBox(102, 16);
            auto unknown = makeBox(8, 3);
            unknown->setSelectedItemIndex(1, juce::dontSendNotification);
            for (auto* box : {filter.get(), interpolation.get(), output.get(), unknown.get()})
                binding->refreshComboBox(*box);
            EXPECT_EQ(filter->getSelectedItemIndex(), 2);
            EXPECT_EQ(interpolation->getSelectedItemIndex(), -1)
                << "an index outside the list selects nothing";
            EXPECT_EQ(output->getSelectedItemIndex(), 12);
            EXPECT_EQ(unknown->getSelectedItemIndex(), 1) << "ids no table names are left alone";

            instrument().selectGroup(-1);
            output->setSelectedItemIndex(3, juce::dontSendNotification);
            binding->refreshComboBox(*output);
            EXPECT_EQ(output->getSelectedItemIndex(), 3) << "a group choice without a group is left alone";

            instrument().selectGroup(0);
            output->setSelectedItemIndex(5, juce::dontSendNotification);
            // choiceChanged writes the box's selected index into the selected group's output
            // field.
            binding->choiceChanged(*output);
            EXPECT_EQ(instrument().getGroup(0)->params.output, 5);
        });
}

TEST_F(CControlRefresh, ButtonsShowSwitchesAndGroupStates)
{
    addGroupsUpTo(2);
    CMessageThread::run(
        [&]
        {
            auto& params = instrument().params;
            params.distortionEnable = 1;
            params.delayEnable = 0;
            params.chorusEnable = 1;
            params.reverbEnable = 0;
            params.cabinetEnable = 1;
            instrument().getGroup(1)->params.releaseTrigger = 1;
            instrument().getGroup(1)->params.muted = 0;
            instrument().getGroup(0)->params.muted = 1;
            instrument().selectGroup(0); // adding a group selects it
            // Ids 200 to 204 read the effect enable fields. For 100 (release trigger), 101 (mute)
            // and 102 (active), mask "2" reads group 1, and an empty mask reads the selected group
            // 0.
            const std::tuple<int, juce::String, bool> cases[] = {
                {200, "", true},   {201, "", false}, {202, "", true},   {203, "", false},
                {204, "", true},   {100, "2", true}, {100, "", false},  {101, "", true},
                {101, "2", false}, {102, "", true},  {102, "2", false}, // group 0 is active, group 1 is not
            };
            for (const auto& [id, mask, expected] : cases)
            {
                juce::TextButton button;
                setProperties(button, id, mask);
                // Each button starts in the opposite state, so a pass proves the refresh set it.
                button.setToggleState(!expected, juce::dontSendNotification);
                binding->refreshButton(button);
                EXPECT_EQ(button.getToggleState(), expected) << id << " mask " << mask;
            }
            // Ids 9, 10 and 1 on buttons are commands, not switches, so a refresh leaves their
            // toggle state alone.
            for (int id : {9, 10, 1})
            {
                juce::TextButton command;
                setProperties(command, id);
                command.setToggleState(true, juce::dontSendNotification);
                binding->refreshButton(command);
                EXPECT_TRUE(command.getToggleState()) << "commands keep their state";
            }
            instrument().selectGroup(-1);
            juce::TextButton orphan;
            setProperties(orphan, 101);
            orphan.setToggleState(false, juce::dontSendNotification);
            binding->refreshButton(orphan);
            EXPECT_FALSE(orphan.getToggleState()) << "a group switch without a group is left alone";
        });
}

TEST_F(CControlRefresh, NameLabelsTakeBytesWhileTheActiveGroupsLabelDecodesUtf8)
{
    addGroupsUpTo(3);
    CMessageThread::run(
        [&]
        {
            // These are the two UTF-8 bytes of é after "Caf".
            const std::string cafe = "Caf\xc3\xa9";
            instrument().name = cafe;
            instrument().getGroup(0)->name = cafe;
            instrument().getGroup(2)->name = "Strings";
            instrument().activateGroup(instrument().getGroup(2));
            instrument().selectGroup(0);

            juce::Label name, group, active, other;
            setProperties(name, 1);
            setProperties(group, 2);
            setProperties(active, 3);
            setProperties(other, 5);
            other.setText("kept", juce::dontSendNotification);
            binding->refreshInstrumentLabel(name);
            for (auto* label : {&group, &active, &other})
                binding->refreshGroupLabel(*label);

            // The expected text takes each byte as a character of its own: the name labels show
            // the raw bytes without decoding them.
            const juce::String bytes =
                juce::String("Caf") + juce::String::charToString(0xc3) + juce::String::charToString(0xa9);
            EXPECT_EQ(name.getText(), bytes);
            EXPECT_EQ(group.getText(), bytes);
            // Groups 0 and 2 are active here. The active-groups label decodes the UTF-8 and lists
            // the names in group order.
            EXPECT_EQ(active.getText(), juce::String::fromUTF8("Caf\xc3\xa9 Strings "))
                << "in group order, each name followed by a blank";
            EXPECT_EQ(other.getText(), "kept");

            instrument().deactivateAllGroups();
            binding->refreshGroupLabel(active);
            EXPECT_EQ(active.getText(), "");

            instrument().selectGroup(-1);
            binding->refreshGroupLabel(group);
            // Refreshing the group label with no group selected selects group 0 and shows its
            // name.
            EXPECT_EQ(instrument().getSelectedGroupIndex(), 0) << "the first group becomes the selected one";
            EXPECT_EQ(group.getText(), bytes);
        });
}
