// What the hosted plug-in tells its host that a host takes for a change of the project, heard
// over a whole run: a mark that its state changed outside the parameters (VST3's
// IComponentHandler2::setDirty, which the framework's hosting hands its listeners as a change of
// state outside the parameters) and its own edits of parameters (beginEdit, performEdit, endEdit,
// which the hosting hands on as a gesture around a value). A host asks "save changes?" after
// either, so a plug-in that makes them on merely being opened troubles its user.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class CChangeNotices : private juce::AudioProcessorListener
{
public:
    // Listens from here on: made as soon as the instance is, before the host asks anything of it or
    // runs the message loop (where the plug-in hands its notices over), it hears every notice that
    // follows the plug-in's creation, the end of its first load included.
    explicit CChangeNotices(juce::AudioPluginInstance& heard);
    ~CChangeNotices() override;

    int stateMarks() const { return marks.load(); }
    // Values the plug-in set within gestures of its own; the program parameter's among them apart.
    int parameterEdits() const { return edits.load(); }
    int programEdits() const { return programs.load(); }

    // The figures, a line each.
    void print() const;

private:
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override;
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override;

    juce::AudioPluginInstance& instance;
    // The framework's VST3 client names the program parameter it adds so; -1 when there is none.
    int programIndex = -1;
    // Parameters within a gesture of the plug-in's: the host's own values and the hosting's
    // refreshes of its copies come with none.
    std::vector<std::atomic<bool>> inGesture;
    std::atomic<int> marks{0};
    std::atomic<int> edits{0};
    std::atomic<int> programs{0};
};
