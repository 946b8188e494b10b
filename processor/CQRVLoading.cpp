// Background loading: every load goes through loadInstrument and runs on the one pool thread
// with audio processing suspended; the engine reports back through the delegate operations.
#include "CQRV.h"

#include "CPendingAnswer.h"
#include "CQRVPaths.h"
#include "CQRVStateBlock.h"
#include "WUDFiles.h"
#include "WUDText.h"

#include <thread>

namespace
{
constexpr int answerBufferBytes = WUDDelegate::answerSize;

// Whether a box or a chooser can be put up: the framework's answer on every platform (Windows has
// no DISPLAY variable). On Linux it finds no screen where it can reach no X server, so a headless
// run shows nothing. On the message thread only.
bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// Case folded the same way whatever locale the host has set.
bool equalIgnoringCase(const juce::String& a, const juce::String& b)
{
    return WUDEqualsIgnoringCase(a.toStdString(), b.toStdString());
}
} // namespace

// A queued load or restore. The pool runs them one at a time, in the order queued.
class CQRVJob : public juce::ThreadPoolJob
{
public:
    CQRVJob(const char* name, std::function<void()> work) : juce::ThreadPoolJob(name), body(std::move(work))
    {
    }

    JobStatus runJob() override
    {
        body();
        return jobHasFinished;
    }

private:
    std::function<void()> body;
};

juce::uint64 CQRV::noteJobQueued(const juce::String& path, const juce::MemoryBlock& rest, bool chooses,
                                 bool restore)
{
    std::lock_guard<std::mutex> lock(requestLock);
    // Host values sent before this job are older than the settings it brings.
    dropHeldHostValues();
    const auto job = ++jobsQueued;
    if (!chooses)
        return job;
    pendingPath = path;
    // replaceAll, not assignment: copying an empty block hands memcpy a null pointer.
    pendingRest.replaceAll(rest.getData(), rest.getSize());
    // Another choice of instrument, or the same state again, which its own job keeps if need be.
    keptState.reset();
    lastChoiceJob = job;
    lastChoiceRestores = restore;
    return job;
}

void CQRV::startRebuild()
{
    suspendProcessing(true);
    {
        std::lock_guard<std::mutex> lock(requestLock);
        rebuilding = true;
    }
    // A host value that found no job pending may still be on its way into the instrument; the
    // job changes the instrument only after it. Such values never wait, so neither does this
    // for long.
    while (hostValuesApplying.load() != 0)
        std::this_thread::yield();
}

void CQRV::finishRebuild(juce::uint64 job)
{
    {
        std::lock_guard<std::mutex> lock(requestLock);
        // A rate the host set while the job ran, which prepareToPlay only recorded.
        const auto rate = static_cast<float>(hostSampleRate.load());
        if (instrument.getSampleRate() != rate)
            instrument.setSampleRate(rate);
        // Host values sent while jobs were pending were sent after their settings: they win. No
        // job can be queued meanwhile (noteJobQueued takes this lock).
        if (job == jobsQueued)
            applyHeldHostValues();
        rebuilding = false;
    }
    suspendProcessing(false);
}

void CQRV::noteJobFinished(juce::uint64 job)
{
    std::lock_guard<std::mutex> lock(requestLock);
    // Told once or twice (an open editor hears of the end first); the step is seen before the end
    // shows, so that an observer set once the jobs are seen to have ended is never read after.
    const bool ends = jobsFinished < job;
    if (ends && job == jobsQueued)
        noteLoadStep(LoadStep::applyingHeldValues, job);
    if (ends)
        jobsFinished = job;
    // A value that arrived after the held ones were applied, and still saw this job pending. Looked
    // for and applied under the lock, as finishRebuild does: a job queued in between would hold
    // the values sent with it for its own instrument, and they would land on this one instead.
    if (!hasPendingJobs())
        applyHeldHostValues();
}

