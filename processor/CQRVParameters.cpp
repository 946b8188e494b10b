// The host parameter tree: 93 parameters in three top-level groups. Identifiers are the control
// ids the editor uses for the same fields; they become the host's parameter ids and never change.
#include "CQRV.h"
#include "CQRVParameter.h"

namespace
{
constexpr int groupParameterGroups = 10;

struct GroupKind
{
    int kind;
    const char* word;
    const char* label;
    float start, end, defaultValue;
};

constexpr GroupKind groupKinds[] = {
    {100, "Gain", "dB", -60.0f, 6.0f, 0.0f},        {106, "Pan", "", -1.0f, 1.0f, 0.0f},
    {107, "Tune", "semitone", -12.0f, 12.0f, 0.0f}, {101, "Attack", "", 0.0f, 2.0f, 1.0f},
    {102, "Decay", "", 0.0f, 2.0f, 1.0f},           {103, "Sustain", "", 0.0f, 2.0f, 1.0f},
    {104, "Release", "", 0.0f, 2.0f, 1.0f},
};

std::unique_ptr<juce::AudioProcessorParameterGroup> makeGroup(const juce::String& id,
                                                              const juce::String& name)
{
    return std::make_unique<juce::AudioProcessorParameterGroup>(id, name, "-");
}
} // namespace

void CQRV::addParameters()
{
    auto& p = instrument.params;
    auto unit = [this](int id, const char* name, float* field)
    { return std::make_unique<CQRVParameter>(this, id, name, "", 0.0f, 1.0f, 0.0f, field); };
    auto toggle = [this](int id, const char* name, int32_t* field)
    { return std::make_unique<CQRVBoolParameter>(this, id, name, false, field); };

    auto instrumentGroup = makeGroup("instrument", "Instrument Parameters");
    instrumentGroup->addChild(
        std::make_unique<CQRVParameter>(this, 2, "Gain", "dB", -60.0f, 6.0f, 0.0f, &p.gain));
    instrumentGroup->addChild(std::make_unique<CQRVParameter>(this, 3, "Pan", "", -1.0f, 1.0f, 0.0f, &p.pan));
    instrumentGroup->addChild(
        std::make_unique<CQRVParameter>(this, 1, "Glide Time", "s", 0.0f, 1.0f, 0.0f, &p.glideTime));
    instrumentGroup->addChild(std::make_unique<CQRVParameter>(this, 10, "Filter Cutoff Frequency", "", 0.0f,
                                                              1.0f, 1.0f, &p.filterCutoff));
    instrumentGroup->addChild(
        std::make_unique<CQRVParameter>(this, 4, "LFO Rate", "hz", 0.001f, 20.0f, 1.0f, &p.lfoRate));
    instrumentGroup->addChild(
        std::make_unique<CQRVParameter>(this, 5, "LFO Depth", "", 0.0f, 1.0f, 1.0f, &p.lfoDepth));
    addParameterGroup(std::move(instrumentGroup));

    auto distortion = makeGroup("dist", "Distortion Parameters");
    distortion->addChild(toggle(200, "Distortion Enable", &p.distortionEnable));
    distortion->addChild(unit(400, "Distortion Drive", &p.distortionDrive));
    distortion->addChild(unit(401, "Distortion Gain", &p.distortionGain));
    distortion->addChild(unit(402, "Distortion Mix", &p.distortionMix));

    auto delay = makeGroup("delay", "Delay Parameters");
    delay->addChild(toggle(201, "Delay Enable", &p.delayEnable));
    delay->addChild(
        std::make_unique<CQRVParameter>(this, 405, "Delay Time", "s", 0.0f, 8.0f, 0.0f, &p.delayTime));
    delay->addChild(unit(406, "Delay Feedback", &p.delayFeedback));
    delay->addChild(unit(407, "Delay Mix", &p.delayMix));

    auto chorus = makeGroup("chorus", "Chorus Parameters");
    chorus->addChild(toggle(202, "Chorus Enable", &p.chorusEnable));
    chorus->addChild(unit(409, "Chorus Mod", &p.chorusMod));
    chorus->addChild(unit(408, "Chorus Frequency", &p.chorusFrequency));
    chorus->addChild(unit(410, "Chorus Mix", &p.chorusMix));

    auto reverb = makeGroup("reverb", "Reverb Parameters");
    reverb->addChild(toggle(203, "Reverb Enable", &p.reverbEnable));
    reverb->addChild(unit(411, "Reverb Size", &p.reverbSize));
    reverb->addChild(unit(412, "Reverb Damping", &p.reverbDamping));
    reverb->addChild(unit(413, "Reverb Width", &p.reverbWidth));
    reverb->addChild(unit(414, "Reverb Mix", &p.reverbMix));

    auto effects = makeGroup("fxs", "Effect Parameters");
    effects->addChild(std::move(distortion), std::move(delay), std::move(chorus), std::move(reverb));
    addParameterGroup(std::move(effects));

    auto groups = makeGroup("groups", "Group Parameters");
    for (int n = 1; n <= groupParameterGroups; ++n)
    {
        // The identifier keeps its trailing blank: hosts store parameters by these names.
        const juce::String id = "Group " + juce::String(n) + " ";
        auto group = makeGroup(id, id + " Parameters");
        for (const auto& kind : groupKinds)
            group->addChild(std::make_unique<CQRVGroupParameter>(
                this, kind.kind, id + kind.word, kind.label, kind.start, kind.end, kind.defaultValue, n - 1));
        groups->addChild(std::move(group));
    }
    addParameterGroup(std::move(groups));

    for (auto* parameter : getParameters())
        if (auto* engineParameter = dynamic_cast<CQRVEngineParameter*>(parameter))
            engineParameters.push_back(engineParameter);
    parametersBuilt = true;
}

void CQRV::hostValueChanged(CQRVEngineParameter& parameter)
{
    // Held first, then applied at once unless a job is pending: the job applies it once its
    // instrument exists, and whoever takes the held value applies it.
    parameter.held = true;
    if (!hasPendingJobs())
    {
        // Counted while it may apply, so that a job queued meanwhile starts changing the
        // instrument only after it (startRebuild). Once a job is pending, values no longer count
        // themselves in, so that job waits only for the few that came before it.
        hostValuesApplying.fetch_add(1);
        if (!hasPendingJobs() && parameter.held.exchange(false))
            parameter.applyToEngine();
        hostValuesApplying.fetch_sub(1);
    }
    requestEditorRefresh();
}

void CQRV::applyHeldHostValues()
{
    if (!parametersBuilt)
        return;
    for (auto* parameter : engineParameters)
        if (parameter->held.exchange(false))
            parameter->applyToEngine();
}

void CQRV::dropHeldHostValues()
{
    if (!parametersBuilt)
        return;
    for (auto* parameter : engineParameters)
        parameter->held = false;
}
