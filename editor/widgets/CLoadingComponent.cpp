#include "CLoadingComponent.h"

namespace
{
const juce::Colour defaultBackground(0xffd3d3d3);
constexpr float textContrast = 0.7f;
constexpr float barContrast = 0.5f;
// Layout: a 50-pixel spinner above a 50-pixel text and a 25-pixel bar, 10 pixels apart. The
// spinner's top is where a stack of 125 pixels centred on the panel would start, which puts the
// group a little above the middle.
constexpr int spinnerSize = 50;
constexpr int stackHeight = 125;
constexpr int gap = 10;
constexpr int labelHeight = 50;
constexpr int barMargin = 50;
constexpr int barHeight = 25;
} // namespace

CLoadingComponent::CLoadingComponent()
    : progressBar(std::make_unique<juce::ProgressBar>(progress)),
      label(std::make_unique<juce::Label>("Hint", "Please wait...")), spinner(std::make_unique<CSpinner>()),
      backgroundColour(defaultBackground)
{
    setOpaque(false);
    label->setJustificationType(juce::Justification::centred);
    addAndMakeVisible(*progressBar);
    addAndMakeVisible(*label);
    addAndMakeVisible(*spinner);
}

CLoadingComponent::~CLoadingComponent()
{
    removeAllChildren();
}

void CLoadingComponent::setBackgroundColour(juce::Colour colour)
{
    backgroundColour = colour;
    label->setColour(juce::Label::textColourId, colour.contrasting(textContrast));
    progressBar->setColour(juce::ProgressBar::foregroundColourId, colour.contrasting(barContrast));
    progressBar->setColour(juce::ProgressBar::backgroundColourId, colour);
    repaint();
}

void CLoadingComponent::showOver(juce::Component& parent)
{
    setVisible(true);
    parent.addChildComponent(this);
    setBounds(0, 0, parent.getWidth(), parent.getHeight());
}

void CLoadingComponent::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
}

void CLoadingComponent::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    spinner->setBounds((width - spinnerSize) / 2, (height - stackHeight) / 2, spinnerSize, spinnerSize);
    label->setBounds(0, spinner->getBottom() + gap, width, labelHeight);
    progressBar->setBounds(barMargin, label->getBottom() + gap, width - 2 * barMargin, barHeight);
}