void CQRV::loadInstrument(int index, juce::String path, juce::MemoryBlock state, bool restore,
                          std::optional<juce::uint64> unlessQueuedSince)
{
    if (shuttingDown)
        return;
    {
        const juce::ScopedLock lock(libraryLock);
        if (index < 0 || index >= instrumentPaths.size() || path.isNotEmpty())
        {
            // A path that the system takes for an entry's name is that entry, spelt as the library
            // spells it, from the request on: the program reported, the state saved and a request
            // for the entry again all see the entry. Only Windows takes another case for the same
            // name; on Linux "a.wud" beside "A.wud" is a file, and an entry, of its own.
            const std::string wanted = path.toStdString();
            for (int i = 0; i < instrumentPaths.size(); ++i)
                if (WUDPathsEqual(instrumentPaths[i].toStdString(), wanted))
                {
                    index = i;
                    path = instrumentPaths[i];
                    break;
                }
        }
        else
            path = instrumentPaths[index];
    }
    // A project opened where its instrument is not (moved, another machine, another system) asks
    // for the one library entry of its file name instead, as if it had named it: its path and its
    // program are what the request stands for from now on.
    bool opens = path.isNotEmpty() && canOpen(path);
    if (restore && path.isNotEmpty() && !opens)
        if (const auto entry = findInLibraryByFileName(path, index); entry.isNotEmpty())
        {
            path = entry;
            opens = true;
        }
    if (!queueRequest(index, path, std::move(state), restore, opens, unlessQueuedSince))
        return;

    std::string unused;
    const auto colour = juce::Colour(MInstrument::peekFile(path.toStdString(), unused, true));
    // A host may restore state or choose a program on another thread; the editor is reached on
    // the message thread only.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        editorRefresh.requestOverlay(colour, overlayDelayMs);
    else if (auto* hooks = getEditorHooks())
    {
        hooks->setLoadingColour(colour);
        hooks->showLoadingOverlay(overlayDelayMs);
    }
}

bool CQRV::queueRequest(int index, const juce::String& path, juce::MemoryBlock state, bool restore,
                        bool opens, std::optional<juce::uint64> unlessQueuedSince)
{
    // Deciding, numbering the job, dropping the queued ones and queueing it is one step: two
    // requests at once (a program change on the message thread, a state from the host's thread)
    // then queue their jobs in the order they are numbered, and a later one never drops an
    // earlier one's job after it was queued.
    noteLoadStep(LoadStep::arriving, 0);
    std::unique_lock<std::mutex> step(requestSteps, std::try_to_lock);
    if (!step.owns_lock())
    {
        noteLoadStep(LoadStep::waitingForRequest, 0);
        step.lock();
    }
    // The caller decided on what it saw then; a request queued since, from any thread, is newer.
    if (unlessQueuedSince && jobsQueued.load() != *unlessQueuedSince)
        return false;

    // Asking again for the requested path does nothing, even after its load failed; but a state
    // lays its settings only over the instrument it names, so it loads a path whose last load
    // failed again.
    const bool requestedIsThere = isLoadingInstrument() || loadSucceeded.load();
    if (path.isEmpty() || (path == requestedPath.get() && (!restore || requestedIsThere)))
    {
        if (!restore || state.getSize() == 0)
            return false;
        const auto job = noteJobQueued(path, state, true, true);
        noteLoadStep(LoadStep::numbered, job);
        loadPool.addJob(new CQRVJob("restore state",
                                    [this, job, path, rest = std::move(state)]
                                    {
                                        noteLoadStep(LoadStep::jobStarted, job);
                                        waitForMessageThread();
                                        // The group records and their zones are rewritten.
                                        startRebuild();
                                        restoreStateJob(job, path, rest);
                                        finishRebuild(job);
                                        noteJobFinished(job);
                                    }),
                        true);
        return false;
    }

    // Asking again for the instrument that plays, while the project restored last waits for an
    // instrument that did not load (or will not), chooses nothing: that project stays the one
    // saved, and the jobs queued before stay queued. The instrument is loaded again all the same,
    // as a failed load may have left it empty.
    const bool chooses = restore || path != getPlayingPath() || !isRestoredProjectKept();
    // A file in no library has no program of its own. While a project that names one that opens
    // loads, and after its load has ended either way, hosts are told the program they were told
    // before: the framework reads the program before and after the load may have ended, and asks
    // for the one it read first when the two differ, which would drop the project. Held before
    // the request shows, let go once the next one does.
    const bool holdsProgram = restore && opens && !juce::isPositiveAndBelow(index, getNumPrograms());
    if (holdsProgram)
        holdProgram();
    requestOpens = opens;
    requestedPath.exchange(path);
    const auto job = noteJobQueued(path, state, chooses, restore);
    lastLoadJob = job;
    if (!holdsProgram)
        releaseProgram();
    noteLoadStep(LoadStep::numbered, job);
    // Queued jobs give way to this one; a running one is not waited for: it may itself be waiting
    // for the message thread, which is often this one. The new job runs after it.
    if (chooses)
        loadPool.removeAllJobs(false, 0);
    noteLoadStep(LoadStep::dropped, job);
    loadPool.addJob(new CQRVJob("load instrument",
                                [this, job, path, index, restore, state = std::move(state)]
                                {
                                    noteLoadStep(LoadStep::jobStarted, job);
                                    waitForMessageThread();
                                    loadInstrumentJob(path, index, state, restore, job);
                                }),
                    true);
    return true;
}

