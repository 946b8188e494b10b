#include "TestStateEnvelope.h"

#include <cstring>

namespace
{
constexpr std::size_t tagBytes = 15; // written without a terminator
constexpr std::size_t sizeBytes = 8;

std::uint64_t readUint64(const TestBytes& bytes, std::size_t at)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeBytes; ++i)
        value |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
    return value;
}

void appendUint64(TestBytes& bytes, std::uint64_t value)
{
    for (std::size_t i = 0; i < sizeBytes; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
} // namespace

bool TestSplitStateEnvelope(const TestBytes& component, TestStateEnvelope& envelope)
{
    if (component.size() < tagBytes + 2 * sizeBytes ||
        std::memcmp(component.data() + component.size() - tagBytes, testPrivateDataTag, tagBytes) != 0)
        return false;
    const std::size_t sizeAt = component.size() - tagBytes - sizeBytes;
    const std::uint64_t privateBytes = readUint64(component, sizeAt);
    if (privateBytes > sizeAt - sizeBytes)
        return false;
    const std::size_t privateAt = sizeAt - static_cast<std::size_t>(privateBytes);
    envelope.block.assign(component.begin(),
                          component.begin() + static_cast<std::ptrdiff_t>(privateAt - sizeBytes));
    envelope.privateData.assign(component.begin() + static_cast<std::ptrdiff_t>(privateAt),
                                component.begin() + static_cast<std::ptrdiff_t>(sizeAt));
    return true;
}

TestBytes TestJoinStateEnvelope(const TestStateEnvelope& envelope)
{
    return TestJoinStateEnvelope(envelope, envelope.privateData.size());
}

TestBytes TestJoinStateEnvelope(const TestStateEnvelope& envelope, std::uint64_t sizeField)
{
    TestBytes bytes = envelope.block;
    appendUint64(bytes, 0);
    bytes.insert(bytes.end(), envelope.privateData.begin(), envelope.privateData.end());
    appendUint64(bytes, sizeField);
    bytes.insert(bytes.end(), testPrivateDataTag, testPrivateDataTag + tagBytes);
    return bytes;
}

std::size_t TestStateEnvelopeSizeOffset(const TestBytes& component)
{
    return component.size() - tagBytes - sizeBytes;
}
