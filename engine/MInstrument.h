// The loaded instrument and the engine's single entry point: its settings record, texts and
// background image, its groups (each owning its zones), the voice pool, the MIDI event queues,
// the LFO, the master filter and the effects rack. The processor holds one for its whole life and
// calls it from the audio thread (events, tempo, block render), the message thread (parameters,
// editor) and its loading thread (file load, state restore).
//
// Threads. The audio thread never waits on a lock here: at the start of a block it only tries
// the three locks below, and what it cannot get waits for a later block.
// - structureMutex guards the group list, every group's zones and note map, and the voice pool.
//   The loader's operations (clear, addGroup, addZone, buildVoices) hold it; a block that cannot
//   take it renders silence and dispatches nothing, which only happens during a load.
// - activeMutex guards activeGroups and selectedGroup. The editor's (de)activations hold it
//   briefly; a block that cannot take it renders its voices and leaves its events for the next.
// - eventMutex guards incomingEvents, the other threads' events, which the audio thread swaps
//   with pendingEvents at the block start. Its own events (the host's MIDI, the resets a
//   controller asks for) go to blockEvents, which no other thread touches, so it never locks to
//   add them. Every list is reserved ahead, so the swap and every append allocate nothing.
// - streamMutex keeps the streaming thread away from a pool or zones being torn down or rebuilt
//   (loads, destruction); the audio thread never takes it and the streaming thread only tries it.
//   Streamed chunks pass between the audio and the streaming thread without a lock (MChunkStream).
//
// Settings. Whichever thread changes a setting (host parameters on the host's or the audio thread,
// editor controls on the message thread, MIDI controllers on the audio thread) writes the field in
// params or in a group's record with no lock, then marks the record changed (updateParameters,
// MGroup::updateZones): a flag set after the writes by a read-modify-write with release ordering,
// so that one taken mark carries every writer's writes before it. Every such field is read
// and written whole through relaxed atomics (WUDSharedField.h) on every side, and the state save
// copies the records field by field. What derives from the records (gain target, pan gains, the
// LFO, the master filter, the effects; a group's zone envelope, gain and pan values) is the audio
// thread's to make: at the start of each block (and at a controller's sample, for what the
// controller changed) it takes the marks, acquiring, and derives from the records as they are
// then. A write that a derivation's reading misses was marked after the mark was taken, so the
// next block derives again: once writers stop, everything derived follows the final records, one
// block later at most, whichever thread wrote last. The zones of a marked group are derived under
// structureMutex, which the block holds. Values others read from the derived state (gain target,
// pan gains, the zones' values) are atomics; setSampleRate, which runs while no block renders,
// derives at once. Loads and state restores write the records plainly: they run while no block
// renders (the processor suspends processing) and the editor is kept away.
#pragma once

#include "MEffectsRack.h"
#include "MInstrumentParams.h"
#include "MLFO.h"
#include "MMidiEvent.h"
#include "MMutex.h"
#include "MPageBlock.h"
#include "WUDBiquad.h"
#include "WUDInstrumentFile.h"
#include "WUDRandom.h"
#include "WUDSharedField.h"
#include "WUDThreadClient.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MGroup;
class MVoice;
class MZone;
class WUDDelegate;

class MInstrument final : public WUDThreadClient
{
public:
    // Engine limits that settings from files are held to; values outside take the defaults.
    static constexpr std::int32_t minPolyphony = 1;
    static constexpr std::int32_t maxPolyphony = 256;
    static constexpr std::int32_t defaultPolyphony = 32;
    static constexpr std::int32_t minChunkFrames = 1024;
    static constexpr std::int32_t maxChunkFrames = 1048576;
    static constexpr std::int32_t defaultChunkFrames = 44100;
    // Events each queue holds; further events of the same block are dropped (a host sends far
    // fewer in one block).
    static constexpr std::size_t eventCapacity = 16384;
    // Frames the voices render in one call at most; runs end earlier at every event.
    static constexpr int runFrames = 256;
    // Output pairs a block can have; channels past them stay silent (the plug-in has 16).
    static constexpr int maxPairs = 64;

