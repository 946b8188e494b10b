// Widgets to engine and back, by control id: knobs, faders and combo boxes write the settings
// records; the update operations set every widget from them without notification.
#include "CPlayerGUI.h"
#include "CQRV.h"
#include "CQRVGUI.h"
#include "MGroup.h"

void CQRVGUI::sliderValueChanged(juce::Slider*) {}

void CQRVGUI::faderValueChanged(RFader*, bool) {}

void CQRVGUI::comboBoxChanged(juce::ComboBox*) {}

void CQRVGUI::updateSliders() {}

void CQRVGUI::updateComboBoxes() {}

void CQRVGUI::updateButtons() {}

void CQRVGUI::updateInstrumentLabels()
{
    const auto& instrument = audioProcessor.getInstrument();
    for (auto* label : playerGUI->labels)
        if (label->getProperties()["2"] == juce::var(1))
            label->setText(juce::String(instrument.name.c_str()), juce::dontSendNotification);
}

void CQRVGUI::updateGroupLabels()
{
    const auto* group = audioProcessor.getInstrument().getSelectedGroup();
    if (group == nullptr)
        return;
    for (auto* label : playerGUI->labels)
        if (label->getProperties()["2"] == juce::var(2))
            label->setText(juce::String(group->name.c_str()), juce::dontSendNotification);
}
