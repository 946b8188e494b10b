// Host parameters. Each writes one field of the instrument's or a group's settings record, asks
// the engine to recompute what depends on it, and has the open editor refresh its controls.
#pragma once

#include <atomic>
#include <juce_audio_processors/juce_audio_processors.h>

class CQRV;

// What every host parameter of the tree shares. While a load or restore is pending, the record a
// host value belongs in is about to be replaced, so the value is held and applied once the job's
// instrument exists and its saved settings are back (CQRV::hostValueChanged).
class CQRVEngineParameter
{
public:
    virtual ~CQRVEngineParameter() = default;

    // Writes the parameter's current value into its field and marks the record changed: what
    // depends on it follows at the engine's next block.
    virtual void applyToEngine() = 0;

    // A host value that has not reached the engine yet.
    std::atomic<bool> held{false};

protected:
    // A value that is not a number changes nothing: the parameter takes its last value back and
    // true is returned, for the value and for the one put back. Otherwise the value is remembered.
    bool refuseNonNumber(juce::AudioProcessorParameter& parameter);

private:
    std::atomic<float> lastNormalised{0.0f};
};

// A float field of the instrument's settings record.
class CQRVParameter : public juce::AudioParameterFloat, public CQRVEngineParameter
{
public:
    CQRVParameter(CQRV* processor, int id, const juce::String& name, const juce::String& label, float start,
                  float end, float defaultValue, float* target);

    void applyToEngine() override;

protected:
    void valueChanged(float newValue) override;

private:
    float* target;
    CQRV* processor;
    // The host sees "Glide Time" in seconds; the engine reads the field as milliseconds.
    float scale;
};

// An on/off field of the instrument's settings record, stored as 0 or 1.
class CQRVBoolParameter : public juce::AudioParameterBool, public CQRVEngineParameter
{
public:
    CQRVBoolParameter(CQRV* processor, int id, const juce::String& name, bool defaultValue, int* target);

    void applyToEngine() override;

protected:
    void valueChanged(bool newValue) override;

private:
    int* target;
    CQRV* processor;
};

// A float field of one group's settings record, named by its kind, which is also the last number
// of the identifier ("<group index> <kind>").
class CQRVGroupParameter : public juce::AudioParameterFloat, public CQRVEngineParameter
{
public:
    CQRVGroupParameter(CQRV* processor, int kind, const juce::String& name, const juce::String& label,
                       float start, float end, float defaultValue, int groupIndex);

    void applyToEngine() override;

protected:
    void valueChanged(float newValue) override;

private:
    CQRV* processor;
    int fieldKind;
    int groupIndex;
};
