// The editor's listeners and refreshes wired to the binding: layout widgets edit the engine, and
// engine changes reach the widgets.
#include "CEditorFixture.h"
#include "RFader.h"

using CQRVGUIBinding = CEditorFixture;

TEST_F(CQRVGUIBinding, KnobsFadersAndComboBoxesEditTheEngine)
{
    openEditor("<knob 2=\"2\"/><fader 2=\"400\"/><Combo 2=\"7\"/><knob 2=\"101\" 9=\"1\"/>");
    // Widget setters must run on the message thread, and sendNotificationSync makes each listener
    // write the engine before the call returns, so each check can follow its setter directly.
    CMessageThread::run(
        [&]
        {
            auto& params = processor->getInstrument().params;
            // Full travel is expected to give a gain of 6.0, so the knob's 0–1 value is scaled
            // into the parameter's range rather than copied.
            player().knobs[0]->setValue(1.0, juce::sendNotificationSync);
            EXPECT_FLOAT_EQ(params.gain, 6.0f);
            player().faders[0]->setValue(0.25f, true, true);
            EXPECT_FLOAT_EQ(params.distortionDrive, 0.25f);
            player().comboBoxes[0]->setSelectedItemIndex(2, juce::sendNotificationSync);
            EXPECT_EQ(params.filterType, 2);
            // The second knob's extra attribute sends its value to group 0's params instead of the
            // instrument's.
            player().knobs[1]->setValue(0.75, juce::sendNotificationSync);
            EXPECT_FLOAT_EQ(processor->getInstrument().getGroup(0)->params.attack, 1.5f);
        });
}

TEST_F(CQRVGUIBinding, EngineChangesReachEveryKindOfWidget)
{
    openEditor("<knob 2=\"3\"/><fader 2=\"406\"/><Combo 2=\"2\"/><Button 2=\"201\"/><Label 2=\"1\"/>"
               "<Label 2=\"3\"/>");
    // The engine is changed directly, off the message thread and past every widget, so only the
    // refresh request can carry these values across.
    auto& instrument = processor->getInstrument();
    instrument.params.pan = 0.5f;
    instrument.params.delayFeedback = 0.6f;
    instrument.params.velocityCurve = 1;
    instrument.params.delayEnable = 1;
    instrument.name = "Piano";
    instrument.getGroup(0)->name = "Soft";
    processor->requestEditorRefresh();
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    bool refreshed = false;
    // The refresh arrives asynchronously, so the first label is polled every 10 ms for up to 5
    // seconds until it shows the new name.
    while (!refreshed && juce::Time::getMillisecondCounter() < end)
    {
        juce::Thread::sleep(10);
        CMessageThread::run([&] { refreshed = player().labels[0]->getText() == "Piano"; });
    }
    ASSERT_TRUE(refreshed) << "the processor's refresh request reaches the editor";
    CMessageThread::run(
        [&]
        {
            // Pan 0.5 must show as 0.75, so the knob displays a mapped value, not the raw one.
            EXPECT_NEAR(player().knobs[0]->getValue(), 0.75, 1e-6);
            EXPECT_FLOAT_EQ(player().faders[0]->getValue(), 0.6f);
            EXPECT_EQ(player().comboBoxes[0]->getSelectedItemIndex(), 1);
            EXPECT_TRUE(player().buttons[0]->getToggleState());
            EXPECT_EQ(player().labels[1]->getText(), "Soft ");
        });
}
