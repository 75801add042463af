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
        // Four partial sums and peaks, so that the additions do not wait on each other.
        float largest[4] = {};
        double sumOfSquares[4] = {};
        const float* x = channels[ch];
        int i = 0;

        for (; i + 4 <= numSamples; i += 4)
            for (int lane = 0; lane < 4; ++lane)
            {
                largest[lane] = std::max (largest[lane], std::abs (x[i + lane]));
                sumOfSquares[lane] += (double) x[i + lane] * (double) x[i + lane];
            }

        for (; i < numSamples; ++i)
        {
            largest[0] = std::max (largest[0], std::abs (x[i]));
            sumOfSquares[0] += (double) x[i] * (double) x[i];
        }

        peak[ch] = std::max (std::max (largest[0], largest[1]), std::max (largest[2], largest[3]));
        const double sum = (sumOfSquares[0] + sumOfSquares[1]) + (sumOfSquares[2] + sumOfSquares[3]);
        rms[ch] = numSamples > 0 ? (float) std::sqrt (sum / numSamples) : 0.0f;
    }
}

WidthAndCorrelation measureCorrelation (const float* left, const float* right, int numSamples) noexcept
{
    // Two partial sums of each, so that the additions do not wait on each other.
    double sl2[2] = {}, sr2[2] = {}, c2[2] = {};
    int i = 0;

    for (; i + 2 <= numSamples; i += 2)
        for (int lane = 0; lane < 2; ++lane)
        {
            const double l = left[i + lane], r = right[i + lane];
            sl2[lane] += l * l;
            sr2[lane] += r * r;
            c2[lane] += l * r;
        }

    for (; i < numSamples; ++i)
    {
        const double l = left[i], r = right[i];
        sl2[0] += l * l;
        sr2[0] += r * r;
        c2[0] += l * r;
    }

    const double sl = sl2[0] + sl2[1], sr = sr2[0] + sr2[1], c = c2[0] + c2[1];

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
