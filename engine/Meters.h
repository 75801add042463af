// Level, width and correlation measurements of one sub-block, for the panel's meters.
#pragma once

namespace brisal
{
struct WidthAndCorrelation
{
    float widthDb = -100.0f;   // side energy over mid energy
    float correlation = 1.0f;
};

// The peaks and energies of one sub-block, from which the readings are made. A NaN sample never
// becomes the peak.
struct ChannelSums
{
    float peak[2] {};
    double left2 = 0.0, right2 = 0.0, cross = 0.0;
};

namespace detail
{
// The sums in SSE2 registers (any x86-64) and with AVX2 registers, for processors that have them
// (see StereoBiquads.h); the readings use the second where it runs.
ChannelSums sumChannelsPlain (const float* left, const float* right, int numSamples, bool withCross) noexcept;
ChannelSums sumChannelsFused (const float* left, const float* right, int numSamples, bool withCross) noexcept;
} // namespace detail

void measurePeakRms (const float* left, const float* right, int numSamples, float (&peak)[2], float (&rms)[2]) noexcept;
WidthAndCorrelation measureCorrelation (const float* left, const float* right, int numSamples) noexcept;
// Both of the above in one pass over the samples.
WidthAndCorrelation measureAll (const float* left, const float* right, int numSamples, float (&peak)[2],
                                float (&rms)[2]) noexcept;
} // namespace brisal