    // The default instrument: one empty active group "Default Group", default settings, a pool of
    // 32 voices.
    MInstrument();
    ~MInstrument();
    MInstrument(const MInstrument&) = delete;
    MInstrument& operator=(const MInstrument&) = delete;

    // --- Settings and texts ---
    // Default settings into params; name "Untitled", vendor "Tallowick", no image, default layout.
    void setDefaults();
    // Empties the instrument before a load: no groups, none active or selected, no image, no
    // extra text. The voice pool and the settings stay.
    void clear();
    // Copies the requested engine values over those in force, each first held to the engine's
    // limits (polyphony 1..256 else 32, chunk frames 1024..1048576 else 44100, flags 0 or 1) and
    // written back into both fields. Call buildVoices after it.
    void applyEngineSettings();
    // Marks params changed, then tells the delegate: the gain target, the pan gains, the LFO, the
    // master filter and the effects follow the record at the next block (at once in setSampleRate).
    // Any thread, after writing the fields; allocates nothing and never waits, so controllers call
    // it on the audio thread.
    void updateParameters();
    void setDelegate(WUDDelegate* newDelegate) { delegate = newDelegate; }
    WUDDelegate* getDelegate() const { return delegate; }

    // --- Instrument files (read by MInstrumentReader) ---
    // Reads the ".wud" file at path (UTF-8) into the instrument. False when the file cannot be
    // opened (the instrument unchanged), is refused (the instrument left cleared) or the progress
    // callback cancels (the zones read so far stay).
    bool loadFile(const std::string& path);
    // The background colour stored in a file's settings record, with text set to its vendor
    // (wantVendor) or name; 0 and text unchanged when the file cannot be opened or is not an
    // instrument file. Touches no instrument; any thread.
    static std::uint32_t peekFile(const std::string& path, std::string& text, bool wantVendor);
    // Keeps the instrument file that the embedded zones read from, until clear removes them.
    void keepContainerFile(WUDFileHandle file) { containerFile = std::move(file); }
    bool hasContainerFile() const { return containerFile != nullptr; }

    // --- Loads ---
    // A load calls beginLoad before clear() and endLoad once its new pool and zones exist; the
    // streaming thread leaves the instrument alone in between. Calls nest.
    void beginLoad();
    void endLoad();

    // --- Voices ---
    // Replaces the pool by MInstrumentParams::polyphony voices (held to 1..256 first).
    void buildVoices();
    // Stops and deletes every voice.
    void deleteVoices();
    int getNumVoices() const { return static_cast<int>(voicePool.size()); }
    // The voice at a pool index, or none; for tests and the editor.
    MVoice* getVoice(int index) const;
    int getNumActiveVoices() const;
    // Releases every active voice (only the sustained ones with onlySustained), fast with fast.
    // Safe from any thread: the request is carried out at the start of the next block.
    void releaseAllVoices(bool onlySustained, bool fast);

    // --- Groups (indices are positions in the group list) ---
    MGroup* addGroup(const std::string& groupName);
    MGroup* getGroup(int index) const;
    // getGroup without structureMutex, for host values applied on the audio thread. Only where the
    // group list cannot change meanwhile: the processor applies a host value at once only while no
    // load or restore is pending, and every such job waits for the values in flight before it
    // changes the instrument (or on the thread of the job itself).
    MGroup* getGroupUnlocked(int index) const;
    int getNumGroups() const;
    void selectGroup(int index);
    MGroup* getSelectedGroup() const;
    int getSelectedGroupIndex() const;
    void activateGroup(MGroup* group);
    void deactivateGroup(MGroup* group);
    void deactivateAllGroups();
    bool isGroupActive(const MGroup* group) const;
    // The active groups in activation order (a copy, for the editor and tests).
    std::vector<MGroup*> getActiveGroups() const;

