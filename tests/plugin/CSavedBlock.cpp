/*
 * Splits the plug-in's own data of a state file at its first zero byte into the instrument path
 * and the records after it. It also writes a copy of a state file with another path put in front
 * of the same records.
 */
#include "CSavedBlock.h"

#include "CComponentState.h"

#include <cstring>
#include <gtest/gtest.h>

CSavedBlock CSavedBlock::read(const juce::File& stateFile)
{
    CSavedBlock saved;
    const auto component = CComponentState::read(stateFile);
    EXPECT_TRUE(component.has_value()) << stateFile.getFullPathName();
    if (!component)
        return saved;
    saved.whole = component->pluginData;
    // The path in UTF-8 and its zero byte, then the records.
    const auto* bytes = static_cast<const char*>(saved.whole.getData());
    // strnlen stops at the block's end because a zero byte may be absent. A length equal to the
    // size means no zero byte was found.
    const auto length = strnlen(bytes, saved.whole.getSize());
    EXPECT_LT(length, saved.whole.getSize());
    if (length >= saved.whole.getSize())
        return saved;
    saved.path = juce::String::fromUTF8(bytes, (int)length);
    saved.rest.append(bytes + length + 1, saved.whole.getSize() - length - 1);
    return saved;
}

void CWriteStateWithPath(const juce::File& stateFile, const juce::String& path, const juce::File& destination)
{
    auto component = CComponentState::read(stateFile);
    ASSERT_TRUE(component.has_value());
    const auto saved = CSavedBlock::read(stateFile);
    component->pluginData.reset();
    // The +1 keeps the path's zero byte, which read() splits on.
    component->pluginData.append(path.toRawUTF8(), path.getNumBytesAsUTF8() + 1);
    component->pluginData.append(saved.rest.getData(), saved.rest.getSize());
    ASSERT_TRUE(CComponentState::write(stateFile, component->compose(), destination));
}
