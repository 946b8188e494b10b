// Closes an editor as a host's plug-in wrapper does: the processor hears of it first, so that a
// thread asking the processor for its editor meanwhile finds none rather than one being destroyed.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

inline void deleteEditorAsHostsDo(juce::AudioProcessorEditor* editor)
{
    if (editor == nullptr)
        return;
    editor->processor.editorBeingDeleted(editor);
    delete editor;
}

template <typename Editor> void deleteEditorAsHostsDo(std::unique_ptr<Editor>& editor)
{
    deleteEditorAsHostsDo(editor.release());
}
