// Notes from the on-screen keyboard and note buttons into the engine, and incoming MIDI mirrored
// on the player's keyboard, note buttons and knobs.
#include "CPlayerGUI.h"
#include "CQRV.h"
#include "CQRVGUI.h"

void CQRVGUI::connectKeyboard() {}

void CQRVGUI::disconnectKeyboard() {}

void CQRVGUI::handleNoteOn(juce::MidiKeyboardState*, int, int, float) {}

void CQRVGUI::handleNoteOff(juce::MidiKeyboardState*, int, int, float) {}

void CQRVGUI::buttonStateChanged(juce::Button*) {}

void CQRVGUI::handleMessage(const juce::Message&) {}

void CQRVGUI::drainMidiMirror() {}
