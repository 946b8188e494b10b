/*
 * Turns plug-in state bytes into settings and back: a NUL-terminated UTF-8 path, then the raw
 * instrument record, a group count, the selected group and one raw record per group.
 * CQRVSplitState checks the path and hands back the bytes after it. CQRVReadSavedState copies the
 * records out of those bytes. The lay functions then merge saved fields into the freshly loaded
 * records, keeping the loaded value wherever a saved one is out of range or not finite.
 */
#include "CQRVStateBlock.h"

#include "WUDUtf8.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int32_t maxDelayDivision = 13;
constexpr int32_t maxVelocity = 127;

// Both bounds are inclusive. With low 0 and high 13, a saved 14 leaves the loaded value in place,
// while a saved 13 is taken.
void takeChoice(int32_t saved, int32_t& loaded, int32_t low, int32_t high)
{
    if (saved >= low && saved <= high)
        loaded = saved;
}

void takeSwitch(int32_t saved, int32_t& loaded)
{
    takeChoice(saved, loaded, 0, 1);
}

// Accepts "/lib", "\\server\lib", "C:\Lib" and "c:/lib". "C:Lib" is refused because the third
// character must be a separator.
bool isAbsoluteOnAnySystem(const juce::String& path)
{
    if (path.startsWithChar('/') || path.startsWithChar('\\'))
        return true;
    const auto first = path[0];
    const bool driveLetter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    return driveLetter && path.length() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// NaN and infinities keep the loaded value. Any finite value is taken with no range check.
void takeFloat(float saved, float& loaded)
{
    if (std::isfinite(saved))
        loaded = saved;
}
} // namespace

void CQRVAppendStatePath(juce::MemoryBlock& destination, const juce::String& path)
{
    // The buffer is one byte longer than the limit and zeroed, so copyToUTF8 stops within it and
    // leaves a terminator. The terminator is appended as well, because the reader finds the end of
    // the path by the first zero byte.
    char text[CQRVMaxStatePathBytes + 1] = {};
    path.copyToUTF8(text, sizeof(text));
    destination.append(text, std::strlen(text) + 1);
}

bool CQRVSplitState(const void* data, int sizeInBytes, juce::String& path, juce::MemoryBlock& rest)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;
    const auto* bytes = static_cast<const char*>(data);
    // The first zero byte ends the path. Data with no zero byte, or an empty path, refuses the
    // whole state.
    const auto* end = static_cast<const char*>(std::memchr(bytes, 0, static_cast<size_t>(sizeInBytes)));
    if (end == nullptr || end == bytes ||
        !WUDIsWellFormedUtf8(reinterpret_cast<const unsigned char*>(bytes), static_cast<size_t>(end - bytes)))
        return false;
    path = juce::String::fromUTF8(bytes, static_cast<int>(end - bytes));
    // A state saved on another system names its path in that system's form ("C:\Lib\x.wud",
    // "\\server\lib\x.wud" or "/lib/x.wud"): such a path does not open here, and the restore
    // looks for its instrument by file name instead, keeping the settings.
    if (!juce::File::isAbsolutePath(path) && !isAbsoluteOnAnySystem(path))
        return false;
    // Everything after the terminator, which may be empty. The header check happens later, when
    // the rest is read.
    rest.replaceAll(end + 1, static_cast<size_t>(sizeInBytes - (end + 1 - bytes)));
    return true;
}

bool CQRVReadSavedState(const juce::MemoryBlock& rest, CQRVSavedState& saved)
{
    const auto size = static_cast<juce::int64>(rest.getSize());
    // Too short for the header means nothing is read. The header is the instrument record, then
    // the group count, then the selected index, each copied from its fixed offset.
    if (size < static_cast<juce::int64>(CQRVStateHeaderBytes))
        return false;
    const auto* bytes = static_cast<const char*>(rest.getData());
    std::memcpy(&saved.params, bytes, sizeof(MInstrumentParams));
    int32_t groupCount = 0;
    std::memcpy(&groupCount, bytes + sizeof(MInstrumentParams), sizeof(groupCount));
    std::memcpy(&saved.selectedGroup, bytes + sizeof(MInstrumentParams) + sizeof(int32_t), sizeof(int32_t));

    // Computed in 64 bits, so a huge count cannot overflow. For example, a count of 2147483647
    // times the record size exceeds any real size, and the groups are dropped.
    const auto needed = static_cast<juce::int64>(CQRVStateHeaderBytes) +
                        static_cast<juce::int64>(sizeof(MGroupParams)) * static_cast<juce::int64>(groupCount);
    // A negative or oversized count still returns true, so the instrument settings are laid even
    // when the group records are not.
    saved.hasGroups = groupCount >= 0 && needed <= size;
    if (!saved.hasGroups)
        return true;
    saved.groups.resize(static_cast<size_t>(groupCount));
    for (int32_t i = 0; i < groupCount; ++i)
        std::memcpy(&saved.groups[(size_t)i], bytes + CQRVStateHeaderBytes + sizeof(MGroupParams) * (size_t)i,
                    sizeof(MGroupParams));
    return true;
}

