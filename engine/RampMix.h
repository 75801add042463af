// The processor's mix while any of its ramps moves: engage, auto gain, mix, delta and output on the
// processed pair, then band listen, the raised-cosine bypass crossfade and the oversampling fade.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace brisal
{
using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
using GainRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

/** The ramps the mix advances, one value per sample each. */
struct MixRamps
{
    LinearRamp& engage;
    GainRamp& autoGain;
    LinearRamp& mix;
    LinearRamp& delta;
    GainRamp& output;
    LinearRamp& bypass;
    LinearRamp* listen; // nullptr while band listen is silent
    LinearRamp& fade;
};

/** The processed pair (mixed in place), the aligned dry pair and the band-listen pair. */
struct MixChannels
{
    float* left;
    float* right;
    const float* dryLeft;
    const float* dryRight;
    const float* listenLeft;
    const float* listenRight;
};

/** 0 to 1 along half a cosine: the bypass crossfade's shape. */
inline float raisedCosine (float b) noexcept
{
    return 0.5f - 0.5f * std::cos (3.1415927f * b);
}

/** Per sample, with w processed and d dry: y = ((((w - d) e + d) g - d) m + d - d t) v, then
    y + (l - y) h towards the band-listen sample, then ((d - y) a + y) f with a the raised cosine of the
    bypass ramp and f the fade (1 when the fade does not move at the start: silence after a fade-out is
    the caller's). Every ramp advances n samples and gives exactly its getNextValue values; a ramp that
    does not move at the start stays a constant for the n samples. */
void mixWithRamps (const MixRamps& ramps, const MixChannels& channels, int n) noexcept;

/** The ramp's next count values: the same as count calls of getNextValue, with the ramp's state held
    in registers instead of being stored back after every sample. */
template <typename Ramp>
void fillNextValues (Ramp& ramp, float* __restrict values, int count) noexcept
{
    auto local = ramp;
    for (int i = 0; i < count; ++i)
        values[i] = local.getNextValue();
    ramp = local;
}
} // namespace brisal
