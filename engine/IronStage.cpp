#include "engine/IronStage.h"

#include "engine/BiquadLoops.h"
#include "engine/Ramp.h"

#include <algorithm>
#include <cmath>

namespace brisal
{
namespace
{
// The pre-emphasis decides where the saturation bites: mostly in the lows.
constexpr FilterSpec preEmphasis { BandType::lowShelf, 90.0, 4.1, shelfQ };
constexpr double bellHz = 30.0, bellDbPerUnit = 0.15, bellQ = 0.7;
constexpr double shelfHz = 20000.0, shelfDbPerUnit = -0.4;
constexpr double unitAmount = 5.0; // the default amount gives one unit of lift and roll-off
constexpr double maxDrive = 0.35, driveCurve = 1.18;
constexpr double smallestDrive = 1.0e-6; // below this the saturation term is numerically void

double clampAmount (double value)
{
    // A NaN amount counts as 0: clean rather than a poisoned filter state.
    return value > 0.0 ? std::min (value, IronStage::maxAmount) : 0.0;
}
} // namespace

IronStage::IronStage()
{
    buildMatchGrid (grid, 48000.0);
}

void IronStage::setUp (double processingRate, double amountTarget)
{
    target = clampAmount (amountTarget);
    amount.reset ((int) std::floor (rampSeconds * processingRate));
    amount.setCurrentAndTargetValue (target);
    buildMatchGrid (grid, processingRate);
    preCoeffs = designMatchedBiquad (grid, preEmphasis);
    clearStates();
    updateIronFilters();
    chunkLeft = 0;
}

void IronStage::setTarget (double amountTarget) noexcept
{
    target = clampAmount (amountTarget);
    glideTo (amount, target);
}

void IronStage::updateIronFilters()
{
    const double a = amount.getCurrentValue() / unitAmount;
    const BiquadCoeffs bell = designMatchedBiquad (grid, { BandType::peak, bellHz, bellDbPerUnit * a, bellQ });
    const BiquadCoeffs shelf = designMatchedBiquad (grid, { BandType::highShelf, shelfHz, shelfDbPerUnit * a, shelfQ });

    for (auto& channel : channels)
    {
        channel.pre.coeffs = preCoeffs;
        channel.bell.coeffs = bell;
        channel.shelf.coeffs = shelf;
    }
}

void IronStage::clearStates() noexcept
{
    for (auto& channel : channels)
    {
        channel.pre.state = {};
        channel.bell.state = {};
        channel.shelf.state = {};
    }
}

void IronStage::processIron (float* left, float* right, int numSamples) noexcept
{
    if (! amount.isSmoothing() && amount.getCurrentValue() <= 0.0)
        return;

    float* io[2] = { left, right };
    double dry[2][chunkSize];
    double wet[2][chunkSize];

    int done = 0;
    while (done < numSamples)
    {
        if (chunkLeft < 1)
        {
            if (amount.isSmoothing())
            {
                amount.skip (chunkSize);
                updateIronFilters();
            }
            chunkLeft = chunkSize;
        }

        const int length = std::min (chunkLeft, numSamples - done);
        chunkLeft -= length;

        const double x = amount.getCurrentValue();
        const double drive = maxDrive * std::pow (std::max (x, 0.0) / 10.0, driveCurve);
        const bool saturates = drive > smallestDrive;

        for (int ch = 0; ch < 2; ++ch)
        {
            const float* in = io[ch] + done;
            for (int i = 0; i < length; ++i)
            {
                dry[ch][i] = in[i];
                wet[ch][i] = in[i];
            }
        }

        if (saturates)
        {
            runBiquadPair (channels[0].pre.coeffs, channels[0].pre.state, wet[0],
                           channels[1].pre.coeffs, channels[1].pre.state, wet[1], length);

            // Only the difference between the soft curve and its linear part is added: the dry signal
            // passes unchanged and small signals gain mainly odd harmonics.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                {
                    const double u = drive * wet[ch][i];
                    wet[ch][i] = dry[ch][i] + (u / std::sqrt (1.0 + u * u) - u) / drive;
                }
        }

        runBiquadPair (channels[0].bell.coeffs, channels[0].bell.state, wet[0],
                       channels[1].bell.coeffs, channels[1].bell.state, wet[1], length);
        runBiquadPair (channels[0].shelf.coeffs, channels[0].shelf.state, wet[0],
                       channels[1].shelf.coeffs, channels[1].shelf.state, wet[1], length);

        for (int ch = 0; ch < 2; ++ch)
        {
            float* out = io[ch] + done;
            for (int i = 0; i < length; ++i)
                out[i] = (float) wet[ch][i];
        }

        done += length;
    }

    if (! amount.isSmoothing() && amount.getCurrentValue() <= 0.0)
        clearStates();
}
} // namespace brisal
