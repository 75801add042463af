/*
 * Turns one side's raw band parameters into the values the filters use. Non-finite inputs first
 * fall back to RawBandValues' defaults. In step 0, frequencies and Q snap to the nearest entry of
 * their tables, and gains snap to 2 dB steps with an end stop. Range 1 then divides every gain by
 * three.
 */
#include "engine/BandSettings.h"

#include "engine/ParameterLayout.h"

#include <algorithm>
#include <cmath>

namespace brisal
{
namespace
{
constexpr int stepOrig = 0;
constexpr int rangeFive = 1;
constexpr float consoleGainLimit = 15.0f;
constexpr float consoleGainEndStep = 14.5f; // from here on the shelves' console steps reach the end stop
constexpr float lowestQ = 0.35f;
constexpr float highestQ = 4.0f;
} // namespace

float nearestInLogTable (float x, std::span<const float> table)
{
    if (table.empty())
        return x;

    float best = table[0];
    // The distance is measured as a ratio, so x = 100 against {60, 150} gives 0.511 and 0.405 and
    // picks 150; the strict < below keeps the first of tied entries.
    float bestDistance = std::abs (std::log (x / table[0]));

    for (size_t i = 1; i < table.size(); ++i)
    {
        const float distance = std::abs (std::log (x / table[i]));
        if (distance < bestDistance)
        {
            best = table[i];
            bestDistance = distance;
        }
    }

    return best;
}

float snapBandGain (float gainDb, int step, int range)
{
    float g = gainDb;

    if (step == stepOrig)
    {
        // Examples: 14.6 and −14.5 hit the ±15 stop; 13 gives 2·round(6.5) = 14, since std::round
        // rounds halves away from zero.
        if (std::abs (g) >= consoleGainEndStep)
            g = std::copysign (consoleGainLimit, g);
        else
            g = 2.0f * std::round (g / 2.0f);
    }

    // This is applied after snapping, so 15 plays as 5 and a 14 step as about 4.67.
    if (range == rangeFive)
        g /= 3.0f;

    return g;
}

BandSettings bandSettingsFromParameters (const RawBandValues& rawValues, int step, int range)
{
    // A non-finite value would stick in the filter states for good: such a value plays as its default.
    const RawBandValues defaults;
    auto finiteOr = [] (float value, float fallback) { return std::isfinite (value) ? value : fallback; };
    RawBandValues raw = rawValues;
    raw.lowFreq = finiteOr (raw.lowFreq, defaults.lowFreq);
    raw.lowGain = finiteOr (raw.lowGain, defaults.lowGain);
    raw.midFreq = finiteOr (raw.midFreq, defaults.midFreq);
    raw.midGain = finiteOr (raw.midGain, defaults.midGain);
    raw.midQ = finiteOr (raw.midQ, defaults.midQ);
    raw.highFreq = finiteOr (raw.highFreq, defaults.highFreq);
    raw.highGain = finiteOr (raw.highGain, defaults.highGain);

    const bool isOrig = step == stepOrig;
    BandSettings s;

    s.lowFreq = isOrig ? nearestInLogTable (raw.lowFreq, lowFreqSteps) : raw.lowFreq;
    s.midFreq = isOrig ? nearestInLogTable (raw.midFreq, midFreqSteps) : raw.midFreq;
    s.highFreq = isOrig ? nearestInLogTable (raw.highFreq, highFreqSteps) : raw.highFreq;

    s.lowGain = snapBandGain (raw.lowGain, step, range);
    s.midGain = snapBandGain (raw.midGain, step, range);
    s.highGain = snapBandGain (raw.highGain, step, range);

    // Q is held to 0.35–4 before snapping, so the table lookup only sees values in that range.
    float q = raw.midQ < lowestQ ? lowestQ : std::min (raw.midQ, highestQ);
    if (isOrig)
        q = nearestInLogTable (q, qSteps);
    s.midQ = q;

    // Indices outside their ranges are held to the nearest end: 0–5 for the high-pass and 0–4 for
    // the low-pass.
    s.hpfIndex = std::clamp (raw.hpf, 0, 5);
    s.lpfIndex = std::clamp (raw.lpf, 0, 4);
    return s;
}
} // namespace brisal
