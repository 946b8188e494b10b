/*
 * Covers the processor's construction and its host parameters. A new processor with an empty
 * library has a name, no programs, no input buses, 16 enabled stereo outputs and a one-group
 * instrument, and only its first output must stay stereo. While it lives it installs its own
 * default look and feel, and destroying it removes that. Every parameter test finds a parameter by
 * the identifier a host uses, sets a normalised value, and reads the engine field back. The cases
 * cover skewed ranges and their correctly rounded mapping, switches, group ids beyond the existing
 * groups, NaN values, and two threads applying one parameter.
 */
#include "CQRV.h"
#include "CMessageThread.h"
#include "CQRVParameter.h"
#include "CQRVTestParameters.h"
#include "MGroup.h"
#include "TestCorrectRounding.h"

#include <gtest/gtest.h>
#include <limits>
#include <thread>

#include <cmath>

TEST(CQRV, ANewProcessorWithAnEmptyLibrary)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    EXPECT_EQ(processor.getName(), "Corvala");
    EXPECT_EQ(processor.getNumPrograms(), 0);
    // Even with no programs, the current program reads 0 and program 0 has an empty name.
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_TRUE(processor.getProgramName(0).isEmpty());
    EXPECT_FALSE(processor.isLoadingInstrument());
    EXPECT_TRUE(processor.didLoadSucceed());
    EXPECT_EQ(processor.getBusCount(true), 0);
    ASSERT_EQ(processor.getBusCount(false), 16);
    for (int bus = 0; bus < 16; ++bus)
    {
        EXPECT_EQ(processor.getBus(false, bus)->getName(), "Output " + juce::String(bus + 1));
        EXPECT_TRUE(processor.getBus(false, bus)->isEnabled());
        EXPECT_EQ(processor.getBus(false, bus)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    }
    EXPECT_EQ(processor.getInstrument().getNumGroups(), 1);
}

TEST(CQRV, OnlyAStereoMainOutputIsSupported)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    auto layout = processor.getBusesLayout();
    EXPECT_TRUE(processor.checkBusesLayoutSupported(layout));
    layout.outputBuses.getReference(3) = juce::AudioChannelSet::mono();
    layout.outputBuses.getReference(5) = juce::AudioChannelSet::disabled();
    EXPECT_TRUE(processor.checkBusesLayoutSupported(layout));
    // Mono and disabled outputs elsewhere are accepted, but a mono first output makes the whole
    // layout unsupported.
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE(processor.checkBusesLayoutSupported(layout));
}

TEST(CQRV, DestructionHandsTheDefaultLookAndFeelBack)
{
    auto processor = makeProcessor();
    auto* ours = &juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_NE(dynamic_cast<CLookAndFeel*>(ours), nullptr);
    // reset destroys the processor, after which the default look and feel must no longer be a
    // CLookAndFeel.
    processor.reset();
    EXPECT_EQ(dynamic_cast<CLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST(CQRVParameters, SkewedParametersSpendHalfTheirTravelOnTheLowEnd)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    auto& params = processor.getInstrument().params;
    findParameter(processor, "1")->setValueNotifyingHost(0.5f);
    // With a skew of 0.2, halfway gives 0.5 to the power 5 = 0.03125 of the range. Glide runs in
    // host seconds and is stored as 31.25 ms.
    EXPECT_FLOAT_EQ(params.glideTime, 1000.0f * 0.03125f)
        << "the host's seconds become the engine's milliseconds";
    findParameter(processor, "10")->setValueNotifyingHost(0.5f);
    EXPECT_FLOAT_EQ(params.filterCutoff, 0.03125f);
    findParameter(processor, "2")->setValueNotifyingHost(0.5f);
    EXPECT_FLOAT_EQ(params.gain, -27.0f);
    findParameter(processor, "405")->setValueNotifyingHost(0.5f);
    EXPECT_FLOAT_EQ(params.delayTime, 4.0f);
}

// The skewed parameters map a host value through a logarithm and an exponential, each correctly
// rounded, so that the cutoff and glide time they set are the same in every build: the framework's
// own mapping, through glibc's logf and expf, is one unit off for about one value in 4000.
TEST(CQRVParameters, SkewedMappingsAreCorrectlyRoundedInBothDirections)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    constexpr float skew = 0.2f;
    // Both ids run from 0 to 1, so a proportion can be passed straight in as a value in each
    // direction.
    for (const char* id : {"1", "10"})
    {
        auto* parameter = findParameter(processor, id);
        ASSERT_NE(parameter, nullptr);
        constexpr int kSteps = 100000;
        int wrong = 0, undecided = 0;
        for (int n = 1; n <= kSteps; ++n)
        {
            const float proportion = static_cast<float>(n) / static_cast<float>(kSteps);
            // The reference mapping is exp(log(p) / 0.2) and the inverse is p to the power 0.2,
            // both computed in long double. TestCorrectlyRounded gives no value when it cannot
            // decide the float rounding.
            const auto logarithm = TestCorrectlyRounded(std::log(static_cast<long double>(proportion)));
            const auto skewed =
                logarithm ? TestCorrectlyRounded(std::exp(static_cast<long double>(*logarithm / skew)))
                          : std::nullopt;
            const auto back = TestCorrectlyRounded(
                std::pow(static_cast<long double>(proportion), static_cast<long double>(skew)));
            if (!skewed || !back)
            {
                ++undecided;
                continue;
            }
            // Both parameters run from 0 to 1.
            if (parameter->convertFrom0to1(proportion) != *skewed && ++wrong <= 5)
                ADD_FAILURE() << id << ": " << proportion << " maps to " << std::hexfloat
                              << parameter->convertFrom0to1(proportion) << ", correctly rounded " << *skewed;
            if (parameter->convertTo0to1(proportion) != *back && ++wrong <= 5)
                ADD_FAILURE() << id << ": " << proportion << " maps back to " << std::hexfloat
                              << parameter->convertTo0to1(proportion) << ", correctly rounded " << *back;
        }
        EXPECT_EQ(wrong, 0) << id;
        // Fewer than 10 of the 100000 proportions may go undecided.
        EXPECT_LT(undecided, 10) << id;
    }
}

