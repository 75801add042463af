#include "engine/Meters.h"

#include <algorithm>
#include <cmath>

namespace brisal
{
namespace
{
constexpr double silentEnergy = 1.0e-20;
constexpr float widthLimitDb = 100.0f;
} // namespace

void measurePeakRms (const float* left, const float* right, int numSamples, float (&peak)[2], float (&rms)[2]) noexcept
{
    const float* channels[2] = { left, right };

    for (int ch = 0; ch < 2; ++ch)
    {
        float largest = 0.0f;
        double sumOfSquares = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = channels[ch][i];
            largest = std::max (largest, std::abs (x));
            sumOfSquares += (double) x * (double) x;
        }

        peak[ch] = largest;
        rms[ch] = numSamples > 0 ? (float) std::sqrt (sumOfSquares / numSamples) : 0.0f;
    }
}

WidthAndCorrelation measureCorrelation (const float* left, const float* right, int numSamples) noexcept
{
    double sl = 0.0, sr = 0.0, c = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const double l = left[i], r = right[i];
        sl += l * l;
        sr += r * r;
        c += l * r;
    }

    const double side = (sl + sr - 2.0 * c) / 4.0;
    const double mid = (sl + sr + 2.0 * c) / 4.0;

    WidthAndCorrelation result;

    if (side <= silentEnergy)
        result.widthDb = -widthLimitDb;
    else if (mid <= silentEnergy)
        result.widthDb = widthLimitDb;
    else
        result.widthDb = (float) (10.0 * std::log10 (side / mid));

    result.correlation = (sl <= silentEnergy || sr <= silentEnergy) ? 1.0f : (float) (c / std::sqrt (sl * sr));
    return result;
}
} // namespace brisal
