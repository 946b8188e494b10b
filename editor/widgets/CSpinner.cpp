#include "CSpinner.h"

namespace
{
constexpr float positionStep = 0.0833f;   // a twelfth of a turn, as stored: 13 positions up to 0.9996
constexpr juce::uint8 ringAlpha = 0x4c;   // the faint petals of the ring
constexpr juce::uint8 movingAlpha = 0xcc; // the petal that steps round
constexpr int fadeMilliseconds = 500;
constexpr float turn = 6.2831855f;

juce::Colour petalColour(juce::uint8 alpha)
{
    return juce::Colours::darkgrey.withAlpha(alpha);
}
} // namespace

// One moving petal: shown for a moment, then left to the desktop's animator, which fades a
// picture of it out over half a second.
class CSpinner::ProgressPetal : public juce::Component
{
public:
    ProgressPetal(juce::AffineTransform petalTransform, const juce::Path& petalPath)
        : transform(petalTransform), path(petalPath)
    {
        setInterceptsMouseClicks(false, false);
    }

    ~ProgressPetal() override
    {
        juce::Desktop::getInstance().getAnimator().fadeOut(this, fadeMilliseconds);
        setVisible(false);
    }

    void paint(juce::Graphics& g) override
    {
        g.setColour(petalColour(movingAlpha));
        if (g.getClipBounds().isEmpty() || path.isEmpty())
            return;
        g.fillPath(path, transform);
    }

private:
    juce::AffineTransform transform;
    juce::Path path;
};

CSpinner::CSpinner()
{
    for (float position = 0.0f; position <= 1.0f; position += positionStep)
        petalPositions.add(position);
    setBufferedToImage(true);
}

CSpinner::~CSpinner()
{
    stopTimer();
    deleteAllChildren();
}

void CSpinner::visibilityChanged()
{
    if (isVisible())
        startTimer(stepMilliseconds);
    else
        stopTimer();
}

juce::AffineTransform CSpinner::getPetalTransform(int index) const
{
    const float angle = petalPositions[index] * turn;
    return juce::AffineTransform::rotation(angle, petalX + petalWidth * 0.5f, petalY - petalHeight / 1.1f);
}

void CSpinner::paint(juce::Graphics& g)
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    petalWidth = width / 11.0f;
    petalHeight = height / 3.8f;
    petalX = width * 0.5f - petalWidth * 0.5f;
    petalY = height - petalHeight;
    petalPath.clear();
    const float corner = height / 40.0f;
    petalPath.addRoundedRectangle(petalX, petalY, petalWidth, petalHeight, corner, corner, true, true, true,
                                  true);

    g.setColour(petalColour(ringAlpha));
    // The last position points the same way as the first: twelve petals, not thirteen.
    for (int i = 0; i < petalPositions.size() - 1; ++i)
        if (!g.getClipBounds().isEmpty() && !petalPath.isEmpty())
            g.fillPath(petalPath, getPetalTransform(i));
}

void CSpinner::timerCallback()
{
    step();
}

void CSpinner::step()
{
    currentPetal = currentPetal < petalPositions.size() - 1 ? currentPetal + 1 : 1;
    addPetal();
}

void CSpinner::addPetal()
{
    auto petal = std::make_unique<ProgressPetal>(getPetalTransform(currentPetal), petalPath);
    addAndMakeVisible(*petal);
    petal->setBounds(getLocalBounds());
    // Deleted at once: its destructor hands a picture of it to the animator's fade.
}