TEST(CQRVParameters, SwitchesStoreZeroOrOneAndFeedbackLeavesTheMixAlone)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    auto& params = processor.getInstrument().params;
    findParameter(processor, "201")->setValueNotifyingHost(1.0f);
    EXPECT_EQ(params.delayEnable, 1);
    // A normalised 0.2 stores 0.
    findParameter(processor, "201")->setValueNotifyingHost(0.2f);
    EXPECT_EQ(params.delayEnable, 0);
    const float mix = params.delayMix;
    // Feedback at 0.75 must not move the delay mix.
    findParameter(processor, "406")->setValueNotifyingHost(0.75f);
    EXPECT_FLOAT_EQ(params.delayFeedback, 0.75f);
    EXPECT_EQ(params.delayMix, mix);
}

TEST(CQRVParameters, GroupParametersReachOnlyGroupsThatExist)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    auto& instrument = processor.getInstrument();
    instrument.addGroup("two");
    instrument.addGroup("three");
    ASSERT_EQ(instrument.getNumGroups(), 3);
    auto* tune = findParameter(processor, "1 107");
    ASSERT_NE(tune, nullptr);
    // Tune 2.5 is sent through the parameter's own inverse mapping, so the engine must get 2.5
    // back without rounding.
    tune->setValueNotifyingHost(tune->convertTo0to1(2.5f));
    EXPECT_FLOAT_EQ(instrument.getGroup(1)->params.tune, 2.5f) << "a fractional tune is stored unrounded";

    std::vector<MGroupParams> before;
    for (int i = 0; i < 3; ++i)
        before.push_back(instrument.getGroup(i)->params);
    // "9 100" names group 9, which does not exist. The byte comparison shows that none of the
    // three groups changed at all.
    findParameter(processor, "9 100")->setValueNotifyingHost(0.1f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&before[(size_t)i], &instrument.getGroup(i)->params, sizeof(MGroupParams)), 0);
}

TEST(CQRVParameters, AValueThatIsNoNumberChangesNothing)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    auto& instrument = processor.getInstrument();
    struct Case
    {
        const char* id;
        float normalised;
        float* field; // the engine field the parameter writes; null for the switch
    };
    const Case cases[] = {
        {"2", 0.25f, &instrument.params.gain},
        {"3", 0.75f, &instrument.params.pan},
        {"0 106", 0.25f, &instrument.getGroup(0)->params.pan},
        {"200", 1.0f, nullptr},
    };
    for (const auto& c : cases)
    {
        auto* parameter = findParameter(processor, c.id);
        ASSERT_NE(parameter, nullptr) << c.id;
        // The first value gives the parameter a known value to keep.
        parameter->setValueNotifyingHost(c.normalised);
        // The engine moves on without the parameter, as a controller or a load moves it.
        if (c.field != nullptr)
            *c.field = 0.125f;
        else
            instrument.params.distortionEnable = 0;
        // engineValue records the field after the engine has moved, so the check after the NaN
        // shows whether the parameter wrote to the field again.
        const float engineValue = c.field != nullptr ? *c.field : (float)instrument.params.distortionEnable;
        parameter->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(parameter->getValue(), c.normalised) << c.id << ": the parameter keeps its last value";
        EXPECT_EQ(c.field != nullptr ? *c.field : (float)instrument.params.distortionEnable, engineValue)
            << c.id;
        // The parameter's text must not show the NaN either.
        EXPECT_NE(parameter->getCurrentValueAsText(), "nan") << c.id;
    }
}

// The host's thread sets a value while another applies the parameter too, as a job's end applies
// the values held during it: whichever stores last, the engine ends with the value in force.
TEST(CQRVParametersThreads, TwoThreadsApplyingOneParameterLeaveTheValueInForce)
{
    auto processorHandle = makeProcessor();
    CQRV& processor = *processorHandle;
    for (const char* id : {"2", "0 100"})
    {
        // A failed dynamic_cast on a null pointer also gives null, so the single assert covers
        // both casts.
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*>(findParameter(processor, id));
        auto* engineParameter = dynamic_cast<CQRVEngineParameter*>(parameter);
        ASSERT_NE(engineParameter, nullptr) << id;
        // The reference is taken once and reread after each round through WUDLoadField.
        const float& field = std::string(id) == "2" ? processor.getInstrument().params.gain
                                                    : processor.getInstrument().getGroup(0)->params.gain;
        for (int round = 0; round < 3000; ++round)
        {
            std::atomic<bool> stop{false};
            // The thread applies the parameter's current value over and over while the main thread
            // keeps changing it.
            std::thread applying(
                [&]
                {
                    while (!stop.load())
                        engineParameter->applyToEngine();
                });
            for (int i = 0; i < 50; ++i)
                parameter->setValueNotifyingHost((float)((round * 50 + i) % 97) / 97.0f);
            stop = true;
            applying.join();
            // After join, whichever store came last, the engine field must equal the parameter's
            // value.
            ASSERT_FLOAT_EQ(WUDLoadField(field), parameter->get()) << id << ", round " << round;
        }
    }
}
