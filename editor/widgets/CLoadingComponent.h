// The panel that covers the editor while an instrument loads: the instrument's colour, a spinner,
// "Please wait..." and a progress bar that the load's progress fills.
#pragma once

#include "CSpinner.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

class CLoadingComponent : public juce::Component
{
public:
    CLoadingComponent();
    ~CLoadingComponent() override;

    // The panel takes the colour; text and bar take colours that contrast with it.
    void setBackgroundColour(juce::Colour colour);
    juce::Colour getBackgroundColour() const { return backgroundColour; }
    // Shows the overlay as a child of parent over the parent's whole area.
    void showOver(juce::Component& parent);

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::ProgressBar& getProgressBar() { return *progressBar; }
    juce::Label& getLabel() { return *label; }
    CSpinner& getSpinner() { return *spinner; }

    // The value the bar shows: -1 (indeterminate) until the first progress report, then the last
    // fraction 0..1 reported. The bar reads it; the editor writes it on the message thread.
    double progress = -1.0;

private:
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<juce::Label> label;
    std::unique_ptr<CSpinner> spinner;
    juce::Colour backgroundColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CLoadingComponent)
};
