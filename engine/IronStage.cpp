#include "engine/IronStage.h"

#include "engine/Ramp.h"
#include "engine/StereoBiquads.h"
#include "engine/SoftCurve.h"
#include "engine/StereoRuns.h"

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

    // Both channels side by side: the sections hold the left and right state in one register.
    StereoBiquad pre, colour[2]; // colour: the bell, then the shelf
    for (int ch = 0; ch < 2; ++ch)
    {
        pre.setState (ch, channels[(size_t) ch].pre.state);
        colour[0].setState (ch, channels[(size_t) ch].bell.state);
        colour[1].setState (ch, channels[(size_t) ch].shelf.state);
    }

    alignas (16) double xy[2 * runSize];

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

        // While the amount stands still, the coefficients stay for the rest of the block.
        const int length = amount.isSmoothing() ? std::min (chunkLeft, numSamples - done) : numSamples - done;
        chunkLeft = remainingInChunk<chunkSize> (chunkLeft, length);

        for (int ch = 0; ch < 2; ++ch)
        {
            pre.setCoefficients (ch, channels[(size_t) ch].pre.coeffs);
            colour[0].setCoefficients (ch, channels[(size_t) ch].bell.coeffs);
            colour[1].setCoefficients (ch, channels[(size_t) ch].shelf.coeffs);
        }

        const double x = amount.getCurrentValue();
        if (x != driveAmount)
        {
            driveAmount = x;
            currentDrive = maxDrive * std::pow (std::max (x, 0.0) / 10.0, driveCurve);
        }

        for (int start = done; start < done + length; start += runSize)
        {
            const int n = std::min (runSize, done + length - start);
            interleave (left + start, right + start, xy, n);

            if (currentDrive > smallestDrive)
                saturateAndColour (pre, colour, currentDrive, xy, n);
            else
                runStereoCascade (colour, 2, xy, n);

            deinterleave (xy, left + start, right + start, n);
        }

        done += length;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        channels[(size_t) ch].pre.state = pre.getState (ch);
        channels[(size_t) ch].bell.state = colour[0].getState (ch);
        channels[(size_t) ch].shelf.state = colour[1].getState (ch);
    }

    if (! amount.isSmoothing() && amount.getCurrentValue() <= 0.0)
        clearStates();
}

void IronStage::saturateAndColour (StereoBiquad& pre, StereoBiquad (&colour)[2], double drive, double* xy,
                                   int numSamples) noexcept
{
    // Only the difference between the soft curve and its linear part is added: the dry signal passes
    // unchanged and small signals gain mainly odd harmonics.
    // The curve is in SoftCurve.h. The chunk goes through in three passes (pre-emphasis, curve,
    // colour filters), so that only the filters' own recurrences chain from one sample to the next.
#if BRISAL_HAS_FUSED_CASCADE
    if (detail::hasFusedMultiplyAdd)
    {
        detail::emphasiseAndCurveFused (pre, xy, numSamples, drive);
        runStereoCascade (colour, 2, xy, numSamples);
        return;
    }
#endif
#if defined(__SSE2__)
    alignas (16) double emphasised[2 * runSize];
    std::copy (xy, xy + 2 * numSamples, emphasised);
    runStereoCascade (&pre, 1, emphasised, numSamples);
    addSoftCurve (emphasised, xy, numSamples, drive);
#else
    for (int ch = 0; ch < 2; ++ch)
    {
        const BiquadCoeffs pc { pre.b0[ch], pre.b1[ch], pre.b2[ch], pre.a1[ch], pre.a2[ch] };
        BiquadState ps = pre.getState (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = xy[2 * i + ch];
            const double u = drive * processBiquad (pc, ps, x);
            xy[2 * i + ch] = x + (u / std::sqrt (1.0 + u * u) - u) * (1.0 / drive);
        }
        pre.setState (ch, ps);
    }
#endif
    runStereoCascade (colour, 2, xy, numSamples);
}
} // namespace brisal