void CQRV::noteLoadStep(LoadStep step, juce::uint64 job)
{
    if (loadStepObserver)
        loadStepObserver(step, job);
}

void CQRV::loadInstrumentJob(const juce::String& path, int index, const juce::MemoryBlock& state,
                             bool restore, juce::uint64 job)
{
    juce::MessageManager::callAsync([] { juce::MouseCursor::showWaitCursor(); });
    startRebuild();

    const bool succeeded = instrument.loadFile(path.toStdString());
    // The host may have changed the rate while the load was queued or ran; zones derive their
    // values from it.
    instrument.setSampleRate(static_cast<float>(hostSampleRate.load()));
    if (succeeded)
    {
        loadedPath.exchange(path);
        currentProgram = index;
        // The controller resets the load queued act now, before the saved settings are laid
        // over the new instrument: at the next block they would undo what the state restores.
        instrument.dispatchQueuedEvents();
        restoreState(state);
    }
    else
    {
        failedPath.exchange(path);
        failureShown = false;
        // The user's settings stay in the project until another instrument is chosen.
        if (restore)
            keepUnloadedState(job, path, state);
    }
    loadSucceeded = succeeded;
    // Before the first block after the load: whatever the host set meanwhile.
    finishRebuild(job);
    juce::MessageManager::callAsync([] { juce::MouseCursor::hideWaitCursor(); });

    // The end of the load on the message thread, for an open editor. The job counts as finished
    // there first, so that the editor reads the new instrument at once; it changes nothing more.
    if (!shuttingDown && getActiveEditor() != nullptr)
    {
        auto request = std::make_shared<CPendingAnswer>();
        if (registerPending(request))
        {
            juce::MessageManager::callAsync(
                [this, request, path, job]
                {
                    if (request->isAbandoned())
                        return;
                    noteJobFinished(job);
                    instrumentLoaded(path);
                    request->answer({});
                });
            waitForAnswer(request);
        }
    }
    noteJobFinished(job);
}

bool CQRV::canOpen(const juce::String& path)
{
    std::FILE* file = WUDOpenFile(path.toStdString());
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

juce::String CQRV::findInLibraryByFileName(const juce::String& path, int& index) const
{
    const juce::String name = CQRVFileNameOf(path);
    int found = -1;
    const juce::ScopedLock lock(libraryLock);
    for (int i = 0; i < instrumentPaths.size(); ++i)
        if (equalIgnoringCase(CQRVFileNameOf(instrumentPaths[i]), name))
        {
            // Two of that name: neither is known to be the one the project meant.
            if (found >= 0)
                return {};
            found = i;
        }
    if (found < 0)
        return {};
    index = found;
    return instrumentPaths[found];
}

void CQRV::restoreStateJob(juce::uint64 job, const juce::String& path, const juce::MemoryBlock& rest)
{
    // What blocks kept for later (controllers, the resets a controller asked for) acts now, before
    // the settings are laid: afterwards it would undo what the state restores.
    instrument.dispatchQueuedEvents();
    // A state lays its settings only over the instrument it names. Asked for again while its
    // instrument's load was under way, it ends as that load does: when the load failed, its block
    // is kept as it came and the instrument that plays keeps its settings.
    if (loadSucceeded)
        restoreState(rest);
    else
        keepUnloadedState(job, path, rest);
}

bool CQRV::isRestoredProjectKept()
{
    std::lock_guard<std::mutex> lock(requestLock);
    return lastChoiceRestores && (!keptState.isEmpty() || jobsFinished < lastChoiceJob);
}

juce::String CQRV::getPlayingPath() const
{
    // While a load is on its way, the instrument it asks for: hosts skip a request for the
    // program this answers, so a request for the loaded one during another load would otherwise
    // be lost. A file that does not open loads nothing, so what plays goes on playing; a load
    // that fails falls back to it too.
    return isLoadingInstrument() && requestOpens.load() ? requestedPath.get() : loadedPath.get();
}

juce::String CQRV::getProgramPath() const
{
    std::lock_guard<std::mutex> lock(heldProgramLock);
    return heldProgramPath.has_value() ? *heldProgramPath : getPlayingPath();
}

void CQRV::holdProgram()
{
    std::lock_guard<std::mutex> lock(heldProgramLock);
    // A project asked for again, while the program of the one before it is held, keeps that.
    if (!heldProgramPath.has_value())
        heldProgramPath = getPlayingPath();
}

void CQRV::releaseProgram()
{
    std::lock_guard<std::mutex> lock(heldProgramLock);
    heldProgramPath.reset();
}

void CQRV::keepUnloadedState(juce::uint64 job, const juce::String& path, const juce::MemoryBlock& rest)
{
    std::lock_guard<std::mutex> lock(requestLock);
    // A later request has chosen another instrument or state already.
    if (job != lastChoiceJob)
        return;
    keptState.reset();
    CQRVAppendStatePath(keptState, path);
    keptState.append(rest.getData(), rest.getSize());
}

void CQRV::instrumentLoaded(const juce::String& path)
{
    auto* hooks = getEditorHooks();
    if (hooks != nullptr)
        hooks->hideLoadingOverlay();
    if (loadSucceeded)
    {
        if (hooks != nullptr)
            hooks->applyInstrumentLayout();
        updateHostDisplay();
        return;
    }
    if (hooks != nullptr)
        hooks->instrumentFailedToLoad(path);
    reportLoadFailure();
}

void CQRV::reportLoadFailure()
{
    // Once per failed load: an editor opened later says it again only when it has nothing else
    // to show.
    if (loadSucceeded || failureShown.exchange(true) || !hasDisplay())
        return;
    juce::NativeMessageBox::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon, pluginName,
                                                "Unable to load this instrument: " + failedPath.get());
}

