/*
 * Converts between the hosting's state block and its two parts. Reading parses the binary XML,
 * decodes the component child from base 64 and keeps the controller child's text as stored.
 * Writing builds the same shape and leaves out the controller child when its text is empty.
 * CSoakComponent finds the VST3 component through the instance's extensions and runs its getState
 * and setState with a new memory stream on every call.
 */
#include "CSoakHostState.h"

// The SDK's interfaces and its memory stream, which the framework's hosting compiles in.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace
{
// Reading and writing share these tags, so a block written here reads back here.
constexpr const char* hostStateTag = "VST3PluginState";
constexpr const char* componentTag = "IComponent";
constexpr const char* controllerTag = "IEditController";

// A stream made with one reference, released when the soak is done with it: the plug-in may
// take and give back references of its own meanwhile.
struct ReleaseStream
{
    // Drops the reference the stream was created with.
    void operator()(Steinberg::MemoryStream* stream) const { stream->release(); }
};
using CountedStream = std::unique_ptr<Steinberg::MemoryStream, ReleaseStream>;

Steinberg::Vst::IComponent* asComponent(void* component)
{
    return static_cast<Steinberg::Vst::IComponent*>(component);
}
} // namespace

bool CSoakReadHostState(const juce::MemoryBlock& block, CSoakHostState& state)
{
    // Null when the block is not in the framework's binary XML format.
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    if (xml == nullptr || !xml->hasTagName(hostStateTag))
        return false;
    const auto* component = xml->getChildByName(componentTag);
    juce::MemoryBlock bytes;
    // On a missing child or bad base 64, `state` is left untouched and false is returned.
    if (component == nullptr || !bytes.fromBase64Encoding(component->getAllSubText()))
        return false;
    const auto* data = static_cast<const std::uint8_t*>(bytes.getData());
    state.component.assign(data, data + bytes.getSize());
    const auto* controller = xml->getChildByName(controllerTag);
    // An absent controller child becomes an empty string, which the writer leaves out again, so
    // the absence survives a round trip.
    state.controller = controller != nullptr ? controller->getAllSubText() : juce::String();
    return true;
}

juce::MemoryBlock CSoakWriteHostState(const CSoakHostState& state)
{
    juce::XmlElement xml(hostStateTag);
    const juce::MemoryBlock component(state.component.data(), state.component.size());
    xml.createNewChildElement(componentTag)->addTextElement(component.toBase64Encoding());
    if (state.controller.isNotEmpty())
        xml.createNewChildElement(controllerTag)->addTextElement(state.controller);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

CSoakComponent::CSoakComponent(juce::AudioPluginInstance& instance)
{
    struct Finder : juce::ExtensionsVisitor
    {
        // Called only for a VST3 instance; for other formats `found` stays null, and getState and
        // setState then return false.
        void visitVST3Client(const VST3Client& client) override { found = client.getIComponentPtr(); }
        void* found = nullptr;
    } finder;
    instance.getExtensions(finder);
    component = finder.found;
}

bool CSoakComponent::getState(CSoakBytes& state)
{
    if (component == nullptr)
        return false;
    const CountedStream stream(new Steinberg::MemoryStream());
    // CountedStream releases the stream on both the failure and the success path.
    if (asComponent(component)->getState(stream.get()) != Steinberg::kResultOk)
        return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(stream->getData());
    // The bytes are copied out before the stream is released at the end of the scope.
    state.assign(data, data + stream->getSize());
    return true;
}

bool CSoakComponent::setState(const CSoakBytes& state)
{
    if (component == nullptr)
        return false;
    // The stream holds its own copy: the plug-in may read it in any order it likes.
    const CountedStream stream(new Steinberg::MemoryStream());
    Steinberg::int32 written = 0;
    // An empty state leaves the stream empty, and setState is still called with that zero-length
    // stream.
    if (!state.empty())
        stream->write(const_cast<std::uint8_t*>(state.data()), static_cast<Steinberg::int32>(state.size()),
                      &written);
    Steinberg::int64 position = 0;
    // Writing left the stream's position at the end; without this seek the plug-in would start
    // reading there.
    stream->seek(0, Steinberg::IBStream::kIBSeekSet, &position);
    return asComponent(component)->setState(stream.get()) == Steinberg::kResultOk;
}
