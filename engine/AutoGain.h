// Automatic gain matching: how much louder or quieter the current EQ curves make a typical
// (C-weighted, pink-ish) signal, as the correction in dB that compensates for it.
#pragma once

#include "engine/BandSettings.h"

#include <span>

namespace brisal
{
inline constexpr int autoGainPoints = 61;       // 20 Hz to 20480 Hz in sixth-octave steps
inline constexpr float autoGainLimitDb = 18.0f; // the correction never goes beyond this

// Fills the frequencies and their C-weighting power weights, normalised to sum 1.
void computeAutoGainWeights (std::span<double, autoGainPoints> frequencies, std::span<double, autoGainPoints> weights);

// The correction for these settings: 0 with EQ in off or a flat result, else within ±18 dB.
float computeAutoGainOffsetDb (const EngineSettings& settings, std::span<const double, autoGainPoints> frequencies,
                               std::span<const double, autoGainPoints> weights);

// One side's weighted power with the settings it came from: a change on one side leaves the other
// side's sum as it was.
struct SidePower
{
    BandSettings settings;
    double power = 1.0;
    bool isValid = false;
};

// The same correction, reusing a side's weighted power while that side's settings stay the same.
float computeAutoGainOffsetDb (const EngineSettings& settings, std::span<const double, autoGainPoints> frequencies,
                               std::span<const double, autoGainPoints> weights, SidePower& sideA, SidePower& sideB);
} // namespace brisal
