/*
 * Splits a component state into the plug-in's block and the framework's private data by reading
 * backward from the trailing tag, and joins the two parts again. The size field is read and
 * written as a little-endian 8-byte value. Splitting checks that the tag and size fit before
 * slicing. Joining can write any size field, so tests can build damaged envelopes.
 */
#include "StateEnvelope.h"

#include <cstring>

namespace
{
constexpr std::size_t tagBytes = 15; // written without a terminator
constexpr std::size_t sizeBytes = 8;

std::uint64_t readUint64(const FileBytes& bytes, std::size_t at)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeBytes; ++i)
        value |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
    return value;
}

void appendUint64(FileBytes& bytes, std::uint64_t value)
{
    for (std::size_t i = 0; i < sizeBytes; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
} // namespace

bool splitStateEnvelope(const FileBytes& component, StateEnvelope& envelope)
{
    // The minimum of 31 bytes covers the tag, the size field and the zero word, so an empty block
    // with empty private data still splits.
    if (component.size() < tagBytes + 2 * sizeBytes ||
        std::memcmp(component.data() + component.size() - tagBytes, privateDataTag, tagBytes) != 0)
        return false;
    const std::size_t sizeAt = component.size() - tagBytes - sizeBytes;
    const std::uint64_t privateBytes = readUint64(component, sizeAt);
    // The length check keeps sizeAt at 8 or more, so this subtraction cannot wrap. For example, a
    // 31-byte state gives sizeAt 8, which allows only 0 private bytes.
    if (privateBytes > sizeAt - sizeBytes)
        return false;
    const std::size_t privateAt = sizeAt - static_cast<std::size_t>(privateBytes);
    // The block stops 8 bytes before the private data, which skips the zero word without reading
    // its value.
    envelope.block.assign(component.begin(),
                          component.begin() + static_cast<std::ptrdiff_t>(privateAt - sizeBytes));
    envelope.privateData.assign(component.begin() + static_cast<std::ptrdiff_t>(privateAt),
                                component.begin() + static_cast<std::ptrdiff_t>(sizeAt));
    return true;
}

FileBytes joinStateEnvelope(const StateEnvelope& envelope)
{
    return joinStateEnvelope(envelope, envelope.privateData.size());
}

FileBytes joinStateEnvelope(const StateEnvelope& envelope, std::uint64_t sizeField)
{
    FileBytes bytes = envelope.block;
    appendUint64(bytes, 0);
    bytes.insert(bytes.end(), envelope.privateData.begin(), envelope.privateData.end());
    appendUint64(bytes, sizeField);
    bytes.insert(bytes.end(), privateDataTag, privateDataTag + tagBytes);
    return bytes;
}

std::size_t stateEnvelopeSizeOffset(const FileBytes& component)
{
    return component.size() - tagBytes - sizeBytes;
}
