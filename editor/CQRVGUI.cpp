#include "CQRVGUI.h"

#include "CLoadingComponent.h"
#include "CPlayerGUI.h"
#include "CQRV.h"
#include "RLevelMeter.h"

namespace
{
constexpr int panelButtonSpace = 60;
constexpr int panelButtonWidth = 150;
constexpr int panelButtonHeight = 30;
constexpr juce::uint32 editorFill = 0xffd3d3d3;

// Shows a message box for an editor that may be gone when the user closes it: the box itself
// refers to nothing, and its answer is not used.
void showLayoutMessage(const juce::StringArray& titleAndMessage)
{
    const bool hasDisplay = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    if (titleAndMessage.size() < 2 || !hasDisplay)
        return;
    juce::NativeMessageBox::showAsync(juce::MessageBoxOptions()
                                          .withIconType(juce::MessageBoxIconType::NoIcon)
                                          .withTitle(titleAndMessage[0])
                                          .withMessage(titleAndMessage[1])
                                          .withButton("OK"),
                                      nullptr);
}
} // namespace

CQRVGUI::CQRVGUI(CQRV& processor) : juce::AudioProcessorEditor(processor), audioProcessor(processor)
{
    // Cheap on purpose: the framework holds its editor lock while this runs, and the loading
    // thread takes that lock to reach the editor. The player is built on the first settle tick.
    setSize(defaultWidth, defaultHeight);

    playerGUI = std::make_unique<CPlayerGUI>(&audioProcessor.getInstrument(), this,
                                             audioProcessor.getMidiMirror().getKeyboardState());
    playerGUI->setVisible(true);
    addChildComponent(playerGUI.get());
    connectKeyboard();

    if (audioProcessor.getInstrumentPaths().isEmpty())
        showPanel("Cannot find any instruments.");

    loadingComponent = std::make_unique<CLoadingComponent>();
    if (audioProcessor.isLoadingInstrument())
        showOverlayNow();

    layoutWanted = true;
    startTimer(settleTimerId, 1);
}

CQRVGUI::~CQRVGUI()
{
    stopTimer(meterTimerId);
    stopTimer(loadingTimerId);
    stopTimer(settleTimerId);
    disconnectKeyboard();
    audioProcessor.getMidiMirror().setEnabled(false);
    loadingComponent.reset();
    removeAllChildren();
    playerGUI.reset();
    // The panel's label and button go with it.
    if (noInstrumentsPanel != nullptr)
        noInstrumentsPanel->deleteAllChildren();
    noInstrumentsPanel.reset();
}

void CQRVGUI::showPanel(const juce::String& text)
{
    if (noInstrumentsPanel == nullptr)
        buildNoInstrumentsPanel();
    panelLabel->setText(text, juce::dontSendNotification);
    noInstrumentsPanel->setVisible(true);
    playerGUI->setVisible(false);
}

void CQRVGUI::buildNoInstrumentsPanel()
{
    noInstrumentsPanel = std::make_unique<juce::Component>();
    noInstrumentsPanel->setBounds(0, 0, getWidth(), getHeight());

    auto* label = new juce::Label();
    label->setJustificationType(juce::Justification::centred);
    label->setBounds(0, 0, getWidth(), getHeight() - panelButtonSpace);
    label->setVisible(true);
    noInstrumentsPanel->addChildComponent(label);
    panelLabel = label;

    auto* button = new juce::TextButton("Choose folder...");
    button->setButtonText("Choose folder...");
    juce::Component::SafePointer<CQRVGUI> self(this);
    button->onClick = [self]
    {
        if (self != nullptr)
            self->chooseInstrumentFolder();
    };
    button->setVisible(true);
    noInstrumentsPanel->addChildComponent(button);
    button->centreWithSize(panelButtonWidth, panelButtonHeight);

    addChildComponent(noInstrumentsPanel.get());
}

void CQRVGUI::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(editorFill));
}

bool CQRVGUI::canReadInstrument() const
{
    return !audioProcessor.hasPendingJobs();
}