    // --- MIDI (any thread) ---
    // status: the message type (low four bits ignored), channel 0 to 15. Offset -1 plays the event
    // at the start of the next block. Data bytes above 127 and system messages (0xF0 and above)
    // are dropped, as are events beyond eventCapacity per block; the result says whether the event
    // was queued.
    bool addMidiEvent(int status, int channel, int data1, int data2, std::int32_t offset);
    // A message of up to three bytes (missing data bytes count as 0).
    bool addMidiMessage(const std::uint8_t* bytes, int size, std::int32_t offset);
    // The same for the thread that renders, for the block it renders next (the host's MIDI): kept
    // apart from the other threads' events, so that it takes no lock. Only that thread, or one
    // that calls while no block renders.
    bool addBlockMidiEvent(int status, int channel, int data1, int data2, std::int32_t offset);
    // Queues controller resets (value 0) for every controller that does not hold a setting.
    void resetControllers();
    // Dispatches every queued event now, in order, as the next block would at its start. Only
    // while no block renders (a load or a state restore with processing suspended): settings
    // laid over a freshly loaded instrument then stay as laid, not undone by the controller
    // resets the load queued.
    void dispatchQueuedEvents();
    // Bend value -1 to 1 over the bend range.
    void setPitchBend(float value);

    // --- Transport and rate ---
    // While no block renders (the host's prepareToPlay, a load): the rate-dependent state follows
    // at once, the LFO and the master filter included.
    void setSampleRate(float rate);
    // The audio thread, before its block (or while no block renders): the tempo-synchronised
    // delay follows at once.
    void setTempo(float bpm, int denominator);

    // --- Render (audio thread) ---
    // Overwrites channels buffers of samples floats: the instrument's output, two channels per
    // output bus. Never fails: suspended, or a block without samples, gives silence.
    void renderBlock(float* const* buffers, int channels, int samples);

