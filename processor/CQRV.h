// The plug-in's audio processor: owns the engine's instrument, the instrument library, the
// per-user settings file, the look-and-feel and the one-thread pool that loads instruments, and
// answers the engine's callbacks.
#pragma once

#include "CEditorHooks.h"
#include "CEditorRefresh.h"
#include "CLookAndFeel.h"
#include "CMidiMirror.h"
#include "CSharedText.h"
#include "MInstrument.h"
#include "WUDDelegate.h"

#include <atomic>
#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <mutex>
#include <optional>

class CLoadStatusLink;
class CPendingAnswer;
class CQRVEngineParameter;

class CQRV : public juce::AudioProcessor,
             public juce::ListBoxModel,
             public WUDDelegate,
             public juce::VST3ClientExtensions
{
public:
    static constexpr int outputPairs = 16;
    static constexpr int meterCount = 34;
    // A load that ends sooner shows no loading overlay.
    static constexpr int overlayDelayMs = 1000;

    CQRV();
    ~CQRV() override;

    // Block processing and transport.
    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void reset() override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    // Library and programs.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& name) override;
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& event) override;
    void setInstrumentFolder(const juce::String& folder);
    juce::String getInstrumentFolder() const { return instrumentFolder.get(); }
    juce::StringArray getInstrumentPaths() const;
    juce::String getInstrumentName(const juce::String& path) const;

    // State.
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Loading. Given the number of jobs queued when the caller looked (getJobsQueued), a request
    // does nothing if another has been queued since: decided as the request is, so that none can
    // come in between.
    void loadInstrument(int index, juce::String path, juce::MemoryBlock state, bool restoreState,
                        std::optional<juce::uint64> unlessQueuedSince = std::nullopt);
    // Loads and restores queued so far, counted as each is asked for.
    juce::uint64 getJobsQueued() const { return jobsQueued.load(); }
    // The steps of a request and of its job, each seen on the thread that takes it, so that tests
    // can order them: a request arriving, before it is decided, waiting for another to be queued,
    // its job numbered, the queued jobs dropped for a load, its job started on the pool thread,
    // and the last job pending ending, the host values held meanwhile about to apply.
    enum class LoadStep
    {
        arriving,
        waitingForRequest,
        numbered,
        dropped,
        jobStarted,
        applyingHeldValues
    };
    // Set before the first request, for tests only.
    void setLoadStepObserver(std::function<void(LoadStep, juce::uint64 job)> observer)
    {
        loadStepObserver = std::move(observer);
    }
    // Until the last load asked for has ended, however many ran before it: requestedPath is on
    // its way.
    bool isLoadingInstrument() const { return jobsFinished.load() < lastLoadJob.load(); }
    // True while a load or restore is queued or running: group records may be rebuilt meanwhile.
    bool hasPendingJobs() const { return jobsQueued.load() != jobsFinished.load(); }
    bool didLoadSucceed() const { return loadSucceeded.load(); }
    // Hosts of our own ask the component whether a load is pending (CQRVLoadStatus).
    int32_t queryIAudioProcessor(const Steinberg::TUID iid, void** object) override;
    // The path of the last load that failed.
    juce::String getFailedPath() const { return failedPath.get(); }
    // Message thread: tells the user that the last load failed, unless that was told already.
    void reportLoadFailure();
    juce::String getLoadedPath() const { return loadedPath.get(); }
    // The library index of the last successful load; -1 after a scan and for a file from outside
    // the library (unlike getCurrentProgram, which hosts need to be an index they can show).
    int getLoadedProgram() const { return currentProgram.load(); }
    juce::String getRequestedPath() const { return requestedPath.get(); }

    // Engine callbacks.
    bool loadProgress(float fraction, const char* groupName, const char* sampleName) override;
    void activeGroupsChanged() override;
    void locateSampleFolder(const char* missingPath, char* answer) override;
    void parametersChanged() override;

    // Peak levels for the editor's meters: 32 channels, then the maxima of the left and right channels.
    float getMeterLevel(int index) const;
    void clearMeters();
    CMidiMirror& getMidiMirror() { return midiMirror; }

    // A host parameter changed: applied at once, or held while a load or restore is pending and
    // applied when the last pending job ends, over the settings it restored. Any thread.
    void hostValueChanged(CQRVEngineParameter& parameter);

    MInstrument& getInstrument() { return instrument; }
    // Has an open editor re-read its controls, later, on the message thread. Safe from any thread.
    void requestEditorRefresh() { editorRefresh.request(); }
    juce::PropertiesFile* getSettings() { return settings.get(); }
    juce::String getLibraryKey() const;

    // Full path of the module that holds the plug-in; empty when it cannot be found.
    static juce::String getPluginModulePath();