void CQRV::waitForMessageThread()
{
    // Editor code on the message thread reads the instrument only while no job is pending; a job
    // requested from another thread may have been queued while such code was already reading.
    // Once the message thread has run this call, whatever it was doing then has finished.
    if (shuttingDown || getActiveEditor() == nullptr)
        return;
    auto request = std::make_shared<CPendingAnswer>();
    if (!registerPending(request))
        return;
    juce::MessageManager::callAsync([request] { request->answer({}); });
    waitForAnswer(request);
}

bool CQRV::registerPending(const std::shared_ptr<CPendingAnswer>& request)
{
    std::lock_guard<std::mutex> lock(pendingLock);
    if (shuttingDown)
    {
        request->abandon();
        return false;
    }
    pendingAnswer = request;
    return true;
}

juce::String CQRV::waitForAnswer(const std::shared_ptr<CPendingAnswer>& request)
{
    const juce::String answer = request->waitForAnswer();
    std::lock_guard<std::mutex> lock(pendingLock);
    if (pendingAnswer == request)
        pendingAnswer.reset();
    return answer;
}

bool CQRV::loadProgress(float fraction, const char*, const char*)
{
    if (shuttingDown)
        return false;
    editorRefresh.postProgress(fraction);
    return true;
}

void CQRV::activeGroupsChanged()
{
    requestEditorRefresh();
}

void CQRV::parametersChanged()
{
    requestEditorRefresh();
}

void CQRV::locateSampleFolder(const char* missingPath, char* answer)
{
    answer[0] = '\0';
    if (shuttingDown || missingPath == nullptr)
        return;
    auto request = std::make_shared<CPendingAnswer>();
    if (!registerPending(request))
        return;
    const juce::String samplePath = juce::String::fromUTF8(missingPath);
    juce::MessageManager::callAsync(
        [this, request, samplePath]
        {
            if (!request->isAbandoned())
                locateMissingSample(samplePath, request);
        });
    // An answer that does not fit is not cut: a cut path would name another file.
    const juce::String found = waitForAnswer(request);
    const size_t bytes = found.getNumBytesAsUTF8();
    if (bytes == 0 || bytes >= static_cast<size_t>(answerBufferBytes))
        return;
    std::memcpy(answer, found.toRawUTF8(), bytes);
    answer[bytes] = '\0';
}

void CQRV::locateMissingSample(const juce::String& path, const std::shared_ptr<CPendingAnswer>& request)
{
    const juce::String root = settings->getValue("missing folder", {});
    const juce::String name = CQRVFileNameOf(path);

    juce::String found = CQRVFindFileInFolders(CQRVParentOf(path), name);
    if (found.isEmpty() && root.isNotEmpty())
        found = CQRVFindFileInFolders(root, name);
    if (found.isNotEmpty() || !hasDisplay())
    {
        request->answer(found);
        return;
    }

    const juce::File start = juce::File::isAbsolutePath(root) ? juce::File(root) : juce::File();
    sampleChooser = std::make_unique<juce::FileChooser>("Locate Sample Folder for " + name, start, "*", true);
    sampleChooser->launchAsync(juce::FileBrowserComponent::openMode |
                                   juce::FileBrowserComponent::canSelectDirectories,
                               [this, request, name](const juce::FileChooser& chooser)
                               {
                                   if (request->isAbandoned())
                                       return;
                                   const auto results = chooser.getResults();
                                   if (results.isEmpty())
                                   {
                                       request->answer({});
                                       return;
                                   }
                                   const juce::String folder = results.getFirst().getFullPathName();
                                   settings->setValue("missing folder", folder);
                                   request->answer(CQRVFindFileInFolders(folder, name));
                               });
}
