// A processor and a control binding made on the test program's message thread, with widgets that
// carry layout properties as the player gives them.
#pragma once

#include "CControlBinding.h"
#include "CMessageThread.h"
#include "CQRV.h"
#include "CQRVTestParameters.h"
#include "MGroup.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

class CBindingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        CMessageThread::run([this] { binding = std::make_unique<CControlBinding>(*processor); });
    }

    void TearDown() override
    {
        CMessageThread::run([this] { binding.reset(); });
        processor.reset();
    }

    MInstrument& instrument() { return processor->getInstrument(); }

    // Adds groups until the instrument has `count` ("Default Group" is group 0).
    void addGroupsUpTo(int count)
    {
        while (instrument().getNumGroups() < count)
            instrument().addGroup("G" + std::to_string(instrument().getNumGroups()));
    }

    // A knob as the player builds it: range 0 to 1 without a step.
    static std::unique_ptr<juce::Slider> makeKnob(const juce::var& id, const juce::String& mask = {})
    {
        auto knob = std::make_unique<juce::Slider>(juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        knob->setRange(0.0, 1.0, 0.0);
        setProperties(*knob, id, mask);
        return knob;
    }

    static void setProperties(juce::Component& widget, const juce::var& id, const juce::String& mask = {})
    {
        if (!id.isVoid())
            widget.getProperties().set("2", id);
        if (mask.isNotEmpty())
            widget.getProperties().set("9", mask);
    }

    juce::RangedAudioParameter* hostParameter(const juce::String& id)
    {
        return findParameter(*processor, id);
    }

    static bool sameRecord(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

    CProcessorHandle processor;
    std::unique_ptr<CControlBinding> binding;
};
