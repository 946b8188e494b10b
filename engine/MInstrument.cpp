#include "MInstrument.h"

#include "MDSVoice.h"
#include "MGroup.h"
#include "MVoice.h"
#include "MZone.h"
#include "WUDClock.h"
#include "WUDDefaultLayout.h"
#include "WUDDelegate.h"
#include "WUDFiles.h"
#include "WUDRoundedMath.h"
#include "WUDStreamingThread.h"
#include "WUDTables.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr int maxDataByte = 127;
constexpr std::uint8_t fullVelocity = 127;
// A gain target below this is silence.
constexpr float silentGain = 0.000001f;
// releaseAllVoices request bits.
constexpr unsigned releaseAllRequest = 1u;
constexpr unsigned fastReleaseAllRequest = 2u;
constexpr unsigned releaseSustainedRequest = 4u;
constexpr unsigned fastReleaseSustainedRequest = 8u;

// Value in range, else the default (settings from files are not trusted).
std::int32_t inRangeOr(std::int32_t value, std::int32_t low, std::int32_t high, std::int32_t fallback)
{
    return value >= low && value <= high ? value : fallback;
}

// A state save may read the pair meanwhile.
void holdEngineValue(std::int32_t& inForce, std::int32_t& requested, std::int32_t value)
{
    WUDStoreField(inForce, value);
    WUDStoreField(requested, value);
}

// Pan law of the engine: the side the pan moves toward keeps full gain.
void panGains(float pan, float& left, float& right)
{
    if (pan <= 0.0f)
    {
        left = 1.0f;
        right = std::fabs(pan + 1.0f);
    }
    else
    {
        right = 1.0f;
        left = std::fabs(1.0f - pan);
    }
}

// Moves value toward target by the glide step of 0.01, landing on it when closer.
void glideToward(float& value, float target)
{
    constexpr float step = 0.01f;
    if (std::fabs(value - target) < step)
        value = target;
    else
        value += value < target ? step : -step;
}
} // namespace

MInstrument::MInstrument()
{
    WUDBuildTables();
    random.setSeed(WUDRandomSeed());
    incomingEvents.reserve(eventCapacity);
    pendingEvents.reserve(eventCapacity);
    blockEvents.reserve(eventCapacity);
    params = MInstrumentParams{};
    setDefaults();
    std::fill(std::begin(noteVelocity), std::end(noteVelocity), fullVelocity);
    std::fill(std::begin(noteOnTime), std::end(noteOnTime), 0.0);
    std::fill(std::begin(controllerValues), std::end(controllerValues), std::uint8_t{0});
    buildVoices();
    clear();
    activateGroup(addGroup("Default Group"));
    selectGroup(0);
    setDefaults();
    updateParameters();
    // Complete now: the streaming thread may serve it (the first instrument starts that thread).
    WUDAddThreadClient(this);
    WUDStartEngine();
}

MInstrument::~MInstrument()
{
    // Set first, so that a streaming visit in progress returns at once; once removed, no visit
    // ever reaches the instrument again.
    suspended.store(true);
    WUDRemoveThreadClient(this);
    WUDStopEngine();
    StreamHold streamHold(*this);
    clear();
    deleteVoices();
}

void MInstrument::setDefaults()
{
    WUDApplyDefaultSettings(params);
    name = "Untitled";
    vendor = "Tallowick";
    imageData.reset();
    imageSize = 0;
    layoutXml = defaultPlayerLayout;
}

void MInstrument::clear()
{
    StreamHold streamHold(*this);
    MScopedLock structureLock(structureMutex);
    MScopedLock activeLock(activeMutex);
    selectedGroup = nullptr;
    activeGroups.clear();
    groups.clear();
    containerFile.reset();
    imageData.reset();
    imageSize = 0;
    extraText.clear();
}

void MInstrument::applyEngineSettings()
{
    // The values in force shape the pool and the voices' starts: they change between blocks.
    MScopedLock structureLock(structureMutex);
    MInstrumentParams& p = params;
    holdEngineValue(
        p.chunkFrames, p.chunkFramesRequested,
        inRangeOr(WUDLoadField(p.chunkFramesRequested), minChunkFrames, maxChunkFrames, defaultChunkFrames));
    holdEngineValue(p.sixteenBitSamples, p.sixteenBitSamplesRequested,
                    WUDLoadField(p.sixteenBitSamplesRequested) != 0);
    holdEngineValue(p.diskStreaming, p.diskStreamingRequested, WUDLoadField(p.diskStreamingRequested) != 0);
    holdEngineValue(
        p.polyphony, p.polyphonyRequested,
        inRangeOr(WUDLoadField(p.polyphonyRequested), minPolyphony, maxPolyphony, defaultPolyphony));
}