    // --- Streaming ---
    // The streaming thread's visit: serve the chunk reads of the active streaming voices.
    void service() override;
    // Whether the host renders offline (not in real time). A streamed voice whose next chunk is
    // late then waits for it, so that an offline render is complete and the same on every run;
    // in real time it plays silence instead. Any thread.
    void setNonRealtime(bool offline) { nonRealtime.store(offline, std::memory_order_relaxed); }
    bool isNonRealtime() const { return nonRealtime.load(std::memory_order_relaxed); }
    // Whether a voice may wait for the streaming thread now: offline, and nothing keeps the thread
    // away from this instrument (a load or rebuild holding or waiting for the pool, the
    // destructor), which would never serve the wait.
    bool mayWaitForChunks() const;
    // Chunks that streamed notes needed before they were read, each counted once (the voice
    // played silence there), since the instrument was made. Counted on the audio thread; read
    // from any.
    void countStreamUnderrun() { streamUnderruns.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t getStreamUnderruns() const { return streamUnderruns.load(std::memory_order_relaxed); }

    // --- Queries used by voices and the editor ---
    int getLastKey() const { return lastKey; }
    float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    float getLfoValue() const { return lfo.getOutput() * WUDLoadField(params.lfoDepth); }
    float getPitchBend() const { return pitchBend.load(std::memory_order_relaxed); }
    float getPitchBendRatio() const { return pitchBendRatio; }
    float getPitchBendTarget() const { return pitchBendTarget.load(std::memory_order_relaxed); }
    int getPitchBendRange() const { return pitchBendRange.load(std::memory_order_relaxed); }
    float getGainTarget() const { return gainTarget.load(std::memory_order_relaxed); }
    float getGainCurrent() const { return gainCurrent; }
    float getPanLeft() const { return panLeft.load(std::memory_order_relaxed); }
    float getPanRight() const { return panRight.load(std::memory_order_relaxed); }
    bool isSustainPedalDown() const { return sustainPedal; }
    int getControllerValue(int number) const;
    int getProgram() const { return program; }
    float getTempo() const { return tempo; }
    int getTimeSigDenominator() const { return timeSigDenominator; }
    // The audio thread's LFO, effects and master filter, as its last block (or setSampleRate)
    // derived them (for that thread and tests).
    const MLFO& getLfo() const { return lfo; }
    const MEffectsRack& getEffects() const { return effects; }
    const MBiquadSection& getMasterFilter(int side) const { return side == 0 ? filterLeft : filterRight; }

    // A test's seam: called on the deriving thread once it has read a record (the instrument's,
    // or a group's), before what derives from it is in force, so that a test can make another
    // writer act exactly there. None in the plug-in.
    using SettingsReadHook = void (*)(MInstrument& instrument, const MGroup* group);
    void setSettingsReadHook(SettingsReadHook hook) { settingsReadHook = hook; }

    // The settings record, written by parameters, the editor, controllers, loads and restores.
    // Fields that any thread may change are accessed with WUDLoadField / WUDStoreField; a writer
    // calls updateParameters after its writes.
    MInstrumentParams params{};
    std::string name;
    std::string vendor;
    std::int32_t imageSize = 0;
    std::unique_ptr<std::uint8_t[]> imageData;
    std::string extraText;
    std::string layoutXml;

private:
    friend class MGroup;

    // The unlocked forms, used where the caller already holds the lock (dispatch on the audio
    // thread holds structureMutex and activeMutex).
    // True when the list changed; the caller tells the delegate once no lock is held.
    bool activateGroupLocked(MGroup* group);
    bool deactivateGroupLocked(MGroup* group);
    void deactivateAllGroupsLocked();
    bool isGroupActiveLocked(const MGroup* group) const;
    void deleteVoicesLocked();

    // Dispatch (MIDI handling).
    // False when the bytes make no event the engine plays.
    bool makeEvent(int status, int channel, int data1, int data2, std::int32_t offset,
                   MMidiEvent& event) const;
    // Controller resets as resetControllers queues them, through the given queue.
    void queueControllerResets(bool (MInstrument::*queue)(int, int, int, int, std::int32_t));
    // Appends the rendering thread's events after those pending.
    void takeBlockEvents();
    void startBlockEvents();
    void dispatchEvents(int sampleIndex, bool lastSample);
    void dispatchEvent(const MMidiEvent& event);
    void handleController(int number, int value);
    void updateActiveGroups(const MMidiEvent& event);
    void triggerGroup(MGroup* group, const MMidiEvent& event);
    float ratioForSemitones(float semitones) const;
    std::int32_t resolveOffset(std::int32_t offset) const;
    void applyReleaseRequests();
    // Tells the delegate, once, that dispatched events changed the active groups.
    void reportActiveGroupsChange();
    // Renders count frames from frame first with no event due inside them.
    void renderRun(float* const* buffers, int pairs, int first, int count);

    // The audio thread at a block's start or a controller's sample, or while no block renders:
    // when the record is marked changed, takes the mark and derives the gain target, the pan
    // gains, the LFO, the master filter and the effects from one reading of it.
    void deriveSettings();
    // The same for the zones of every marked group; structureMutex held.
    void deriveGroups();

    // Voice allocation.
    MVoice* allocateVoice();
    MVoice* findVoiceForNoteOff(int noteKey, int channelPlusOne);
    void chokeExclusiveGroup(int exclusiveGroup);
    void releaseVoices(bool onlySustained, bool fast);

    // The instrument file that embedded zones read from; declared before the groups so that it
    // outlives them.
    WUDFileHandle containerFile;
    std::vector<std::unique_ptr<MGroup>> groups;
    // The chunk buffers of a streaming pool's voices, end to end in one block; declared before
    // the pool so that it outlives the voices.
    MPageBlock chunkMemory;
    // Pool order; never resized while a block renders (structureMutex).
    std::vector<std::unique_ptr<MVoice>> voicePool;
    std::vector<MMidiEvent> incomingEvents;
    std::vector<MMidiEvent> pendingEvents;
    // The rendering thread's own events for its next block; never shared, so never locked.
    std::vector<MMidiEvent> blockEvents;
    std::size_t eventIndex = 0;
    // Capacity kept at least the number of groups, so activation never reallocates it.
    std::vector<MGroup*> activeGroups;
    std::uint8_t noteVelocity[128];
    double noteOnTime[128];
    std::uint8_t controllerValues[128];
    std::uint8_t program = 0;
    MGroup* selectedGroup = nullptr;
    std::atomic<bool> suspended{false};
    bool sustainPedal = false;
    double blockStartMs = 0.0;
    int lastKey = 60;
    mutable MMutex eventMutex;
    mutable MMutex structureMutex;
    mutable MMutex activeMutex;
    // Keeps the streaming thread away from an instrument being torn down or rebuilt: held by a
    // load from clear() until the new pool and zones exist, by the destructor, and by clear,
    // buildVoices, deleteVoices and MGroup::deleteZones themselves (hence re-entrant); always
    // taken before structureMutex. The streaming thread only tries it and skips a busy instrument;
    // the audio thread never takes it.
    std::recursive_mutex streamMutex;
    // streamMutex held for a scope, taken as beginLoad takes it.
    class StreamHold
    {
    public:
        explicit StreamHold(MInstrument& owner) : instrument(owner) { instrument.beginLoad(); }
        ~StreamHold() { instrument.endLoad(); }
        StreamHold(const StreamHold&) = delete;
        StreamHold& operator=(const StreamHold&) = delete;

    private:
        MInstrument& instrument;
    };
    // Loads waiting for streamMutex: the streaming thread, which takes it pass after pass, leaves
    // it to them.
    std::atomic<int> loadsWaiting{0};
    // Holds of streamMutex by loads, rebuilds and the destructor.
    std::atomic<int> loadsHolding{0};
    std::atomic<bool> nonRealtime{false};
    std::atomic<std::uint64_t> streamUnderruns{0};
    // The pool holds streaming voices (written under streamMutex).
    bool streamingPool = false;
    bool activeGroupsChangedInBlock = false;
    WUDDelegate* delegate = nullptr;
    // Set by updateParameters after a writer's writes, taken by deriveSettings.
    std::atomic<bool> settingsChanged{false};
    SettingsReadHook settingsReadHook = nullptr;
    // The last value of MInstrumentParams::lfoShape that named a table: a value that names none
    // leaves the table this shape's, whether or not a block derived it yet.
    std::atomic<std::int32_t> lfoTableShape{WUDLfoShapeTriangle};
    // The audio thread's, made by deriveSettings.
    MLFO lfo;
    MBiquadSection filterLeft;
    MBiquadSection filterRight;
    bool filterOn = false;
    MEffectsRack effects;
    float tempo = 120.0f;
    int timeSigDenominator = 4;
    float pitchBendRatio = 1.0f;
    std::atomic<float> pitchBendTarget{1.0f};
    bool pitchBendMoving = false;
    std::atomic<float> pitchBend{0.0f};
    // Set by controller 6 on the audio thread, read by setPitchBend on any.
    std::atomic<int> pitchBendRange{2};
    std::atomic<float> panLeft{1.0f};
    std::atomic<float> panRight{1.0f};
    float gainCurrent = 1.0f;
    std::atomic<float> gainTarget{1.0f};
    // Set while no block renders; read by recomputations on any thread.
    std::atomic<float> sampleRate{44100.0f};
    WUDRandom random;
    // Per-frame values of the run being rendered.
    float runBendRatio[runFrames];
    std::uint8_t runBendMoving[runFrames];
    float runLfoValue[runFrames];
    float runGainLeft[runFrames];
    float runGainRight[runFrames];
    float runFirstLeft[runFrames];
    float runFirstRight[runFrames];
    // Bits of releaseAllVoices requests from any thread, carried out at the next block start.
    std::atomic<unsigned> releaseRequests{0};
};
