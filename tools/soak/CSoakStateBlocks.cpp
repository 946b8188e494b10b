/*
 * Opens, changes and rebuilds the plug-in's component state as plain bytes. splitStateEnvelope
 * opens the envelope, CSoakSplitBlock cuts its block at the first zero byte into path and records,
 * and after a change CSoakJoinBlock and joinStateEnvelope put it back together. Every random
 * choice comes from the caller's generator, so one seed repeats the same states. When a state
 * cannot be opened, some damage kinds fall back to raw-byte damage, some return the input as it
 * was, and the path kinds yield an empty state.
 */
#include "CSoakStateBlocks.h"

#include "MInstrumentParams.h"

#include <algorithm>
#include <array>
#include <limits>

namespace
{
constexpr std::uint64_t oneGiB = 1ull << 30;
// The framework's binary XML: a little-endian magic "VC2!", the text's size and the text.
constexpr std::uint32_t xmlMagic = 0x21324356;
// The plug-in's block: the instrument record comes first in the rest, then two int32 fields.
constexpr std::size_t instrumentRecordBytes = sizeof(MInstrumentParams);
constexpr std::size_t fieldBytes = 4;

// Writes the lowest byte first, whatever the machine's byte order.
void appendUint32(CSoakBytes& bytes, std::uint32_t value)
{
    for (std::size_t i = 0; i < fieldBytes; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A limit of 0 yields 0 instead of a modulo by zero, so callers with empty data still get an
// index.
std::size_t below(std::mt19937_64& random, std::size_t limit)
{
    return limit == 0 ? 0 : static_cast<std::size_t>(random() % limit);
}

// Each byte is the low eight bits of one draw.
CSoakBytes noise(std::mt19937_64& random, std::size_t length)
{
    CSoakBytes bytes(length);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Sequences no UTF-8 decoder may accept: a lone continuation byte, bytes that never occur, a
// lead byte without its continuation, an overlong form and a surrogate; half the time the text
// also ends inside a sequence, so that a decoder that trusts the lead byte reads past the end.
std::string invalidUtf8(std::mt19937_64& random)
{
    static const std::array<const char*, 6> pieces = {"\x80",     "\xFF\xFE", "\xC3(",
                                                      "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80"};
    static const std::array<const char*, 8> cutEnds = {"\xC3", "\xE2",     "\xE2\x82",     "\xF0\x9F\x98",
                                                       "\xFF", "\xFE\xFF", "\xF8\x88\x80", "\xFC"};
    std::string text = "Broken ";
    // One to three pieces, each followed by one lowercase letter, before the text either ends
    // inside a sequence or ends in ".wud".
    const std::size_t count = 1 + below(random, 3);
    for (std::size_t i = 0; i < count; ++i)
        text +=
            std::string(pieces[below(random, pieces.size())]) + static_cast<char>('a' + below(random, 26));
    if (below(random, 2) == 0)
        return text + cutEnds[below(random, cutEnds.size())];
    return text + ".wud";
}

void scrambleRecords(CSoakBytes& rest, std::mt19937_64& random)
{
    // With fewer than four bytes there is no whole field to overwrite, and fields would be 0
    // below.
    if (rest.size() < fieldBytes)
        return;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const std::array<std::uint32_t, 8> values = {std::bit_cast<std::uint32_t>(nan),
                                                 std::bit_cast<std::uint32_t>(infinity),
                                                 std::bit_cast<std::uint32_t>(-infinity),
                                                 std::bit_cast<std::uint32_t>(1e30f),
                                                 0x7fffffffu,
                                                 0x80000000u,
                                                 0xffffffffu,
                                                 1000000u};
    // Fields are whole four-byte words, so a trailing partial word is never touched. One to twelve
    // overwrites are made, and the same field may be hit more than once.
    const std::size_t fields = rest.size() / fieldBytes;
    const std::size_t count = 1 + below(random, 12);
    for (std::size_t i = 0; i < count; ++i)
    {
        // Now and then the group count or the selected group, which say how much follows.
        std::size_t field = below(random, fields);
        // instrumentRecordBytes / fieldBytes indexes the first word after the instrument record,
        // and adding 0 or 1 picks one of the two int32 fields. min keeps the index inside rest
        // when rest ends sooner.
        if (below(random, 4) == 0)
            field = std::min(fields - 1, instrumentRecordBytes / fieldBytes + below(random, 2));
        const std::uint32_t value = values[below(random, values.size())];
        // Stored lowest byte first, like appendUint32.
        for (std::size_t b = 0; b < fieldBytes; ++b)
            rest[field * fieldBytes + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
}
} // namespace

bool CSoakSplitBlock(const CSoakBytes& block, CSoakBlock& split)
{
    // Only the first zero byte splits the block; any later zero stays in rest.
    const auto end = std::find(block.begin(), block.end(), std::uint8_t{0});
    if (end == block.end())
        return false;
    // Either part may be empty: a block that starts with its zero has an empty path, and one that
    // ends there has an empty rest.
    split.path.assign(block.begin(), end);
    split.rest.assign(end + 1, block.end());
    return true;
}

CSoakBytes CSoakJoinBlock(const CSoakBlock& block)
{
    // This is the inverse of CSoakSplitBlock only while the path holds no zero byte; otherwise the
    // next split would cut earlier.
    CSoakBytes bytes(block.path.begin(), block.path.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), block.rest.begin(), block.rest.end());
    return bytes;
}

std::string CSoakStatePath(const CSoakBytes& component)
{
    StateEnvelope envelope;
    CSoakBlock block;
    // An unreadable state and a state with an empty path both return empty, so callers cannot tell
    // them apart.
    if (!splitStateEnvelope(component, envelope) || !CSoakSplitBlock(envelope.block, block))
        return {};
    return block.path;
}

CSoakBytes CSoakRetarget(const CSoakBytes& component, const std::string& path)
{
    StateEnvelope envelope;
    CSoakBlock block;
    // Both layers are parsed first so that only the path changes; the records and the private data
    // pass through as they were.
    if (!splitStateEnvelope(component, envelope) || !CSoakSplitBlock(envelope.block, block))
        return {};
    block.path = path;
    envelope.block = CSoakJoinBlock(block);
    return joinStateEnvelope(envelope);
}

const char* CSoakDamageName(CSoakDamage damage)
{
    switch (damage)
    {
    case CSoakDamage::truncated:
        return "truncated";
    case CSoakDamage::blockTruncated:
        return "block truncated inside its envelope";
    case CSoakDamage::bitFlipped:
        return "bit-flipped";
    case CSoakDamage::recordsScrambled:
        return "records scrambled";
    case CSoakDamage::envelopeSizeHuge:
        return "envelope size 1 GiB";
    case CSoakDamage::envelopeSizeMinus:
        return "envelope size -1";
    case CSoakDamage::envelopeSizePast:
        return "envelope size past the block";
    case CSoakDamage::pathNotUtf8:
        return "path not UTF-8";
    case CSoakDamage::pathRelative:
        return "relative path";
    case CSoakDamage::pathMissing:
        return "missing path";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "?";
}

CSoakBytes CSoakDamageState(const CSoakBytes& component, CSoakDamage damage, const std::string& missingFolder,
                            std::mt19937_64& random)
{
    StateEnvelope envelope;
    CSoakBlock block;
    // Both layers are split once up front, so each case can choose between working on the
    // structure and falling back to raw bytes.
    const bool readable = splitStateEnvelope(component, envelope) && CSoakSplitBlock(envelope.block, block);
    CSoakBytes bytes = component;
    switch (damage)
    {
    case CSoakDamage::truncated:
        // Keeps 0 to size-1 bytes, so a non-empty state always loses at least one byte; an empty
        // state stays empty.
        bytes.resize(below(random, bytes.size()));
        break;
    case CSoakDamage::blockTruncated:
        if (readable)
        {
            // Only the inner block is shortened; joinStateEnvelope then rebuilds the envelope
            // around it instead of the envelope itself being cut.
            envelope.block.resize(below(random, envelope.block.size()));
            bytes = joinStateEnvelope(envelope);
        }
        else
            bytes.resize(below(random, bytes.size()));
        break;
    case CSoakDamage::bitFlipped:
    {
        // One to eight flips of one bit each, at random bytes; two flips of the same bit cancel
        // out.
        const std::size_t flips = 1 + below(random, 8);
        for (std::size_t i = 0; i < flips && !bytes.empty(); ++i)
            bytes[below(random, bytes.size())] ^= static_cast<std::uint8_t>(1u << below(random, 8));
        break;
    }
    case CSoakDamage::recordsScrambled:
        if (readable)
        {
            // Scrambles the parsed copy of rest and rebuilds both layers; the path keeps its
            // value.
            scrambleRecords(block.rest, random);
            envelope.block = CSoakJoinBlock(block);
            bytes = joinStateEnvelope(envelope);
        }
        break;
    case CSoakDamage::envelopeSizeHuge:
    case CSoakDamage::envelopeSizeMinus:
    case CSoakDamage::envelopeSizePast:
        if (readable)
        {
            // The size passed to joinStateEnvelope replaces the real one. For envelopeSizePast, a
            // 300-byte state gets 301; for envelopeSizeMinus, all bits are set.
            const std::uint64_t size = damage == CSoakDamage::envelopeSizeHuge    ? oneGiB
                                       : damage == CSoakDamage::envelopeSizeMinus ? ~0ull
                                                                                  : bytes.size() + 1;
            bytes = joinStateEnvelope(envelope, size);
        }
        break;
    case CSoakDamage::pathNotUtf8:
        // The broken name sits inside the existing folder, so only its encoding is wrong. An
        // unreadable input gives an empty result here.
        bytes = CSoakRetarget(component, missingFolder + "/" + invalidUtf8(random));
        break;
    case CSoakDamage::pathRelative:
    {
        static const std::array<const char*, 3> paths = {"Library/Sine Memory.wud", "../Demo.wud", "x.wud"};
        bytes = CSoakRetarget(component, paths[below(random, paths.size())]);
        break;
    }
    case CSoakDamage::pathMissing:
        // Produces names like "Gone 4711.wud", with the number below 100000.
        bytes =
            CSoakRetarget(component, missingFolder + "/Gone " + std::to_string(random() % 100000) + ".wud");
        break;
    }
    return bytes;
}

const char* CSoakForeignName(CSoakForeign foreign)
{
    switch (foreign)
    {
    case CSoakForeign::randomBytes:
        return "random bytes";
    case CSoakForeign::otherPlugin:
        return "another plug-in's state";
    case CSoakForeign::randomEnveloped:
        return "random bytes in a framework envelope";
    }
    return "?";
}

CSoakBytes CSoakForeignState(CSoakForeign foreign, const CSoakBytes& privateData, std::mt19937_64& random)
{
    switch (foreign)
    {
    case CSoakForeign::randomBytes:
        // One time in four the length is 0 to 7 bytes, so empty and tiny blocks come up often;
        // otherwise it is up to 8191 bytes.
        return noise(random, below(random, 4) == 0 ? below(random, 8) : below(random, 8192));
    case CSoakForeign::otherPlugin:
    {
        // What a framework plug-in with a parameter tree saves: its tree as XML in binary form.
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMETERS>";
        const std::size_t parameters = 1 + below(random, 20);
        for (std::size_t i = 0; i < parameters; ++i)
            xml += "<PARAM id=\"param" + std::to_string(i) + "\" value=\"" +
                   std::to_string(static_cast<double>(random() % 1000) / 1000.0) + "\"/>";
        xml += "</PARAMETERS>";
        StateEnvelope envelope;
        appendUint32(envelope.block, xmlMagic);
        // The size counts the zero byte pushed after the text: 120 text bytes give 121.
        appendUint32(envelope.block, static_cast<std::uint32_t>(xml.size() + 1));
        envelope.block.insert(envelope.block.end(), xml.begin(), xml.end());
        envelope.block.push_back(0);
        // Carries a real state's private data, so only the block differs from such a state.
        envelope.privateData = privateData;
        return joinStateEnvelope(envelope);
    }
    case CSoakForeign::randomEnveloped:
    {
        StateEnvelope envelope;
        // Up to 4095 bytes, possibly empty.
        envelope.block = noise(random, below(random, 4096));
        // A leading '/' would make the noise a state that asks for a file: it names no absolute path.
        if (!envelope.block.empty() && envelope.block.front() == '/')
            envelope.block.front() = 0;
        envelope.privateData = privateData;
        return joinStateEnvelope(envelope);
    }
    }
    // Reached only for a value outside the enumerators.
    return {};
}