void MInstrument::updateParameters()
{
    // A shape that names no table keeps the last one that did, even one no block derived yet.
    const std::int32_t shape = WUDLoadField(params.lfoShape);
    if (shape >= WUDLfoShapeTriangle && shape <= WUDLfoShapeExponent)
        lfoTableShape.store(shape, std::memory_order_relaxed);
    // After the writer's field writes: the derivation that takes the mark reads them. A
    // read-modify-write, so that a derivation that takes a later writer's mark also sees an
    // earlier writer's fields (a plain store would end the earlier writer's release sequence).
    settingsChanged.exchange(true, std::memory_order_acq_rel);
    if (delegate != nullptr)
        delegate->parametersChanged();
}

void MInstrument::deriveSettings()
{
    if (!settingsChanged.exchange(false, std::memory_order_acquire)) [[likely]]
        return;
    // Read after the mark is taken: a write that this reading misses marks again, and the next
    // derivation has it.
    const MInstrumentParams p = WUDLoadRecord(params);
    if (settingsReadHook != nullptr)
        settingsReadHook(*this, nullptr);
    float target = WUDPow(10.0f, p.gain / 20.0f);
    if (!(target >= silentGain))
        target = 0.0f;
    gainTarget.store(target, std::memory_order_relaxed);
    float left = 1.0f, right = 1.0f;
    panGains(p.pan, left, right);
    panLeft.store(left, std::memory_order_relaxed);
    panRight.store(right, std::memory_order_relaxed);
    // A shape that names no table leaves the table the last one that did. Writers that raced
    // may have left an older one there: a shape that names a table puts it right. At the LFO's
    // and the engine's own rate, which only change while no block renders.
    if (p.lfoShape >= WUDLfoShapeTriangle && p.lfoShape <= WUDLfoShapeExponent)
        lfoTableShape.store(p.lfoShape, std::memory_order_relaxed);
    lfo.setShape(lfoTableShape.load(std::memory_order_relaxed));
    lfo.setRate(p.lfoRate);
    filterOn = p.filterType > WUDFilterTypeNone;
    // A design writes only coefficients, and none when it fails: the sections keep their state.
    WUDDesignMasterFilter(filterLeft, filterRight, p, getSampleRate());
    effects.applySettings(p);
}

void MInstrument::deriveGroups()
{
    for (const auto& group : groups)
        group->deriveZones(false);
}

// ---------------------------------------------------------------------------------------------
// Voices

