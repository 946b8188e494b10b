// What buttons, label clicks, menus and choosers of the player do.
#include "CQRV.h"
#include "CQRVGUI.h"

void CQRVGUI::buttonClicked(juce::Button*) {}

void CQRVGUI::mouseDown(const juce::MouseEvent&) {}

void CQRVGUI::mouseDoubleClick(const juce::MouseEvent&) {}

void CQRVGUI::chooseInstrumentFolder() {}
