// Level, width and correlation measurements of one sub-block, for the panel's meters.
#pragma once

namespace brisal
{
struct WidthAndCorrelation
{
    float widthDb = -100.0f;   // side energy over mid energy
    float correlation = 1.0f;
};

void measurePeakRms (const float* left, const float* right, int numSamples, float (&peak)[2], float (&rms)[2]) noexcept;
WidthAndCorrelation measureCorrelation (const float* left, const float* right, int numSamples) noexcept;
// Both of the above in one pass over the samples.
WidthAndCorrelation measureAll (const float* left, const float* right, int numSamples, float (&peak)[2],
                                float (&rms)[2]) noexcept;
} // namespace brisal
