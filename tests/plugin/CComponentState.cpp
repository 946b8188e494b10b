/*
 * Reads and rewrites the component part of a host's saved plug-in state for tests. The state file
 * holds JUCE binary XML whose IComponent child carries base64 text, and that text decodes to an
 * envelope split into the plug-in's block and its private data. read fills both blocks, and
 * compose joins them back with a chosen size field. write puts new base64 into the IComponent
 * child of the original file's XML and saves the whole XML to another file, keeping every other
 * element as read.
 */
#include "CComponentState.h"

#include "StateEnvelope.h"

namespace
{
constexpr auto componentTag = "IComponent";

std::unique_ptr<juce::XmlElement> readHostState(const juce::File& stateFile)
{
    juce::MemoryBlock bytes;
    if (!stateFile.loadFileAsData(bytes))
        return nullptr;
    // getXmlFromBinary gives nullptr for bytes that are not JUCE binary XML, which read and write
    // turn into nullopt and false.
    return juce::AudioProcessor::getXmlFromBinary(bytes.getData(), static_cast<int>(bytes.getSize()));
}

FileBytes bytesOf(const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*>(block.getData());
    return FileBytes(data, data + block.getSize());
}

juce::MemoryBlock blockOf(const FileBytes& bytes)
{
    return juce::MemoryBlock(bytes.data(), bytes.size());
}
} // namespace

std::optional<CComponentState> CComponentState::read(const juce::File& stateFile)
{
    const auto xml = readHostState(stateFile);
    if (xml == nullptr || xml->getChildByName(componentTag) == nullptr)
        return std::nullopt;
    juce::MemoryBlock block;
    // Text that is not valid base64 makes the whole read fail.
    if (!block.fromBase64Encoding(xml->getChildByName(componentTag)->getAllSubText()))
        return std::nullopt;

    StateEnvelope envelope;
    // An envelope that does not split leaves the state unread.
    if (!splitStateEnvelope(bytesOf(block), envelope))
        return std::nullopt;
    CComponentState state;
    state.pluginData = blockOf(envelope.block);
    state.privateData = blockOf(envelope.privateData);
    return state;
}

juce::MemoryBlock CComponentState::compose() const
{
    // Uses the true private-data size; the other overload lets a test store any value in that
    // field.
    return compose(privateData.getSize());
}

juce::MemoryBlock CComponentState::compose(juce::uint64 sizeField) const
{
    return blockOf(joinStateEnvelope({bytesOf(pluginData), bytesOf(privateData)}, sizeField));
}

bool CComponentState::write(const juce::File& stateFile, const juce::MemoryBlock& component,
                            const juce::File& destination)
{
    auto xml = readHostState(stateFile);
    if (xml == nullptr || xml->getChildByName(componentTag) == nullptr)
        return false;
    auto* child = xml->getChildByName(componentTag);
    // Old text elements are removed first, so the new base64 replaces the old instead of being
    // appended to it.
    child->deleteAllTextElements();
    child->addTextElement(component.toBase64Encoding());
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary(*xml, bytes);
    // Returns false when the destination file cannot be written.
    return destination.replaceWithData(bytes.getData(), bytes.getSize());
}
