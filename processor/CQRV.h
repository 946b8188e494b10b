// The plug-in's audio processor as hosts see it: sixteen stereo outputs, MIDI in, no MIDI out.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class CQRV : public juce::AudioProcessor
{
public:
    static constexpr int outputPairs = 16;

    CQRV();
    ~CQRV() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& name) override;

    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

private:
    static BusesProperties makeBuses();

    juce::String pluginName{"Corvala"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CQRV)
};
