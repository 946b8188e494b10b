// The plug-in state as the soak handles it, byte by byte and without the framework: the
// framework's VST3 envelope around the plug-in's own block, the block's path and records, and
// the makers of damaged and foreign states that a hostile host hands over. Plain C++, so that the
// makers can be tested alone.
#pragma once

#include "StateEnvelope.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using CSoakBytes = FileBytes;

// The plug-in's own block: the instrument path as UTF-8 up to the first zero byte, then the rest
// (the instrument record, the group count, the selected group and the group records).
struct CSoakBlock
{
    std::string path;
    CSoakBytes rest;
};

// False when the block has no zero byte.
bool CSoakSplitBlock(const CSoakBytes& block, CSoakBlock& split);
CSoakBytes CSoakJoinBlock(const CSoakBlock& block);

// The path a component state names, or empty when it names none or cannot be read.
std::string CSoakStatePath(const CSoakBytes& component);
// The same state naming another path; the records and the envelope stay. Empty when the state
// cannot be read.
CSoakBytes CSoakRetarget(const CSoakBytes& component, const std::string& path);

// Ways a host damages a valid component state.
enum class CSoakDamage
{
    truncated,         // cut anywhere, envelope and all
    blockTruncated,    // the plug-in's block cut, the envelope around it intact
    bitFlipped,        // a few bits flipped anywhere
    recordsScrambled,  // fields of the records set to NaN, infinities and extreme integers
    envelopeSizeHuge,  // the private data's size set to 1 GiB
    envelopeSizeMinus, // ... to -1
    envelopeSizePast,  // ... to the state's length + 1
    pathNotUtf8,       // an absolute path that is not valid UTF-8
    pathRelative,      // a relative path
    pathMissing,       // an absolute path to no file
};
inline constexpr int soakDamageKinds = 10;
const char* CSoakDamageName(CSoakDamage damage);

// `missingFolder` is an existing folder in which the made-up file names do not exist.
CSoakBytes CSoakDamageState(const CSoakBytes& component, CSoakDamage damage, const std::string& missingFolder,
                            std::mt19937_64& random);

// States that were never this plug-in's; none names an absolute path.
enum class CSoakForeign
{
    randomBytes,     // noise of any length, the empty block included
    otherPlugin,     // another framework plug-in's state: its XML in the framework's binary form
    randomEnveloped, // noise inside a well-formed framework envelope, naming no absolute path
};
inline constexpr int soakForeignKinds = 3;
const char* CSoakForeignName(CSoakForeign foreign);

// `privateData` is the framework's private data of a real state, worn by the enveloped kinds.
CSoakBytes CSoakForeignState(CSoakForeign foreign, const CSoakBytes& privateData, std::mt19937_64& random);