void CQRVGUI::settle()
{
    // Counted before the look: a request made after it, on any thread, is newer than what this
    // editor decides on, and its own request for what loaded last then gives way.
    const auto jobsSeen = audioProcessor.getJobsQueued();
    if (!canReadInstrument())
        return;
    // An editor opened during a load that ended before it could be told.
    if (!audioProcessor.isLoadingInstrument())
        hideLoadingOverlay();
    if (layoutWanted)
    {
        layoutWanted = false;
        const auto loaded = audioProcessor.getLoadedPath();
        if (loaded.isNotEmpty())
            applyInstrumentLayout();
        if (!audioProcessor.didLoadSucceed())
        {
            // After a failed load: say so, then ask again for the instrument that last loaded, if
            // any.
            if (loaded.isEmpty())
                instrumentFailedToLoad(audioProcessor.getFailedPath());
            else
                audioProcessor.reportLoadFailure();
            audioProcessor.loadInstrument(-1, loaded, {}, false, jobsSeen);
        }
    }
    if (refreshWanted)
    {
        refreshWanted = false;
        updateControls();
    }
    if (!layoutWanted && !refreshWanted)
        stopTimer(settleTimerId);
}

void CQRVGUI::applyInstrumentLayout()
{
    if (playerGUI == nullptr)
        return;
    // The processor calls this when a load has finished, with the instrument settled; whatever
    // the settle timer still wanted is done here.
    layoutWanted = false;
    const auto message = playerGUI->loadLayout();
    setBounds(0, 0, playerGUI->getWidth(), playerGUI->getHeight());
    updateControls();
    setResizable(false, false);
    startTimer(meterTimerId, meterIntervalMs);
    playerGUI->setVisible(true);
    if (noInstrumentsPanel != nullptr)
        noInstrumentsPanel->setVisible(false);
    audioProcessor.getMidiMirror().setEnabled(true);
    showLayoutMessage(message);
}

void CQRVGUI::updateControls()
{
    if (playerGUI == nullptr)
        return;
    if (!canReadInstrument())
    {
        // A load or restore is rebuilding the instrument: refresh once it has finished.
        refreshWanted = true;
        startTimer(settleTimerId, settleIntervalMs);
        return;
    }
    updateSliders();
    updateComboBoxes();
    updateButtons();
    updateInstrumentLabels();
    updateGroupLabels();
}

void CQRVGUI::refreshControls()
{
    triggerAsyncUpdate();
}

void CQRVGUI::handleAsyncUpdate()
{
    if (!audioProcessor.isLoadingInstrument())
        updateControls();
}

void CQRVGUI::timerCallback(int timerId)
{
    switch (timerId)
    {
    case meterTimerId:
        updateMeters();
        drainMidiMirror();
        break;
    case loadingTimerId:
        stopTimer(loadingTimerId);
        showOverlayNow();
        break;
    case settleTimerId:
        if (getTimerInterval(settleTimerId) != settleIntervalMs)
            startTimer(settleTimerId, settleIntervalMs);
        settle();
        break;
    default:
        break;
    }
}

void CQRVGUI::updateMeters()
{
    if (playerGUI == nullptr)
        return;
    for (auto* meter : playerGUI->meters)
    {
        const int channel = static_cast<int>(meter->getProperties()["2"]);
        const bool known = channel >= 1 && channel <= CQRV::meterCount;
        meter->setGain(known ? audioProcessor.getMeterLevel(channel - 1) : 0.0f);
    }
    audioProcessor.clearMeters();
}

void CQRVGUI::setLoadingColour(juce::Colour colour)
{
    loadingComponent->setBackgroundColour(colour);
}

void CQRVGUI::showLoadingOverlay(int delayMs)
{
    if (delayMs != 0)
    {
        stopTimer(loadingTimerId);
        startTimer(loadingTimerId, delayMs);
        return;
    }
    showOverlayNow();
}

void CQRVGUI::showOverlayNow()
{
    if (!audioProcessor.isLoadingInstrument())
        return;
    loadingComponent->showOver(*this);
}

void CQRVGUI::hideLoadingOverlay()
{
    loadingComponent->setVisible(false);
    stopTimer(loadingTimerId);
}

void CQRVGUI::instrumentFailedToLoad(const juce::String& path)
{
    // With an instrument loaded its player stays; with none, the panel says why nothing is there.
    if (audioProcessor.getLoadedPath().isEmpty())
        showPanel("Unable to load this instrument: " + path);
}

bool CQRVGUI::isLoadingOverlayShowing() const
{
    return loadingComponent->isVisible() && loadingComponent->getParentComponent() == this;
}

void CQRVGUI::postLoadingProgress(float fraction)
{
    loadingComponent->progress = fraction;
}

void CQRVGUI::selectGroup(int index)
{
    if (!canReadInstrument())
        return;
    auto& instrument = audioProcessor.getInstrument();
    auto* group = instrument.getGroup(index);
    if (index < 0 || index >= instrument.getNumGroups() || group == nullptr)
        return;
    instrument.deactivateAllGroups();
    instrument.activateGroup(group);
    instrument.selectGroup(index);
}
