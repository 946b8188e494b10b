// Opening the web addresses that a layout names. A layout comes with an instrument file, so its
// text is untrusted: only plain http and https addresses are opened, and the desktop's opener is
// started with the address as its one argument, never through a shell (the framework's own
// launcher hands the text to /bin/sh, where "$(...)" would run).
#pragma once

#include <juce_core/juce_core.h>

// True for an http:// or https:// address (scheme in any case) with a host, at most
// maxWebAddressLength characters, made only of letters, digits and - . _ ~ : / ? # @ + , = %.
// Blanks, quotes, $, `, ;, |, &, <, >, backslashes and anything outside ASCII are refused.
bool CQRVIsSafeWebAddress(const juce::String& address);

// Starts "xdg-open" (found on the PATH) with the address when it is safe; the opener's output is
// discarded. False when the address is refused or the opener could not be started.
bool CQRVOpenWebAddress(const juce::String& address);

constexpr int maxWebAddressLength = 2048;
