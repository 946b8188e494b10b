#include "CQRV.h"

#include "CLoadStatusAnswer.h"
#include "CPendingAnswer.h"
#include "CQRVGUI.h"
#include "CQRVPaths.h"
#include "CQRVSettingsFile.h"
#include "WUDFiles.h"

#include <xmmintrin.h>

namespace
{
// Streamed and embedded samples keep their files open for as long as an instrument is loaded.
constexpr long openFilesWanted = 2048;
constexpr int settingsSaveDelayMs = 3000;
// MXCSR flush-to-zero (bit 15) and denormals-are-zero (bit 6).
constexpr unsigned int flushDenormalsBits = 0x8040;
// Before a load job that is still running gives up, when the processor is destroyed.
constexpr int shutdownWaitMs = 5000;
constexpr int initialRenderFrames = 4096;
} // namespace

CQRV::CQRV() : juce::AudioProcessor(makeBuses()), loadStatusLink(std::make_shared<CLoadStatusLink>(*this))
{
    auto options = CQRVSettingsFileOptions();
    options.millisecondsBeforeSaving = settingsSaveDelayMs;
    settings = std::make_unique<juce::PropertiesFile>(options);

    // Blocks longer than this before the host's first prepareToPlay are rendered in parts.
    renderBuffer.setSize(2 * outputPairs, initialRenderFrames);
    clearMeters();
    _mm_setcsr(_mm_getcsr() | flushDenormalsBits);

    instrumentFolder.exchange(CQRVDefaultLibraryFolder(getPluginModulePath()));
    pluginName = "Corvala";
    vendorName = "Vollmarch";
    const juce::String stored = settings->getValue(getLibraryKey(), {});
    if (stored.isNotEmpty() && juce::File::isAbsolutePath(stored) && juce::File(stored).isDirectory())
        instrumentFolder.exchange(stored);

    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);

    instrument.setDelegate(this);
    loadSucceeded = true;

    setInstrumentFolder(instrumentFolder.get());
    addParameters();
}

CQRV::~CQRV()
{
    // An answer a host still holds says from now on that nothing is pending.
    loadStatusLink->cut();
    if (settings != nullptr)
        settings->saveIfNeeded();

    // Stop loading before anything the job uses goes away: progress now cancels the load, a prompt
    // answers empty, the end-of-load call is skipped and a job waiting for the message thread is
    // released.
    shuttingDown = true;
    {
        std::lock_guard<std::mutex> lock(pendingLock);
        if (pendingAnswer != nullptr)
            pendingAnswer->abandon();
    }
    sampleChooser.reset();
    loadPool.removeAllJobs(true, shutdownWaitMs);

    settings.reset();
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

juce::AudioProcessor::BusesProperties CQRV::makeBuses()
{
    BusesProperties buses;
    for (int pair = 1; pair <= outputPairs; ++pair)
        buses.addBus(false, "Output " + juce::String(pair), juce::AudioChannelSet::stereo(), true);
    return buses;
}

juce::String CQRV::getPluginModulePath()
{
    return juce::String::fromUTF8(WUDModulePath(reinterpret_cast<const void*>(&createPluginFilter)).c_str());
}

juce::String CQRV::getLibraryKey() const
{
    return vendorName + ":" + pluginName + ".instruments";
}

const juce::String CQRV::getName() const
{
    return pluginName;
}

double CQRV::getTailLengthSeconds() const
{
    return 0.0;
}

bool CQRV::acceptsMidi() const
{
    return true;
}

bool CQRV::producesMidi() const
{
    return false;
}

bool CQRV::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return !layout.outputBuses.isEmpty() &&
           layout.outputBuses.getReference(0) == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* CQRV::createEditor()
{
    editorRefresh.dropProgress();
    return new CQRVGUI(*this);
}

bool CQRV::hasEditor() const
{
    return true;
}

CEditorHooks* CQRV::getEditorHooks()
{
    return dynamic_cast<CEditorHooks*>(getActiveEditor());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    WUDRaiseOpenFileLimit(openFilesWanted);
    return new CQRV();
}