private:
    static BusesProperties makeBuses();
    void addParameters();
    CEditorHooks* getEditorHooks();
    // Queues the job of a request; true when it is a load (the caller shows the overlay).
    bool queueRequest(int index, const juce::String& path, juce::MemoryBlock state, bool restore, bool opens,
                      std::optional<juce::uint64> unlessQueuedSince);
    void noteLoadStep(LoadStep step, juce::uint64 job);
    void loadInstrumentJob(const juce::String& path, int index, const juce::MemoryBlock& state, bool restore,
                           juce::uint64 job);
    // A restore over the instrument the state names, which is loaded already or loads before it.
    void restoreStateJob(juce::uint64 job, const juce::String& path, const juce::MemoryBlock& rest);
    static bool canOpen(const juce::String& path);
    // The one library entry whose file name is path's, ignoring case, and its index; empty when
    // there is none or more than one.
    juce::String findInLibraryByFileName(const juce::String& path, int& index) const;
    // A state whose instrument failed to load, saved as it came until another request.
    void keepUnloadedState(juce::uint64 job, const juce::String& path, const juce::MemoryBlock& rest);
    void restoreState(const juce::MemoryBlock& rest);
    // Numbers a job. A job that chooses an instrument or a state also becomes what a save names
    // until it has run, and ends any kept block.
    juce::uint64 noteJobQueued(const juce::String& path, const juce::MemoryBlock& rest, bool chooses,
                               bool restore);
    // The last choice was a restore whose block is kept, or may be once its job has run.
    bool isRestoredProjectKept();
    // The instrument that plays, or will once the loads asked for have ended.
    juce::String getPlayingPath() const;
    // The path whose program hosts are told: the one held for a project, else the playing one.
    juce::String getProgramPath() const;
    // Keeps the program hosts are told as it is, until a request lets it go.
    void holdProgram();
    void releaseProgram();
    // A job changes the instrument from startRebuild, which suspends audio processing, to
    // finishRebuild, which applies the rate and the host values that came meanwhile and resumes.
    void startRebuild();
    void finishRebuild(juce::uint64 job);
    // Once the job has left everything in place (any thread): callers then see no pending job.
    void noteJobFinished(juce::uint64 job);
    void applyHeldHostValues();
    void dropHeldHostValues();
    void instrumentLoaded(const juce::String& path);
    void locateMissingSample(const juce::String& path, const std::shared_ptr<CPendingAnswer>& request);
    // Pool thread, before a job changes the instrument: waits until the message thread is idle.
    void waitForMessageThread();
    // Makes a request that the destructor can abandon; false, and abandoned, once shutting down.
    bool registerPending(const std::shared_ptr<CPendingAnswer>& request);
    // The answer, or empty when the request was abandoned.
    juce::String waitForAnswer(const std::shared_ptr<CPendingAnswer>& request);
    void renderIntoBuses(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void clearUnfilledChannels(juce::AudioBuffer<float>& buffer);
    void followHostTempo();

    MInstrument instrument;
    juce::String vendorName;
    juce::String pluginName;
    juce::StringArray instrumentPaths;
    juce::HashMap<juce::String, juce::String> instrumentNames;
    // Guards the library list and names while a rescan rebuilds them on another thread.
    juce::CriticalSection libraryLock;
    CSharedText loadedPath;
    std::atomic<int> currentProgram{-1};
    CSharedText requestedPath;
    std::atomic<bool> loadSucceeded{true};
    CSharedText failedPath;
    // The user has been told of the last failed load.
    std::atomic<bool> failureShown{true};
    std::unique_ptr<juce::PropertiesFile> settings;
    CLookAndFeel lookAndFeel;
    CSharedText instrumentFolder;
    std::atomic<float> meterLevels[meterCount];
    CMidiMirror midiMirror;

    // While a job changes the instrument, prepareToPlay only records the host's rate: the job
    // applies it once its instrument exists. While a load or restore is pending reset does nothing.
    std::atomic<double> hostSampleRate{44100.0};
    // Set first thing in the destructor: loads cancel, prompts answer empty, waits are released.
    std::atomic<bool> shuttingDown{false};
    // The newest queued load or restore, so that a state saved before it runs names what it will
    // produce. Jobs count up as they are queued and as they finish; the pool runs them in order.
    // Also held while a job's end or prepareToPlay applies the host's rate, so that the two never
    // rebuild the rate's buffers at once and neither misses the other's rate.
    std::mutex requestLock;
    juce::String pendingPath;
    juce::MemoryBlock pendingRest;
    std::atomic<juce::uint64> jobsQueued{0};
    std::atomic<juce::uint64> jobsFinished{0};
    // A job is changing the instrument: prepareToPlay leaves the rate to it.
    bool rebuilding = false;
    // Host values being applied outside any job, which a job about to change the instrument waits
    // for.
    std::atomic<int> hostValuesApplying{0};
    // The newest queued load: while it has not finished, requestedPath is on its way.
    std::atomic<juce::uint64> lastLoadJob{0};
    // Whether requestedPath's file opened when it was asked for: one that does not loads nothing.
    std::atomic<bool> requestOpens{true};
    // While the newest load asked for is a project's whose file opens but is in no library, the
    // path whose program hosts are told: the one they were told when the project was asked for.
    mutable std::mutex heldProgramLock;
    std::optional<juce::String> heldProgramPath;
    // The newest job that chose an instrument or a state, and whether it was a restore
    // (requestLock). Asking again for what plays chooses nothing.
    juce::uint64 lastChoiceJob = 0;
    bool lastChoiceRestores = false;
    // Held from a request's decision until its job is queued (queueRequest).
    std::mutex requestSteps;
    std::function<void(LoadStep, juce::uint64)> loadStepObserver;
    // The block of the last choice, a restore whose instrument did not load (requestLock); empty
    // otherwise.
    juce::MemoryBlock keptState;

    // Every host parameter, for the held values; complete once parametersBuilt is set (the first
    // load may end while the constructor still builds the tree).
    std::vector<CQRVEngineParameter*> engineParameters;
    std::atomic<bool> parametersBuilt{false};

    std::mutex pendingLock;
    std::shared_ptr<CPendingAnswer> pendingAnswer;
    std::unique_ptr<juce::FileChooser> sampleChooser;

    CEditorRefresh editorRefresh{*this};
    // The link through which the component's answers to hosts of ours that ask whether a load is
    // pending reach this processor; cut as it is destroyed, since a host may hold an answer longer.
    std::shared_ptr<CLoadStatusLink> loadStatusLink;

    // Output pairs rendered here first, then copied to the buses the host enabled.
    juce::AudioBuffer<float> renderBuffer;

    juce::ThreadPool loadPool{1};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CQRV)
};