void MInstrument::buildVoices()
{
    StreamHold streamHold(*this);
    MScopedLock structureLock(structureMutex);
    deleteVoicesLocked();
    // The pool always has exactly polyphony voices, so the value in force is held to the limits.
    const std::int32_t polyphony = WUDLoadField(params.polyphony);
    if (polyphony < minPolyphony || polyphony > maxPolyphony)
        holdEngineValue(params.polyphony, params.polyphonyRequested, defaultPolyphony);
    const auto count = static_cast<std::size_t>(WUDLoadField(params.polyphony));
    streamingPool = WUDLoadField(params.diskStreaming) != 0;
    const bool sixteenBit = WUDLoadField(params.sixteenBitSamples) != 0;
    const std::int32_t chunkFrames = WUDLoadField(params.chunkFrames);
    const std::size_t voiceBytes = MChunkStream::bufferBytes(chunkFrames, sixteenBit);
    // One block for every voice's buffers: in place once, before any note, and on large pages
    // where the system has them, which the mix reading 64 voices' chunks at once gains from.
    // Without it, voices still play zones held in memory.
    if (streamingPool && voiceBytes > 0)
        chunkMemory.allocate(count * voiceBytes);
    try
    {
        voicePool.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
        {
            if (streamingPool)
            {
                auto voice = std::make_unique<MDSVoice>(*this);
                voice->useBuffers(chunkMemory.data() != nullptr ? chunkMemory.data() + i * voiceBytes
                                                                : nullptr,
                                  chunkFrames, sixteenBit);
                voicePool.push_back(std::move(voice));
            }
            else
            {
                voicePool.push_back(std::make_unique<MVoice>(*this));
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        // Fewer voices than asked: the pool still works, with what was built.
    }
}

void MInstrument::deleteVoices()
{
    StreamHold streamHold(*this);
    MScopedLock structureLock(structureMutex);
    deleteVoicesLocked();
}

void MInstrument::deleteVoicesLocked()
{
    for (const auto& voice : voicePool)
    {
        voice->clearPending();
        voice->stop();
    }
    voicePool.clear();
    chunkMemory.release();
}

MVoice* MInstrument::getVoice(int index) const
{
    if (index < 0 || index >= getNumVoices())
        return nullptr;
    return voicePool[static_cast<std::size_t>(index)].get();
}

int MInstrument::getNumActiveVoices() const
{
    int count = 0;
    for (const auto& voice : voicePool)
        count += voice->isActive() ? 1 : 0;
    return count;
}

void MInstrument::releaseAllVoices(bool onlySustained, bool fast)
{
    const unsigned bit = onlySustained ? (fast ? fastReleaseSustainedRequest : releaseSustainedRequest)
                                       : (fast ? fastReleaseAllRequest : releaseAllRequest);
    releaseRequests.fetch_or(bit, std::memory_order_acq_rel);
}

void MInstrument::applyReleaseRequests()
{
    const unsigned requests = releaseRequests.exchange(0, std::memory_order_acq_rel);
    if (requests == 0)
        return;
    if (requests & releaseAllRequest)
        releaseVoices(false, false);
    if (requests & fastReleaseAllRequest)
        releaseVoices(false, true);
    if (requests & releaseSustainedRequest)
        releaseVoices(true, false);
    if (requests & fastReleaseSustainedRequest)
        releaseVoices(true, true);
}

void MInstrument::releaseVoices(bool onlySustained, bool fast)
{
    if (suspended.load(std::memory_order_relaxed))
        return;
    for (const auto& voice : voicePool)
    {
        if (!voice->isActive() || (onlySustained && !voice->isSustained()))
            continue;
        if (fast)
            voice->fastRelease();
        else
            voice->release();
    }
}

MVoice* MInstrument::allocateVoice()
{
    if (voicePool.empty())
        return nullptr;
    const std::int32_t voiceMode = WUDLoadField(params.voiceMode);
    if (voiceMode == WUDVoiceModeMono)
    {
        if (!suspended.load(std::memory_order_relaxed))
            for (const auto& voice : voicePool)
                if (voice->isActive())
                    voice->fastRelease();
    }
    else if (voiceMode == WUDVoiceModeLegato)
    {
        for (const auto& voice : voicePool)
        {
            if (!voice->isActive())
                continue;
            if (voice->isReleasing())
                voice->takeOver();
            return voice.get();
        }
    }
    for (const auto& voice : voicePool)
        if (!voice->isActive())
            return voice.get();
    // Every voice sounds: the oldest note gives way (the lowest index among equal times).
    MVoice* oldest = nullptr;
    double oldestTime = 1e37;
    for (const auto& voice : voicePool)
    {
        if (voice->getStartTime() < oldestTime)
        {
            oldestTime = voice->getStartTime();
            oldest = voice.get();
        }
    }
    if (oldest == nullptr)
        oldest = voicePool.front().get();
    oldest->takeOver();
    return oldest;
}

MVoice* MInstrument::findVoiceForNoteOff(int noteKey, int channelPlusOne)
{
    for (const auto& voice : voicePool)
    {
        if (voice->isActive() && !voice->isReleasing())
        {
            const MZone* zone = voice->getZone();
            if (zone->params.playMode == WUDPlayModeOneShot || voice->getKey() != noteKey)
                continue;
            if (voice->getChannel() != 0 && voice->getChannel() != channelPlusOne)
                continue;
            if (zone->group != nullptr && WUDLoadField(zone->group->params.releaseTrigger) != 0)
                continue;
            if (!sustainPedal)
                return voice.get();
            if (!voice->isSustained())
                voice->setSustained(true);
        }
        else if (voice->isPendingNote(static_cast<std::uint8_t>(noteKey),
                                      static_cast<std::uint8_t>(channelPlusOne)))
        {
            // A note released before its deferred start never sounds.
            voice->clearPending();
        }
    }
    return nullptr;
}

void MInstrument::chokeExclusiveGroup(int exclusiveGroup)
{
    if (exclusiveGroup == 0)
        return;
    for (const auto& voice : voicePool)
        if (voice->isActive() && voice->getZone()->params.exclusiveGroup == exclusiveGroup)
            voice->fastRelease();
}

// ---------------------------------------------------------------------------------------------
// Groups

MGroup* MInstrument::addGroup(const std::string& groupName)
{
    MScopedLock structureLock(structureMutex);
    MScopedLock activeLock(activeMutex);
    try
    {
        auto group = std::make_unique<MGroup>(*this);
        group->name = groupName;
        // Room for every group at once, so that activation never reallocates the list that
        // dispatch walks.
        activeGroups.reserve(groups.size() + 1);
        groups.push_back(std::move(group));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    selectedGroup = groups.back().get();
    return selectedGroup;
}

MGroup* MInstrument::getGroup(int index) const
{
    MScopedLock structureLock(structureMutex);
    return getGroupUnlocked(index);
}

MGroup* MInstrument::getGroupUnlocked(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= groups.size())
        return nullptr;
    return groups[static_cast<std::size_t>(index)].get();
}

int MInstrument::getNumGroups() const
{
    MScopedLock structureLock(structureMutex);
    return static_cast<int>(groups.size());
}

void MInstrument::selectGroup(int index)
{
    MScopedLock structureLock(structureMutex);
    selectedGroup = index >= 0 && static_cast<std::size_t>(index) < groups.size()
                        ? groups[static_cast<std::size_t>(index)].get()
                        : nullptr;
}

MGroup* MInstrument::getSelectedGroup() const
{
    MScopedLock structureLock(structureMutex);
    return selectedGroup;
}

int MInstrument::getSelectedGroupIndex() const
{
    MScopedLock structureLock(structureMutex);
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].get() == selectedGroup)
            return static_cast<int>(i);
    return -1;
}

void MInstrument::activateGroup(MGroup* group)
{
    bool changed = false;
    {
        MScopedLock activeLock(activeMutex);
        changed = activateGroupLocked(group);
    }
    if (changed && delegate != nullptr)
        delegate->activeGroupsChanged();
}

