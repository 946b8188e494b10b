#include "CQRV.h"

#include "WUDFiles.h"

namespace
{
// Streamed and embedded samples keep their files open for as long as an instrument is loaded.
constexpr long openFilesWanted = 2048;
} // namespace

CQRV::CQRV() : juce::AudioProcessor(makeBuses())
{
}

CQRV::~CQRV() = default;

juce::AudioProcessor::BusesProperties CQRV::makeBuses()
{
    BusesProperties buses;
    for (int pair = 1; pair <= outputPairs; ++pair)
        buses.addBus(false, "Output " + juce::String(pair), juce::AudioChannelSet::stereo(), true);
    return buses;
}

const juce::String CQRV::getName() const
{
    return pluginName;
}

void CQRV::prepareToPlay(double, int)
{
}

void CQRV::releaseResources()
{
}

void CQRV::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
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
    return !layout.outputBuses.isEmpty() && layout.outputBuses.getReference(0) == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* CQRV::createEditor()
{
    return nullptr;
}

bool CQRV::hasEditor() const
{
    return false;
}

int CQRV::getNumPrograms()
{
    return 1;
}

int CQRV::getCurrentProgram()
{
    return 0;
}

void CQRV::setCurrentProgram(int)
{
}

const juce::String CQRV::getProgramName(int)
{
    return {};
}

void CQRV::changeProgramName(int, const juce::String&)
{
}

void CQRV::getStateInformation(juce::MemoryBlock&)
{
}

void CQRV::setStateInformation(const void*, int)
{
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    WUDRaiseOpenFileLimit(openFilesWanted);
    return new CQRV();
}
