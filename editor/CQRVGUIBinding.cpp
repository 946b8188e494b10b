// Widgets to engine and back, by control id: knobs, faders and combo boxes write the settings
// records through the binding; the update operations set every widget from them without
// notification. The tables themselves are CControlBinding's.
#include "CPlayerGUI.h"
#include "CQRV.h"
#include "CQRVGUI.h"
#include "RFader.h"

void CQRVGUI::sliderValueChanged(juce::Slider* slider)
{
    if (slider != nullptr)
        binding.positionChanged(*slider, slider->getValue());
}

void CQRVGUI::faderValueChanged(RFader* fader, bool)
{
    if (fader != nullptr)
        binding.positionChanged(*fader, fader->getValue());
}

void CQRVGUI::comboBoxChanged(juce::ComboBox* comboBox)
{
    if (comboBox != nullptr)
        binding.choiceChanged(*comboBox);
}

void CQRVGUI::updateSliders()
{
    for (auto* knob : playerGUI->knobs)
        binding.refreshKnob(*knob);
    for (auto* fader : playerGUI->faders)
        if (const auto position = binding.getFaderPosition(*fader))
            fader->setValue(*position, false, false);
}

void CQRVGUI::updateComboBoxes()
{
    for (auto* comboBox : playerGUI->comboBoxes)
        binding.refreshComboBox(*comboBox);
}

void CQRVGUI::updateButtons()
{
    for (auto* button : playerGUI->buttons)
        binding.refreshButton(*button);
}

void CQRVGUI::updateInstrumentLabels()
{
    for (auto* label : playerGUI->labels)
        binding.refreshInstrumentLabel(*label);
}

void CQRVGUI::updateGroupLabels()
{
    for (auto* label : playerGUI->labels)
        binding.refreshGroupLabel(*label);
}