void MInstrument::deactivateGroup(MGroup* group)
{
    bool changed = false;
    {
        MScopedLock activeLock(activeMutex);
        changed = deactivateGroupLocked(group);
    }
    if (changed && delegate != nullptr)
        delegate->activeGroupsChanged();
}

void MInstrument::deactivateAllGroups()
{
    MScopedLock activeLock(activeMutex);
    deactivateAllGroupsLocked();
}

bool MInstrument::isGroupActive(const MGroup* group) const
{
    MScopedLock activeLock(activeMutex);
    return isGroupActiveLocked(group);
}

std::vector<MGroup*> MInstrument::getActiveGroups() const
{
    MScopedLock activeLock(activeMutex);
    return activeGroups;
}

bool MInstrument::activateGroupLocked(MGroup* group)
{
    // The list never grows past the room reserved for every group of this instrument.
    if (group == nullptr || isGroupActiveLocked(group) || activeGroups.size() >= activeGroups.capacity())
        return false;
    activeGroups.push_back(group);
    WUDStoreField(group->params.active, 1);
    return true;
}

bool MInstrument::deactivateGroupLocked(MGroup* group)
{
    const auto found = std::find(activeGroups.begin(), activeGroups.end(), group);
    if (found == activeGroups.end())
        return false;
    activeGroups.erase(found);
    WUDStoreField(group->params.active, 0);
    return true;
}

void MInstrument::deactivateAllGroupsLocked()
{
    for (MGroup* group : activeGroups)
        WUDStoreField(group->params.active, 0);
    activeGroups.clear();
}

bool MInstrument::isGroupActiveLocked(const MGroup* group) const
{
    return std::find(activeGroups.begin(), activeGroups.end(), group) != activeGroups.end();
}

// ---------------------------------------------------------------------------------------------
// Transport and rate

void MInstrument::setSampleRate(float rate)
{
    sampleRate.store(rate, std::memory_order_relaxed);
    effects.setSampleRate(rate);
    effects.setTempo(tempo, timeSigDenominator);
    lfo.setSampleRate(rate);
    // The LFO increment, the filter and the zones' envelopes depend on the rate: derived now, not
    // at the next change of a setting, as no block renders.
    settingsChanged.exchange(true, std::memory_order_acq_rel);
    deriveSettings();
    if (suspended.load(std::memory_order_relaxed))
        return;
    MScopedLock structureLock(structureMutex);
    for (const auto& group : groups)
        group->deriveZones(true);
}

void MInstrument::setTempo(float bpm, int denominator)
{
    constexpr float tempoTolerance = 0.1f;
    if (!(std::fabs(bpm - tempo) > tempoTolerance) && denominator == timeSigDenominator)
        return;
    tempo = bpm;
    timeSigDenominator = denominator;
    effects.setTempo(bpm, denominator);
    if (WUDLoadField(params.delayEnable) != 0)
        effects.applySettings(WUDLoadRecord(params));
}

int MInstrument::getControllerValue(int number) const
{
    return number >= 0 && number <= maxDataByte ? controllerValues[number] : 0;
}

// ---------------------------------------------------------------------------------------------
// Streaming

void MInstrument::beginLoad()
{
    loadsWaiting.fetch_add(1, std::memory_order_acq_rel);
    streamMutex.lock();
    loadsHolding.fetch_add(1, std::memory_order_acq_rel);
    loadsWaiting.fetch_sub(1, std::memory_order_acq_rel);
}

void MInstrument::endLoad()
{
    loadsHolding.fetch_sub(1, std::memory_order_acq_rel);
    streamMutex.unlock();
}

bool MInstrument::mayWaitForChunks() const
{
    return nonRealtime.load(std::memory_order_relaxed) && !suspended.load(std::memory_order_acquire) &&
           loadsWaiting.load(std::memory_order_acquire) == 0 &&
           loadsHolding.load(std::memory_order_acquire) == 0;
}

void MInstrument::service()
{
    if (suspended.load(std::memory_order_acquire) || loadsWaiting.load(std::memory_order_acquire) > 0)
        return;
    // A load or the destructor is busy with the pool or the zones: served on a later wake-up.
    if (!streamMutex.try_lock())
        return;
    if (streamingPool)
        for (const auto& voice : voicePool)
            voice->serviceRequests();
    streamMutex.unlock();
}

// ---------------------------------------------------------------------------------------------
// MIDI queue and dispatch

std::int32_t MInstrument::resolveOffset(std::int32_t offset) const
{
    // Events without a position (editor keyboard, knobs, commands) play at the start of the next
    // block.
    return offset == -1 ? 0 : offset;
}

