// A group of zones: its settings record, its zones (owned) and a map from every (key, velocity)
// pair to the zones that answer it, so that choosing zones at note time is a direct index. The
// zone choice modes (stack, round robin, random) live here; activation is the instrument's.
#pragma once

#include "MGroupParams.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MInstrument;
class MZone;
class WUDRandom;

class MGroup
{
public:
    static constexpr int keys = 128;
    static constexpr int velocities = 128;

    explicit MGroup(MInstrument& owner);
    ~MGroup();
    MGroup(const MGroup&) = delete;
    MGroup& operator=(const MGroup&) = delete;

    // Takes ownership of a zone, records this group as its group, lets it recompute its values
    // and enters it into the note map lists of its own key and velocity range. False for none.
    // Holds the instrument's structure lock, so a block never sees a half-added zone.
    bool addZone(MZone* zone);
    bool addZone(std::unique_ptr<MZone> zone) { return addZone(zone.release()); }
    // Stops the voices that play or wait to play one of this group's zones, then deletes them.
    void deleteZones();
    // Marks the group's record changed, after a writer's writes: the audio thread recomputes
    // every zone's derived values (MZone::updateEnvelope) from it at its next block start. Any
    // thread; never waits.
    void updateZones();

    // One zone for a note under the selection modes Round Robin, Random Robin, Total Random and
    // Use time; none when no zone answers.
    MZone* pickZone(int key, int velocity, WUDRandom& random);
    // The Stack mode iterator: every answering zone once, in order, then none (and from the start
    // again).
    MZone* nextZone(int key, int velocity);
    // The zones that answer a key and velocity, in the order they were added.
    const std::vector<MZone*>& zonesFor(int key, int velocity) const;

    int getNumZones() const { return static_cast<int>(zones.size()); }
    MZone* getZone(int index) const;
    bool containsZone(const MZone* zone) const;
    int getLastPick() const { return lastPick; }

    // Fields that any thread may change are accessed with WUDLoadField / WUDStoreField.
    MGroupParams params{};
    std::string name;

private:
    friend class MInstrument;
    void removeZones();
    // structureMutex held, on the audio thread or while no block renders: when marked (always
    // with force), takes the mark and recomputes the zones' values from one reading of the record.
    void deriveZones(bool force);
    bool inRange(int key, int velocity) const;

    MInstrument& instrument;
    // Set by updateZones, taken by deriveZones.
    std::atomic<bool> zonesChanged{false};
    std::vector<std::unique_ptr<MZone>> zones;
    MZone* selectedZone = nullptr; // the zone most recently added
    std::int32_t lastPick = 0;
    std::int32_t stackCursor = 0;
    // keys x velocities lists, made when the first zone is added.
    std::unique_ptr<std::vector<MZone*>[]> noteMap;
};
