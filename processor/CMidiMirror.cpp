/*
 * Carries channel messages from the audio thread to the message thread through a lock-free FIFO of
 * three-byte slots. Push filters messages, then copies each one into a slot; pop rebuilds the
 * messages from the slots in order.
 */
#include "CMidiMirror.h"

bool CMidiMirror::isMirrored(const juce::MidiMessage& message)
{
    // Messages of more than three bytes, such as SysEx, are never mirrored.
    if (message.getRawDataSize() > 3 || message.getRawDataSize() < 1)
        return false;
    // The high nibble of the status byte picks the kind: note-off, note-on, controller or pitch
    // bend.
    switch (message.getRawData()[0] & 0xf0)
    {
    case 0x80:
    case 0x90:
    case 0xb0:
    case 0xe0:
        return true;
    default:
        return false;
    }
}

void CMidiMirror::push(const juce::MidiMessage& message)
{
    if (!isEnabled() || !isMirrored(message))
        return;
    const auto scope = fifo.write(1);
    // A full queue drops the message.
    if (scope.blockSize1 + scope.blockSize2 == 0)
        return;
    auto& slot = messages[(size_t)(scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    // Bytes past the message's length stay zero.
    slot = {0, 0, 0};
    const auto* raw = message.getRawData();
    for (int i = 0; i < message.getRawDataSize(); ++i)
        slot[(size_t)i] = raw[i];
}

int CMidiMirror::pop(juce::MidiMessage* into, int maximum)
{
    // Reads no more than are ready, so into needs room for maximum messages at most.
    const auto scope = fifo.read(juce::jmin(maximum, fifo.getNumReady()));
    int count = 0;
    auto take = [&](int start, int size)
    {
        for (int i = 0; i < size; ++i)
        {
            const auto& slot = messages[(size_t)(start + i)];
            into[count++] = juce::MidiMessage(slot[0], slot[1], slot[2]);
        }
    };
    take(scope.startIndex1, scope.blockSize1);
    take(scope.startIndex2, scope.blockSize2);
    return count;
}
