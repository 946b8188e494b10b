// The plug-in's editor window: holds the instrument's player, listens to every widget of it,
// drives the meters from the processor's peaks and shows the loading overlay and the panel that
// asks for the library folder. Message thread only; the processor reaches it through
// CEditorHooks.
//
// The window's work is split by job: CQRVGUI.cpp the window, its timers and the overlay;
// CQRVGUIBinding.cpp widgets to engine and back; CQRVGUICommands.cpp buttons, label menus and
// choosers; CQRVGUINotes.cpp the keyboard, note buttons and mirrored MIDI.
#pragma once

#include "CControlBinding.h"
#include "CEditorHooks.h"
#include "RFaderDelegate.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <memory>

class CQRV;
class CPlayerGUI;
class CLoadingComponent;
class MGroup;
class RFader;

class CQRVGUI : public juce::AudioProcessorEditor,
                public juce::MidiKeyboardState::Listener,
                public juce::Slider::Listener,
                public juce::Button::Listener,
                public juce::ComboBox::Listener,
                public juce::AsyncUpdater,
                public RFaderDelegate,
                public juce::MessageListener,
                public juce::MultiTimer,
                public CEditorHooks
{
public:
    static constexpr int defaultWidth = 600;
    static constexpr int defaultHeight = 250;
    static constexpr int meterTimerId = 1;
    static constexpr int loadingTimerId = 2;
    // Work put off until no load or restore is pending: the first build of the player and
    // refreshes that arrived while the instrument was being rebuilt.
    static constexpr int settleTimerId = 3;
    static constexpr int meterIntervalMs = 50;
    static constexpr int settleIntervalMs = 50;

    explicit CQRVGUI(CQRV& processor);
    ~CQRVGUI() override;

    // juce::AudioProcessorEditor
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    // juce::MidiKeyboardState::Listener
    void handleNoteOn(juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber,
                      float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber,
                       float velocity) override;

    // juce::Slider::Listener
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider*) override {}

    // juce::Button::Listener
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button* button) override;

    // juce::ComboBox::Listener
    void comboBoxChanged(juce::ComboBox* comboBox) override;

    // juce::AsyncUpdater
    void handleAsyncUpdate() override;

    // RFaderDelegate
    void faderValueChanged(RFader* fader, bool notDragged) override;

    // juce::MessageListener
    void handleMessage(const juce::Message& message) override;

    // juce::MultiTimer
    void timerCallback(int timerId) override;

    // CEditorHooks
    void refreshControls() override;
    void postLoadingProgress(float fraction) override;
    void setLoadingColour(juce::Colour colour) override;
    void showLoadingOverlay(int delayMs) override;
    void hideLoadingOverlay() override;
    void applyInstrumentLayout() override;
    void instrumentFailedToLoad(const juce::String& path) override;

    // Sets every widget from the engine without notification.
    void updateControls();
    void updateMeters();
    // Makes the group at the index the only active and the selected group.
    void selectGroup(int index);

    // Binding (CQRVGUIBinding.cpp).
    void updateSliders();
    void updateComboBoxes();
    void updateButtons();
    void updateInstrumentLabels();
    void updateGroupLabels();

    // Hands a MIDI message to this editor's note buttons and knobs, later, on the message thread.
    void postNoteButtonMessage(const juce::MidiMessage& message);

    // Commands (CQRVGUICommands.cpp).
    void chooseInstrumentFolder();
    // The menus a layout button or label opens; what is picked counts only if that widget
    // still exists when the menu closes.
    void showInstrumentMenu(juce::Component& source);
    void showGroupMenu(juce::Component& source);

    CPlayerGUI* getPlayer() const { return playerGUI.get(); }
    CLoadingComponent* getLoadingComponent() const { return loadingComponent.get(); }
    juce::Component* getNoInstrumentsPanel() const { return noInstrumentsPanel.get(); }
    bool isLoadingOverlayShowing() const;

private:
    // The velocity of a note button's note, toggling or held.
    static constexpr int noteButtonVelocity = 100;

    // Commands (CQRVGUICommands.cpp).
    void runCommand(juce::Button& button, int command);
    void switchGroups(juce::Button& button, int command);
    void switchEffect(juce::Button& button, int command);
    void chooseInstrumentFile(const juce::String& title, const juce::File& start, juce::Component& source,
                              bool rememberFolder);
    // Whether a menu or chooser that closed may act: the widget that opened it still exists and
    // no load or restore is pending.
    bool mayResume(const juce::Component::SafePointer<juce::Component>& source) const;
    // False while a load or restore may be rebuilding the instrument: the editor then reads
    // nothing of it (groups, names, image, layout).
    bool canReadInstrument() const;
    // The panel in place of the player, saying why there is none.
    void showPanel(const juce::String& text);
    void buildNoInstrumentsPanel();
    void showOverlayNow();
    // The first build of the player, out of the constructor, which runs under the framework's
    // editor lock.
    void settle();
    // Keyboard listener on and off (CQRVGUINotes.cpp).
    void connectKeyboard();
    void disconnectKeyboard();
    // Mirrored MIDI from the processor (CQRVGUINotes.cpp); run by the meter timer.
    void drainMidiMirror();
    // Shows one MIDI message on the note buttons and knobs.
    void reflectMidi(const juce::MidiMessage& message);
    void playButtonNote(juce::Button& button, int note, bool on);

    CQRV& audioProcessor;
    CControlBinding binding{audioProcessor};
    std::unique_ptr<CPlayerGUI> playerGUI;
    std::unique_ptr<CLoadingComponent> loadingComponent;
    std::unique_ptr<juce::Component> noInstrumentsPanel;
    juce::Label* panelLabel = nullptr; // owned by the panel
    bool layoutWanted = false;
    bool refreshWanted = false;
    // Set while incoming MIDI lights the keyboard, whose listener then plays nothing.
    bool reflectingKeyboard = false;
    // The open file chooser, if any; closed with the editor.
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CQRVGUI)
};