bool MInstrument::makeEvent(int status, int channel, int data1, int data2, std::int32_t offset,
                            MMidiEvent& event) const
{
    if (data1 < 0 || data1 > maxDataByte || data2 < 0 || data2 > maxDataByte)
        return false;
    const int type = status & 0xF0;
    if (type >= WUDMidiSystem)
        return false;
    event.status = static_cast<std::uint8_t>(type | (channel & 0x0F));
    event.data1 = static_cast<std::uint8_t>(data1);
    event.data2 = static_cast<std::uint8_t>(data2);
    event.offset = resolveOffset(offset);
    return true;
}

bool MInstrument::addMidiEvent(int status, int channel, int data1, int data2, std::int32_t offset)
{
    MMidiEvent event;
    if (!makeEvent(status, channel, data1, data2, offset, event))
        return false;
    MScopedLock eventLock(eventMutex);
    if (incomingEvents.size() >= incomingEvents.capacity())
        return false;
    incomingEvents.push_back(event);
    return true;
}

bool MInstrument::addBlockMidiEvent(int status, int channel, int data1, int data2, std::int32_t offset)
{
    MMidiEvent event;
    if (!makeEvent(status, channel, data1, data2, offset, event) ||
        blockEvents.size() >= blockEvents.capacity())
        return false;
    blockEvents.push_back(event);
    return true;
}

bool MInstrument::addMidiMessage(const std::uint8_t* bytes, int size, std::int32_t offset)
{
    if (bytes == nullptr || size < 1)
        return false;
    const int data1 = size > 1 ? bytes[1] : 0;
    const int data2 = size > 2 ? bytes[2] : 0;
    return addMidiEvent(bytes[0] & 0xF0, bytes[0] & 0x0F, data1, data2, offset);
}

void MInstrument::resetControllers()
{
    queueControllerResets(&MInstrument::addMidiEvent);
}

void MInstrument::queueControllerResets(bool (MInstrument::*queue)(int, int, int, int, std::int32_t))
{
    // Controllers that hold a setting of their own keep it.
    constexpr int kept[] = {6, 7, 8, 10, 11, 40, 43, 72, 73, 74, 75, 76, 89, 91, 121};
    for (int number = 0; number <= maxDataByte; ++number)
        if (std::find(std::begin(kept), std::end(kept), number) == std::end(kept))
            (this->*queue)(WUDMidiController, 0, number, 0, -1);
}

void MInstrument::dispatchQueuedEvents()
{
    if (suspended.load(std::memory_order_relaxed))
        return;
    {
        MScopedLock structureLock(structureMutex);
        MScopedLock activeLock(activeMutex);
        deriveSettings();
        deriveGroups();
        // Events a block left, then those queued since.
        dispatchEvents(0, true);
        {
            MScopedLock eventLock(eventMutex);
            std::swap(incomingEvents, pendingEvents);
            eventIndex = 0;
        }
        takeBlockEvents();
        dispatchEvents(0, true);
    }
    reportActiveGroupsChange();
}

void MInstrument::reportActiveGroupsChange()
{
    if (!activeGroupsChangedInBlock)
        return;
    activeGroupsChangedInBlock = false;
    if (delegate != nullptr)
        delegate->activeGroupsChanged();
}

float MInstrument::ratioForSemitones(float semitones) const
{
    return semitonesToRatio(semitones);
}

void MInstrument::setPitchBend(float value)
{
    if (!std::isfinite(value))
        value = 0.0f;
    value = std::clamp(value, -1.0f, 1.0f);
    pitchBend.store(value, std::memory_order_relaxed);
    pitchBendTarget.store(ratioForSemitones(static_cast<float>(getPitchBendRange()) * value),
                          std::memory_order_relaxed);
}

void MInstrument::startBlockEvents()
{
    // Never waits: a writer holding the queue keeps its events for the next block. Both lists
    // have the same reserved capacity, so the swap moves no event and allocates nothing.
    if (!eventMutex.tryLock())
        return;
    blockStartMs = WUDMilliseconds();
    if (pendingEvents.empty())
    {
        std::swap(incomingEvents, pendingEvents);
        eventIndex = 0;
    }
    eventMutex.unlock();
}

void MInstrument::takeBlockEvents()
{
    // Merged into the events not yet dispatched by their offsets, the thread's own first where
    // offsets are equal: the resets a controller asked for in the last block come before whatever
    // else plays at the start of this one. From the back, in place: nothing moves twice and
    // nothing is allocated (every list has the same reserved capacity; what does not fit waits).
    const std::size_t room = pendingEvents.capacity() - pendingEvents.size();
    const std::size_t taken = std::min(room, blockEvents.size());
    if (taken == 0)
        return;
    const auto notBefore = [](const MMidiEvent& a, const MMidiEvent& b)
    { return static_cast<std::uint32_t>(a.offset) >= static_cast<std::uint32_t>(b.offset); };
    std::size_t pending = pendingEvents.size();
    std::size_t own = taken;
    pendingEvents.resize(pending + taken);
    for (std::size_t to = pending + taken; own > 0;)
    {
        if (pending > eventIndex && notBefore(pendingEvents[pending - 1], blockEvents[own - 1]))
            pendingEvents[--to] = pendingEvents[--pending];
        else
            pendingEvents[--to] = blockEvents[--own];
    }
    blockEvents.erase(blockEvents.begin(), blockEvents.begin() + static_cast<std::ptrdiff_t>(taken));
}