void CQRVLaySavedSettings(const MInstrumentParams& saved, MInstrumentParams& loaded)
{
    takeChoice(saved.interpolation, loaded.interpolation, WUDInterpolationLow, WUDInterpolationHigh);
    takeChoice(saved.velocityCurve, loaded.velocityCurve, WUDVelocityCurveNormal, WUDVelocityCurveStrong);
    takeChoice(saved.voiceMode, loaded.voiceMode, WUDVoiceModePoly, WUDVoiceModeLegato);
    takeFloat(saved.glideTime, loaded.glideTime);
    takeFloat(saved.gain, loaded.gain);
    takeFloat(saved.pan, loaded.pan);
    takeChoice(saved.lfoShape, loaded.lfoShape, WUDLfoShapeTriangle, WUDLfoShapeExponent);
    takeChoice(saved.lfoTarget, loaded.lfoTarget, WUDLfoTargetNone, WUDLfoTargetPan);
    takeChoice(saved.lfoDepthSource, loaded.lfoDepthSource, WUDLfoDepthSourceNone, WUDLfoDepthSourceVelocity);
    takeFloat(saved.lfoRate, loaded.lfoRate);
    takeFloat(saved.lfoDepth, loaded.lfoDepth);
    loaded.velocityRangeDb = saved.velocityRangeDb;
    loaded.velocityOffsetDb = saved.velocityOffsetDb;
    takeChoice(saved.filterType, loaded.filterType, WUDFilterTypeNone, WUDFilterTypeHighPass);
    takeFloat(saved.filterCutoff, loaded.filterCutoff);

    takeSwitch(saved.distortionEnable, loaded.distortionEnable);
    takeFloat(saved.distortionDrive, loaded.distortionDrive);
    takeFloat(saved.distortionGain, loaded.distortionGain);
    takeFloat(saved.distortionMix, loaded.distortionMix);
    // A fixed velocity is taken only if it is a MIDI value, 0 through 127.
    takeChoice(saved.fixedVelocity, loaded.fixedVelocity, 0, maxVelocity);
    takeSwitch(saved.cabinetEnable, loaded.cabinetEnable);
    takeChoice(saved.delaySyncRight, loaded.delaySyncRight, 0, maxDelayDivision);
    takeSwitch(saved.delayEnable, loaded.delayEnable);
    takeFloat(saved.delayTime, loaded.delayTime);
    takeChoice(saved.delaySyncLeft, loaded.delaySyncLeft, 0, maxDelayDivision);
    takeFloat(saved.delayFeedback, loaded.delayFeedback);
    takeFloat(saved.delayMix, loaded.delayMix);
    takeSwitch(saved.chorusEnable, loaded.chorusEnable);
    takeFloat(saved.chorusFrequency, loaded.chorusFrequency);
    takeFloat(saved.chorusMod, loaded.chorusMod);
    takeFloat(saved.chorusMix, loaded.chorusMix);
    takeSwitch(saved.reverbEnable, loaded.reverbEnable);
    takeFloat(saved.reverbSize, loaded.reverbSize);
    takeFloat(saved.reverbDamping, loaded.reverbDamping);
    takeFloat(saved.reverbWidth, loaded.reverbWidth);
    takeFloat(saved.reverbMix, loaded.reverbMix);
}

void CQRVLaySavedGroup(const MGroupParams& saved, MGroupParams& loaded)
{
    // Starts from the whole saved record, so every field not checked below comes over unchanged.
    // Only the checked fields fall back to the loaded ones.
    MGroupParams result = saved;
    auto keepChoice = [](int32_t& value, int32_t previous, int32_t low, int32_t high)
    {
        if (value < low || value > high)
            value = previous;
    };
    auto keepFloat = [](float& value, float previous)
    {
        if (!std::isfinite(value))
            value = previous;
    };
    keepChoice(result.trigger, loaded.trigger, WUDGroupTriggerAlways, WUDGroupTriggerManual);
    keepChoice(result.zoneSelection, loaded.zoneSelection, WUDZoneSelectionStack, WUDZoneSelectionUseTime);
    keepFloat(result.attack, loaded.attack);
    keepFloat(result.decay, loaded.decay);
    keepFloat(result.sustain, loaded.sustain);
    keepFloat(result.release, loaded.release);
    keepFloat(result.releaseDecay, loaded.releaseDecay);
    keepFloat(result.gain, loaded.gain);
    keepFloat(result.pan, loaded.pan);
    keepFloat(result.tune, loaded.tune);
    // Written back in one assignment once every check is done, so the checks above compare against
    // the loaded values as they were before the merge.
    loaded = result;
}
