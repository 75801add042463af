/*
 * Estimates how much the EQ changes the loudness of a C-weighted signal. It sums each side's power
 * response over 61 sixth-octave points, mixes the two sides by a share that depends on the stereo
 * mode, and turns the result into a dB correction. Callers that pass SidePower caches skip
 * recomputing a side whose band settings have not changed.
 */
#include "engine/AutoGain.h"

#include "engine/FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace brisal
{
namespace
{
// How much each side's curve counts towards the loudness of the stereo result.
double sideAShare (int stereoMode)
{
    switch (stereoMode)
    {
        // In L/R each side carries one channel, so the two count equally.
        case stereoModeLr: return 0.5;
        case stereoModeMs: return 0.8;
        // In any other mode only side A's curve counts, and side B is never evaluated.
        default:           return 1.0;
    }
}

double weightedPowerGain (const BandSettings& side, std::span<const double, autoGainPoints> frequencies,
                          std::span<const double, autoGainPoints> weights)
{
    double gains[autoGainPoints];
    eqResponsePower (side, frequencies, gains);

    double power = 0.0;
    for (size_t i = 0; i < (size_t) autoGainPoints; ++i)
        power += weights[i] * gains[i];
    return power;
}
} // namespace

void computeAutoGainWeights (std::span<double, autoGainPoints> frequencies, std::span<double, autoGainPoints> weights)
{
    constexpr double lowPole = 20.6, highPole = 12194.0;
    double sum = 0.0;

    for (size_t i = 0; i < (size_t) autoGainPoints; ++i)
    {
        // Point 0 is 20 Hz and point 60 is 20 × 2^10 = 20480 Hz.
        const double f = 20.0 * std::pow (2.0, (double) i / 6.0);
        const double f2 = f * f;
        // The C-weighting amplitude at f; it is squared on the next lines because the weights
        // apply to power gains.
        const double rc = highPole * highPole * f2 / ((f2 + lowPole * lowPole) * (f2 + highPole * highPole));
        frequencies[i] = f;
        weights[i] = rc * rc;
        sum += weights[i];
    }

    // After normalising, a flat curve (power gain 1 everywhere) totals exactly 1, which maps to 0
    // dB.
    for (auto& w : weights)
        w /= sum;
}

float computeAutoGainOffsetDb (const EngineSettings& settings, std::span<const double, autoGainPoints> frequencies,
                               std::span<const double, autoGainPoints> weights)
{
    SidePower sideA, sideB;
    return computeAutoGainOffsetDb (settings, frequencies, weights, sideA, sideB);
}

float computeAutoGainOffsetDb (const EngineSettings& settings, std::span<const double, autoGainPoints> frequencies,
                               std::span<const double, autoGainPoints> weights, SidePower& sideA, SidePower& sideB)
{
    if (! settings.eqIn)
        return 0.0f;

    auto powerOf = [&] (SidePower& side, const BandSettings& bands)
    {
        // Recomputes only when there is no cached value yet or the band settings differ from the
        // cached ones.
        if (! side.isValid || ! (side.settings == bands))
        {
            side.settings = bands;
            side.power = weightedPowerGain (bands, frequencies, weights);
            side.isValid = true;
        }
        return side.power;
    };

    const double t = sideAShare (settings.stereoMode);
    const double u = 1.0 - t;
    const double powerA = powerOf (sideA, settings.sideA);
    // When side B has no share (u = 0), its cache is neither read nor updated.
    const double powerB = u > 0.0 ? powerOf (sideB, settings.sideB) : 0.0;
    const double total = u * powerB + t * powerA;

    // A curve that takes every weighted frequency down to nothing would give an infinite boost: the clamp
    // below bounds it, but only a finite value can be clamped.
    const double v = total > 0.0 ? -10.0 * std::log10 (total) : (double) autoGainLimitDb;

    // Anything under a millionth of a dB is treated as flat and returns exactly 0.
    if (! std::isfinite (v) || std::abs (v) < 1.0e-6)
        return 0.0f;

    // A total of 0.5 gives +3.01 dB, while a total of 100 gives -20 dB, which is clamped to -18.
    return (float) std::clamp (v, -(double) autoGainLimitDb, (double) autoGainLimitDb);
}
} // namespace brisal