void MInstrument::dispatchEvents(int sampleIndex, bool lastSample)
{
    if (pendingEvents.empty())
        return;
    while (eventIndex < pendingEvents.size())
    {
        const MMidiEvent event = pendingEvents[eventIndex];
        // Unsigned, so that a negative offset is due only at the last sample.
        if (!lastSample && static_cast<std::uint32_t>(event.offset) > static_cast<std::uint32_t>(sampleIndex))
            break;
        ++eventIndex;
        dispatchEvent(event);
    }
    if (eventIndex >= pendingEvents.size())
    {
        pendingEvents.clear();
        eventIndex = 0;
    }
}

void MInstrument::dispatchEvent(const MMidiEvent& event)
{
    updateActiveGroups(event);
    const int key = event.data1;
    const int type = event.type();
    const double now = WUDMilliseconds();

    for (std::size_t g = 0; g < activeGroups.size(); ++g)
    {
        MGroup* group = activeGroups[g];
        const bool releaseTrigger = WUDLoadField(group->params.releaseTrigger) != 0;
        if (event.isNoteOn())
        {
            if (!releaseTrigger)
                triggerGroup(group, event);
            noteVelocity[key] = event.data2;
            noteOnTime[key] = now;
        }
        else if (event.isNoteOff() && releaseTrigger && !sustainPedal)
        {
            double velocity = noteVelocity[key] != 0 ? noteVelocity[key] : fullVelocity;
            const float decay = WUDLoadField(group->params.releaseDecay);
            if (decay > 0.0f)
            {
                // A clock that went back, or a note that never started, counts as no time.
                const double elapsed = std::max(0.0, now - noteOnTime[key]);
                velocity = elapsed < decay ? std::trunc((1.0 - elapsed / decay) * velocity) : 0.0;
            }
            MMidiEvent release = event;
            release.data2 = static_cast<std::uint8_t>(std::clamp(velocity, 0.0, double{maxDataByte}));
            triggerGroup(group, release);
        }
    }

    if (event.isNoteOff())
    {
        // Each voice found is released, so it is not found again; the pool bounds the walk.
        for (std::size_t n = 0; n <= voicePool.size(); ++n)
        {
            MVoice* voice = findVoiceForNoteOff(key, event.channel() + 1);
            if (voice == nullptr)
                break;
            voice->release();
        }
        return;
    }
    switch (type)
    {
    case WUDMidiPolyAftertouch:
        if (WUDLoadField(params.lfoDepthSource) == WUDLfoDepthSourceAfterTouch)
            WUDStoreField(params.lfoDepth, static_cast<float>(event.data2) / maxDataByte);
        break;
    case WUDMidiController:
        controllerValues[key] = event.data2;
        handleController(key, event.data2);
        break;
    case WUDMidiProgramChange:
        program = event.data1;
        break;
    case WUDMidiPitchBend:
    {
        constexpr int centre = 8192;
        const int value = event.data2 * 128 + event.data1;
        const float bend = value == centre ? 0.0f : static_cast<float>(value) / centre - 1.0f;
        pitchBendTarget.store(ratioForSemitones(static_cast<float>(getPitchBendRange()) * bend),
                              std::memory_order_relaxed);
        break;
    }
    default:
        break;
    }
}

void MInstrument::handleController(int number, int value)
{
    const float v = static_cast<float>(value);
    constexpr float full = maxDataByte;
    auto scaleGroups = [this](float MGroupParams::*field, float scale)
    {
        // On the audio thread under structureMutex: the zones follow at the controller's sample.
        for (const auto& group : groups)
        {
            WUDStoreField(group->params.*field, scale);
            group->deriveZones(true);
        }
        updateParameters();
    };
    switch (number)
    {
    case 1: // modulation wheel
        if (WUDLoadField(params.lfoDepthSource) == WUDLfoDepthSourceModWheel)
            WUDStoreField(params.lfoDepth, v / full);
        break;
    case 6: // data entry: pitch-bend range
        if (value > 0)
            pitchBendRange.store(value, std::memory_order_relaxed);
        break;
    case 7: // volume: -60 dB to 0 dB
        WUDStoreField(params.gain, -60.0f * (full - v) / full);
        updateParameters();
        break;
    case 8:  // balance
    case 10: // pan
        WUDStoreField(params.pan, (v - 64.0f) / 64.0f);
        updateParameters();
        break;
    case 11: // expression: -30 dB to 0 dB, until the next derivation of a settings change
        gainTarget.store(WUDPow(10.0f, (-30.0f * (full - v) / full) / 20.0f), std::memory_order_relaxed);
        break;
    case 64: // sustain pedal
        if (value >= 64)
        {
            sustainPedal = true;
        }
        else
        {
            sustainPedal = false;
            releaseVoices(true, false);
        }
        break;
    case 72:
        scaleGroups(&MGroupParams::release, v / 63.5f);
        break;
    case 73:
        scaleGroups(&MGroupParams::attack, v / 63.5f);
        break;
    case 75:
        scaleGroups(&MGroupParams::decay, v / 63.5f);
        break;
    case 76:
        scaleGroups(&MGroupParams::sustain, 2.0f * v / full);
        break;
    case 74: // brightness: filter cutoff (glibc's powf misrounds values 53 and 106)
        WUDStoreField(params.filterCutoff, value == 0 ? 0.0f : WUDPow(v / full, 5.0f));
        updateParameters();
        break;
    case 91:
        WUDStoreField(params.cc91Value, v / full);
        updateParameters();
        break;
    case 120: // all sound off
    case 123: // all notes off
        releaseVoices(false, true);
        break;
    case 121: // reset all controllers: queued for the next block, where blocks render
        queueControllerResets(&MInstrument::addBlockMidiEvent);
        break;
    default:
        break;
    }
    // Controllers are dispatched where blocks render: what they changed takes effect at the
    // controller's own sample, not at the next block.
    deriveSettings();
}

