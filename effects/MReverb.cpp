// The only engine source that includes the framework: its reverb is header-only, and the module
// header needs nothing compiled from the framework but the build-mode sentinel defined below.
#include "MReverb.h"

// The module header asks for the project-wide settings header, which the engine does not have.
#define JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED 1
#include <juce_audio_basics/juce_audio_basics.h>

#include <new>

// The framework checks at link time that every unit was built in the same mode by referring to a
// constructor that its core module defines. The engine links without that module (tests, tools),
// so it defines the constructor weakly; in the plug-in the module's own definition takes over.
#if JUCE_DEBUG
__attribute__((weak)) juce::this_will_fail_to_link_if_some_of_your_compile_units_are_built_in_debug_mode::
    this_will_fail_to_link_if_some_of_your_compile_units_are_built_in_debug_mode() noexcept
{
}
#else
__attribute__((weak)) juce::this_will_fail_to_link_if_some_of_your_compile_units_are_built_in_release_mode::
    this_will_fail_to_link_if_some_of_your_compile_units_are_built_in_release_mode() noexcept
{
}
#endif

namespace
{

juce::Reverb& reverbIn(unsigned char* storage)
{
    return *std::launder(reinterpret_cast<juce::Reverb*>(storage));
}

const juce::Reverb& reverbIn(const unsigned char* storage)
{
    return *std::launder(reinterpret_cast<const juce::Reverb*>(storage));
}

} // namespace

MReverb::MReverb()
{
    static_assert(sizeof(juce::Reverb) <= storageSize && alignof(juce::Reverb) <= 16);
    new (storage) juce::Reverb();
}

MReverb::~MReverb()
{
    reverbIn(storage).~Reverb();
}

void MReverb::setParameters(float roomSize, float damping, float wetLevel, float dryLevel, float width)
{
    juce::Reverb::Parameters p;
    p.roomSize = roomSize;
    p.damping = damping;
    p.wetLevel = wetLevel;
    p.dryLevel = dryLevel;
    p.width = width;
    p.freezeMode = 0.0f;
    reverbIn(storage).setParameters(p);
}

void MReverb::setSampleRate(double rate)
{
    reverbIn(storage).setSampleRate(rate);
}

void MReverb::reset()
{
    reverbIn(storage).reset();
}

void MReverb::processStereo(float& left, float& right)
{
    reverbIn(storage).processStereo(&left, &right, 1);
}

MReverb::Parameters MReverb::getParameters() const
{
    const juce::Reverb::Parameters& p = reverbIn(storage).getParameters();
    return {p.roomSize, p.damping, p.wetLevel, p.dryLevel, p.width, p.freezeMode};
}
