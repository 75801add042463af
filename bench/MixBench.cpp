// Cost of the processor's mix on one 512-sample stereo sub-block while ramps move, next to the same
// mix with every ramp at rest (the formula alone): what a moving ramp adds to an automated block.
#include "engine/RampMix.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr double kMixRate = 48000.0;
constexpr int kMixBlock = 512;

// A ramp that has come to rest is sent back and forth between two targets, as the processor's ramps
// are while a parameter moves.
template <typename Ramp>
void keepMoving (Ramp& ramp, float low, float high)
{
    if (! ramp.isSmoothing())
        ramp.setTargetValue (ramp.getTargetValue() == low ? high : low);
}

// arg: 0 nothing moves, 1 auto gain moves, 2 auto gain, mix and output move
void mixWhileRampsMove (benchmark::State& state)
{
    const auto moving = state.range (0);
    brisal::LinearRamp engage (1.0f), mix (0.8f), delta (0.0f), bypass (0.0f), fade (1.0f);
    brisal::GainRamp autoGain (0.7f), output (1.0f);
    for (auto* ramp : { &engage, &mix, &delta, &bypass, &fade })
        ramp->reset (kMixRate, 0.02);
    autoGain.reset (kMixRate, 0.05);
    output.reset (kMixRate, 0.02);

    std::vector<float> left (kMixBlock), right (kMixBlock), dryLeft (kMixBlock), dryRight (kMixBlock), listen (kMixBlock);
    juce::Random random (1);
    for (auto* channel : { &dryLeft, &dryRight, &listen })
        for (auto& x : *channel)
            x = random.nextFloat() - 0.5f;

    const brisal::MixRamps ramps { engage, autoGain, mix, delta, output, bypass, nullptr, fade };
    for (auto _ : state)
    {
        if (moving >= 1)
            keepMoving (autoGain, 0.7f, 1.4f);
        if (moving >= 2)
        {
            keepMoving (mix, 0.8f, 0.3f);
            keepMoving (output, 1.0f, 0.5f);
        }
        std::copy (dryRight.begin(), dryRight.end(), left.begin());
        std::copy (dryLeft.begin(), dryLeft.end(), right.begin());
        brisal::mixWithRamps (ramps, { left.data(), right.data(), dryLeft.data(), dryRight.data(), listen.data(), listen.data() },
                              kMixBlock);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
}
} // namespace

BENCHMARK (mixWhileRampsMove)->ArgName ("moving")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kNanosecond);