void MInstrument::updateActiveGroups(const MMidiEvent& event)
{
    bool keySwitched = false;
    for (const auto& owned : groups)
    {
        MGroup* group = owned.get();
        const MGroupParams& p = group->params;
        if (WUDLoadField(p.muted) != 0)
        {
            if (deactivateGroupLocked(group))
                activeGroupsChangedInBlock = true;
            continue;
        }
        bool activate = false;
        switch (WUDLoadField(p.trigger))
        {
        case WUDGroupTriggerAlways:
            activate = true;
            break;
        case WUDGroupTriggerChannel:
            activate = event.channel() == WUDLoadField(p.triggerChannel);
            break;
        case WUDGroupTriggerNote:
            if (event.type() != WUDMidiNoteOn || event.data1 != WUDLoadField(p.triggerKey))
                continue;
            if (!keySwitched)
            {
                deactivateAllGroupsLocked();
                keySwitched = true;
            }
            activate = true;
            break;
        case WUDGroupTriggerController:
        {
            // A controller number outside 0..127 names no controller: the condition fails.
            const int number = WUDLoadField(p.triggerController);
            const bool known = number >= 0 && number <= maxDataByte;
            const int value = known ? controllerValues[number] : 0;
            activate = known && value >= WUDLoadField(p.triggerControllerLow) &&
                       value <= WUDLoadField(p.triggerControllerHigh);
            break;
        }
        case WUDGroupTriggerProgram:
            activate = program == WUDLoadField(p.triggerProgram);
            break;
        default: // manual
            continue;
        }
        const bool changed = activate ? activateGroupLocked(group) : deactivateGroupLocked(group);
        if (changed)
            activeGroupsChangedInBlock = true;
    }
}

void MInstrument::triggerGroup(MGroup* group, const MMidiEvent& event)
{
    const int key = event.data1;
    const int velocity = event.data2;
    // Channel + 1 for a Channel group (its voices answer only that channel's note-offs), else 0.
    const auto channel =
        static_cast<std::uint8_t>(WUDLoadField(group->params.trigger) == WUDGroupTriggerChannel
                                      ? static_cast<unsigned>(WUDLoadField(group->params.triggerChannel)) + 1u
                                      : 0u);
    const int fixed = WUDLoadField(params.fixedVelocity);
    const auto playing = static_cast<std::uint8_t>(fixed >= 1 && fixed <= maxDataByte ? fixed : velocity);

    auto play = [&](MZone* zone)
    {
        chokeExclusiveGroup(zone->params.exclusiveGroup);
        MVoice* voice = allocateVoice();
        if (voice == nullptr)
            return;
        voice->setStartTime(WUDMilliseconds());
        voice->start(zone, static_cast<std::uint8_t>(key), playing, channel);
        lastKey = key;
    };
    if (WUDLoadField(group->params.zoneSelection) == WUDZoneSelectionStack)
    {
        while (MZone* zone = group->nextZone(key, velocity))
            play(zone);
    }
    else if (MZone* zone = group->pickZone(key, velocity, random))
    {
        play(zone);
    }
    if (WUDLoadField(params.lfoDepthSource) == WUDLfoDepthSourceVelocity)
        WUDStoreField(params.lfoDepth, lookupVelocityCurve(WUDLoadField(params.velocityCurve), velocity));
}

// ---------------------------------------------------------------------------------------------
// Block render

