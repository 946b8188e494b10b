// frame:without-run-loop: the plug-in's editor in a frame of the render host's own that offers
// no Linux run loop. VST3 asks Linux hosts for one, but not every host gives it, and a plug-in's
// messages must run without it too. The framework's hosting always offers one: the window it
// makes for a view is the view's frame and answers for the run loop itself, and it keeps the view
// and the edit controller that makes views to itself. So the render host makes an edit controller
// of its own from the bundle's factory, connects it to the hosted component as a host connects
// its controller, and shows that controller's view in a frame that answers for nothing else.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

// The editor, not yet shown (it attaches its view once it is on the desktop), or nullptr with an
// error text in `error`. It must go before the instance does.
std::unique_ptr<juce::AudioProcessorEditor> CMakeEditorWithoutRunLoop(juce::AudioPluginInstance& instance,
                                                                      juce::String& error);
