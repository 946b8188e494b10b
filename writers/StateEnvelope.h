// A component state as the framework's VST3 client writes it, taken apart and put together byte
// by byte: the plug-in's block, a zero int64, the framework's private data, the private data's
// size as a little-endian int64, and the tag "JUCEPrivateData". Plain C++, for the plug-in's
// tests and the soak, which damage and rebuild such states.
#pragma once

#include "WaveWriter.h"

#include <cstddef>
#include <cstdint>

// The tag the framework's VST3 client puts at the very end of a component state.
inline constexpr const char* privateDataTag = "JUCEPrivateData";

struct StateEnvelope
{
    FileBytes block;
    FileBytes privateData;
};

// False when the bytes do not end in the tag or the size does not fit.
bool splitStateEnvelope(const FileBytes& component, StateEnvelope& envelope);
// The state as the framework writes it, or with `sizeField` in place of the private data's true
// size.
FileBytes joinStateEnvelope(const StateEnvelope& envelope);
FileBytes joinStateEnvelope(const StateEnvelope& envelope, std::uint64_t sizeField);
// Where the private data's size field starts in an enveloped state (8 bytes before the tag).
std::size_t stateEnvelopeSizeOffset(const FileBytes& component);