void MInstrument::renderBlock(float* const* buffers, int channels, int samples)
{
    if (buffers == nullptr || channels < 1 || samples < 1)
        return;
    for (int c = 0; c < channels; ++c)
        if (buffers[c] != nullptr)
            std::fill_n(buffers[c], samples, 0.0f);
    const int pairs = std::min(channels / 2, maxPairs);
    // Channels that carry output: every pair, or the first channel alone of a mono output.
    const int written = pairs > 0 ? 2 * pairs : 1;
    for (int c = 0; c < written; ++c)
        if (buffers[c] == nullptr)
            return;
    if (suspended.load(std::memory_order_relaxed))
        return;
    // What the settings changed since the last block give.
    deriveSettings();
    // A block that meets a load in progress stays silent and keeps its events.
    if (!structureMutex.tryLock())
        return;
    deriveGroups();
    applyReleaseRequests();
    // Without the active groups the voices still play; the events wait for the next block.
    const bool dispatching = activeMutex.tryLock();
    if (dispatching)
    {
        startBlockEvents();
        takeBlockEvents();
    }

    for (int i = 0; i < samples;)
    {
        if (dispatching)
            dispatchEvents(i, i == samples - 1);
        // The run lasts until the next event is due (the last sample takes every event left).
        int end = std::min(samples, i + runFrames);
        if (dispatching && eventIndex < pendingEvents.size())
        {
            const auto due = std::min(static_cast<std::uint32_t>(pendingEvents[eventIndex].offset),
                                      static_cast<std::uint32_t>(samples - 1));
            end = std::min(end, static_cast<int>(std::max(due, static_cast<std::uint32_t>(i + 1))));
        }
        renderRun(buffers, pairs, i, end - i);
        i = end;
    }

    if (dispatching)
        activeMutex.unlock();
    structureMutex.unlock();

    // No sample that is not finite leaves the engine; clipping is optional.
    const bool clip = WUDLoadField(params.clipOutput) != 0;
    for (int c = 0; c < written; ++c)
    {
        float* out = buffers[c];
        for (int i = 0; i < samples; ++i)
        {
            float x = std::isfinite(out[i]) ? out[i] : 0.0f;
            if (clip)
                x = std::clamp(x, -1.0f, 1.0f);
            out[i] = x;
        }
    }

    reportActiveGroupsChange();
}

void MInstrument::renderRun(float* const* buffers, int pairs, int first, int count)
{
    // The instrument's glides and LFO, sample by sample, under the settings as the run starts.
    const int lfoTarget = WUDLoadField(params.lfoTarget);
    const float lfoDepth = WUDLoadField(params.lfoDepth);
    for (int k = 0; k < count; ++k)
    {
        const float bendTarget = pitchBendTarget.load(std::memory_order_relaxed);
        pitchBendMoving = pitchBendRatio != bendTarget;
        if (pitchBendMoving)
            glideToward(pitchBendRatio, bendTarget);
        glideToward(gainCurrent, gainTarget.load(std::memory_order_relaxed));
        const float lfoValue = lfo.tick();
        float left = panLeft.load(std::memory_order_relaxed);
        float right = panRight.load(std::memory_order_relaxed);
        if (lfoTarget == WUDLfoTargetExpression)
            gainCurrent = std::fabs(0.5f + 0.5f * lfoDepth * lfoValue);
        else if (lfoTarget == WUDLfoTargetPan)
            panGains(lfoValue * lfoDepth, left, right); // the user's pan setting stays as set
        runBendRatio[k] = pitchBendRatio;
        runBendMoving[k] = pitchBendMoving ? 1 : 0;
        runLfoValue[k] = lfoValue * lfoDepth;
        runGainLeft[k] = gainCurrent * left;
        runGainRight[k] = gainCurrent * right;
        runFirstLeft[k] = runFirstRight[k] = 0.0f;
    }

    // Each voice renders the whole run into the pair of its group's bus.
    const MVoiceRun run{runBendRatio, runBendMoving, runLfoValue, lfoTarget == WUDLfoTargetPitch,
                        lfoDepth > 0.0f};
    std::uint64_t busesPlayed = 0;
    for (const auto& owned : voicePool)
    {
        MVoice* voice = owned.get();
        if (!voice->isActive())
            continue;
        const MGroup* group = voice->getZone()->group;
        const int bus = group != nullptr ? WUDLoadField(group->params.output) : 0;
        if (bus > 0 && bus < pairs)
        {
            busesPlayed |= std::uint64_t{1} << bus;
            voice->renderRun(buffers[2 * bus] + first, buffers[2 * bus + 1] + first, count, run);
        }
        else
        {
            // Pair 0, and every bus that has no pair in these buffers.
            voice->renderRun(runFirstLeft, runFirstRight, count, run);
        }
    }
    for (int bus = 1; bus < pairs; ++bus)
    {
        if ((busesPlayed & (std::uint64_t{1} << bus)) == 0)
            continue;
        float* left = buffers[2 * bus] + first;
        float* right = buffers[2 * bus + 1] + first;
        for (int k = 0; k < count; ++k)
        {
            left[k] *= runGainLeft[k];
            right[k] *= runGainRight[k];
        }
    }

    // Pair 0 through the master chain.
    const bool filtering = filterOn;
    for (int k = 0; k < count; ++k)
    {
        float left = runFirstLeft[k] * runGainLeft[k];
        float right = runFirstRight[k] * runGainRight[k];
        if (filtering)
        {
            left = filterLeft.process(left);
            right = filterRight.process(right);
        }
        effects.processSample(left, right);
        buffers[0][first + k] = left;
        if (pairs > 0)
            buffers[1][first + k] = right;
    }
}
