#include "MGroup.h"

#include "MInstrument.h"
#include "MVoice.h"
#include "MZone.h"
#include "WUDRandom.h"

#include <algorithm>

namespace
{
const std::vector<MZone*> noZones;
}

MGroup::MGroup(MInstrument& owner) : instrument(owner) {}

MGroup::~MGroup()
{
    removeZones();
}

MZone* MGroup::getZone(int index) const
{
    if (index < 0 || index >= getNumZones())
        return nullptr;
    return zones[static_cast<std::size_t>(index)].get();
}

bool MGroup::containsZone(const MZone* zone) const
{
    return zone != nullptr && zone->group == this;
}

bool MGroup::addZone(MZone* zone)
{
    if (zone == nullptr)
        return false;
    std::unique_ptr<MZone> owned(zone);
    MScopedLock lock(instrument.structureMutex);
    if (noteMap == nullptr)
        noteMap = std::make_unique<std::vector<MZone*>[]>(keys * velocities);
    zone->group = this;
    zone->updateEnvelope(&params);
    selectedZone = zone;
    // Only the lists of the zone's own ranges change, and each keeps the order of addition: the
    // same map as a full rebuild, at the cost of the zone's area rather than of every zone.
    const int keyLow = std::max(zone->params.keyLow, 0);
    const int keyHigh = std::min(zone->params.keyHigh, keys - 1);
    const int velocityLow = std::max(zone->params.velocityLow, 0);
    const int velocityHigh = std::min(zone->params.velocityHigh, velocities - 1);
    for (int k = keyLow; k <= keyHigh; ++k)
        for (int v = velocityLow; v <= velocityHigh; ++v)
            noteMap[static_cast<std::size_t>(k * velocities + v)].push_back(zone);
    zones.push_back(std::move(owned));
    return true;
}

void MGroup::deleteZones()
{
    // The streaming thread may be reading these zones: it is kept away first.
    MInstrument::StreamHold streamHold(instrument);
    MScopedLock lock(instrument.structureMutex);
    removeZones();
}

void MGroup::removeZones()
{
    // No voice may keep a deleted zone, playing or pending: a pending note of this group is
    // forgotten first, so stopping its voice cannot start it.
    for (const auto& voice : instrument.voicePool)
    {
        if (containsZone(voice->getPendingZone()))
            voice->clearPending();
        if (voice->isActive() && containsZone(voice->getZone()))
            voice->stop();
        voice->endStream();
    }
    zones.clear();
    noteMap.reset();
    selectedZone = nullptr;
    stackCursor = 0;
}

void MGroup::updateZones()
{
    // A read-modify-write, as MInstrument::updateParameters marks its record: a derivation that
    // takes a later writer's mark sees every earlier writer's fields too.
    zonesChanged.exchange(true, std::memory_order_acq_rel);
}

void MGroup::deriveZones(bool force)
{
    const bool marked = zonesChanged.exchange(false, std::memory_order_acquire);
    if (!marked && !force) [[likely]]
        return;
    // Read after the mark is taken: a write that this reading misses marks again.
    const MGroupParams record = WUDLoadRecord(params);
    if (instrument.settingsReadHook != nullptr)
        instrument.settingsReadHook(instrument, this);
    for (const auto& zone : zones)
        zone->updateEnvelope(&record);
}

bool MGroup::inRange(int key, int velocity) const
{
    return key >= WUDLoadField(params.keyLow) && key <= WUDLoadField(params.keyHigh) &&
           velocity >= WUDLoadField(params.velocityLow) && velocity <= WUDLoadField(params.velocityHigh);
}

const std::vector<MZone*>& MGroup::zonesFor(int key, int velocity) const
{
    if (noteMap == nullptr || key < 0 || key >= keys || velocity < 0 || velocity >= velocities)
        return noZones;
    return noteMap[static_cast<std::size_t>(key * velocities + velocity)];
}

MZone* MGroup::nextZone(int key, int velocity)
{
    if (!inRange(key, velocity))
    {
        stackCursor = 0;
        return nullptr;
    }
    const std::vector<MZone*>& list = zonesFor(key, velocity);
    if (stackCursor >= 0 && static_cast<std::size_t>(stackCursor) < list.size())
        return list[static_cast<std::size_t>(stackCursor++)];
    stackCursor = 0;
    return nullptr;
}

MZone* MGroup::pickZone(int key, int velocity, WUDRandom& random)
{
    if (!inRange(key, velocity))
        return nullptr;
    const std::vector<MZone*>& list = zonesFor(key, velocity);
    const auto n = static_cast<std::int32_t>(list.size());
    if (n == 0)
        return nullptr;
    const std::int32_t selection = WUDLoadField(params.zoneSelection);
    std::int32_t h;
    if (selection <= WUDZoneSelectionRoundRobin)
        h = (lastPick + 1) % n; // lastPick is always a valid index of some list, so not negative
    else
        h = random.next() % n;
    // Random Robin never repeats the last index while there is another to play; a single
    // answering zone always plays.
    if (selection == WUDZoneSelectionRandomRobin && n > 1 && h == lastPick)
        h = (h + 1) % n;
    lastPick = h;
    return list[static_cast<std::size_t>(h)];
}
