// Running engine tests on each voice loop: the scalar loop, and the AVX2 loop where the processor
// has it.
#pragma once

#include "WUDVoiceLoop.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Renders with one voice loop while it lives; the loop in force before comes back afterwards.
class ScopedVoiceLoop
{
public:
    explicit ScopedVoiceLoop(WUDVoiceLoop loop) : available(WUDSetVoiceLoop(loop)) {}
    ~ScopedVoiceLoop() { WUDSetVoiceLoop(previous); }
    ScopedVoiceLoop(const ScopedVoiceLoop&) = delete;
    ScopedVoiceLoop& operator=(const ScopedVoiceLoop&) = delete;
    // Whether this processor runs the loop (else the one before stays in force).
    bool isAvailable() const { return available; }

private:
    WUDVoiceLoop previous = WUDGetVoiceLoop();
    bool available;
};

// A fixture whose tests run once on each loop (QRV_ON_EVERY_VOICE_LOOP); a loop this processor
// cannot run is skipped.
template <typename Base>
class OnEveryVoiceLoop : public Base, public ::testing::WithParamInterface<WUDVoiceLoop>
{
protected:
    void SetUp() override
    {
        if (!loop.isAvailable())
            GTEST_SKIP() << "this processor cannot run the loop";
        Base::SetUp();
    }

private:
    ScopedVoiceLoop loop{this->GetParam()};
};

inline void PrintTo(WUDVoiceLoop loop, std::ostream* os)
{
    *os << (loop == WUDVoiceLoop::avx2 ? "AVX2 loop" : "scalar loop");
}

inline std::string voiceLoopName(const ::testing::TestParamInfo<WUDVoiceLoop>& info)
{
    return info.param == WUDVoiceLoop::avx2 ? "Avx2" : "Scalar";
}

#define QRV_ON_EVERY_VOICE_LOOP(suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Loops, suite, ::testing::Values(WUDVoiceLoop::scalar, WUDVoiceLoop::avx2),      \
                             voiceLoopName)
