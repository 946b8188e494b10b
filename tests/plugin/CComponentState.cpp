#include "CComponentState.h"

#include <cstring>

namespace
{
const char* const identifier = "JUCEPrivateData";
const size_t identifierBytes = std::strlen(identifier);
constexpr auto componentTag = "IComponent";

std::unique_ptr<juce::XmlElement> readHostState(const juce::File& stateFile)
{
    juce::MemoryBlock bytes;
    if (!stateFile.loadFileAsData(bytes))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary(bytes.getData(), static_cast<int>(bytes.getSize()));
}
} // namespace

std::optional<CComponentState> CComponentState::read(const juce::File& stateFile)
{
    const auto xml = readHostState(stateFile);
    if (xml == nullptr || xml->getChildByName(componentTag) == nullptr)
        return std::nullopt;
    juce::MemoryBlock block;
    if (!block.fromBase64Encoding(xml->getChildByName(componentTag)->getAllSubText()))
        return std::nullopt;

    const auto size = block.getSize();
    const auto* bytes = static_cast<const char*>(block.getData());
    const auto envelope = identifierBytes + 2 * sizeof(juce::uint64);
    if (size < envelope || std::memcmp(bytes + size - identifierBytes, identifier, identifierBytes) != 0)
        return std::nullopt;
    juce::uint64 privateSize = 0;
    std::memcpy(&privateSize, bytes + size - identifierBytes - sizeof(privateSize), sizeof(privateSize));
    privateSize = juce::ByteOrder::swapIfBigEndian(privateSize);
    if (privateSize > size - envelope)
        return std::nullopt;

    CComponentState state;
    const auto privateStart = size - identifierBytes - sizeof(juce::uint64) - privateSize;
    state.privateData.append(bytes + privateStart, privateSize);
    state.pluginData.append(bytes, privateStart - sizeof(juce::uint64));
    return state;
}

juce::MemoryBlock CComponentState::compose() const
{
    return compose(privateData.getSize());
}

juce::MemoryBlock CComponentState::compose(juce::uint64 sizeField) const
{
    juce::MemoryOutputStream out;
    out.write(pluginData.getData(), pluginData.getSize());
    out.writeInt64(0);
    out.write(privateData.getData(), privateData.getSize());
    out.writeInt64(static_cast<juce::int64>(sizeField));
    out << identifier;
    return out.getMemoryBlock();
}

bool CComponentState::write(const juce::File& stateFile, const juce::MemoryBlock& component,
                            const juce::File& destination)
{
    auto xml = readHostState(stateFile);
    if (xml == nullptr || xml->getChildByName(componentTag) == nullptr)
        return false;
    auto* child = xml->getChildByName(componentTag);
    child->deleteAllTextElements();
    child->addTextElement(component.toBase64Encoding());
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary(*xml, bytes);
    return destination.replaceWithData(bytes.getData(), bytes.getSize());
}
