// Reading and writing the plug-in state block, apart from the processor so that malformed blocks
// can be tested and fuzzed alone. Layout: the path as UTF-8 and a zero byte, then the rest: the
// 592-byte instrument record, the group count G, the selected group, and G 580-byte group records.
#pragma once

#include "MGroupParams.h"
#include "MInstrumentParams.h"

#include <juce_core/juce_core.h>
#include <vector>

constexpr int CQRVMaxStatePathBytes = 4095;
// The instrument record, the group count and the selected group.
constexpr size_t CQRVStateHeaderBytes = sizeof(MInstrumentParams) + 2 * sizeof(int32_t);

// Appends the path (cut at a character boundary to 4095 bytes) and its zero byte.
void CQRVAppendStatePath(juce::MemoryBlock& destination, const juce::String& path);

// Splits a block into its path and the rest. False, and nothing to do, when the block is empty,
// has no zero byte, names no path, names a path that is not well-formed UTF-8, or names a
// path that is relative on Linux and on Windows alike ("C:\Lib\x.wud" is absolute everywhere).
bool CQRVSplitState(const void* data, int sizeInBytes, juce::String& path, juce::MemoryBlock& rest);

struct CQRVSavedState
{
    MInstrumentParams params;
    bool hasGroups = false; // the group count and records fit in the block
    int32_t selectedGroup = -1;
    std::vector<MGroupParams> groups;
};

// Reads the rest of a block. False when it is shorter than the instrument record, the group count
// and the selected group. Group records are read only when the whole count of them is present.
bool CQRVReadSavedState(const juce::MemoryBlock& rest, CQRVSavedState& saved);

// Copies the restorable fields of a saved instrument record over the loaded one: the playback,
// modulation, filter and effect settings. Engine settings, the colour, the clip switch and the
// reserved bytes stay as loaded, and so does any field whose saved value is out of range or not
// finite.
void CQRVLaySavedSettings(const MInstrumentParams& saved, MInstrumentParams& loaded);

// Overwrites a loaded group record with a saved one, keeping the loaded value of any field whose
// saved value is out of range or not finite.
void CQRVLaySavedGroup(const MGroupParams& saved, MGroupParams& loaded);
