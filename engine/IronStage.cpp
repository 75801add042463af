#include "engine/IronStage.h"

#include "engine/Ramp.h"
#include "engine/StereoBiquads.h"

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
    StereoBiquad pre, bell, shelf;
    for (int ch = 0; ch < 2; ++ch)
    {
        pre.setState (ch, channels[(size_t) ch].pre.state);
        bell.setState (ch, channels[(size_t) ch].bell.state);
        shelf.setState (ch, channels[(size_t) ch].shelf.state);
    }

    alignas (16) double xy[2 * chunkSize];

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

        for (int ch = 0; ch < 2; ++ch)
        {
            pre.setCoefficients (ch, channels[(size_t) ch].pre.coeffs);
            bell.setCoefficients (ch, channels[(size_t) ch].bell.coeffs);
            shelf.setCoefficients (ch, channels[(size_t) ch].shelf.coeffs);
        }

        const double x = amount.getCurrentValue();
        if (x != driveAmount)
        {
            driveAmount = x;
            currentDrive = maxDrive * std::pow (std::max (x, 0.0) / 10.0, driveCurve);
        }

        for (int i = 0; i < length; ++i)
        {
            xy[2 * i] = left[done + i];
            xy[2 * i + 1] = right[done + i];
        }

        if (currentDrive > smallestDrive)
            saturateAndColour (pre, bell, shelf, currentDrive, xy, length);
        else
        {
            runStereoCascade (&bell, 1, xy, length);
            runStereoCascade (&shelf, 1, xy, length);
        }

        for (int i = 0; i < length; ++i)
        {
            left[done + i] = (float) xy[2 * i];
            right[done + i] = (float) xy[2 * i + 1];
        }

        done += length;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        channels[(size_t) ch].pre.state = pre.getState (ch);
        channels[(size_t) ch].bell.state = bell.getState (ch);
        channels[(size_t) ch].shelf.state = shelf.getState (ch);
    }

    if (! amount.isSmoothing() && amount.getCurrentValue() <= 0.0)
        clearStates();
}

void IronStage::saturateAndColour (StereoBiquad& pre, StereoBiquad& bell, StereoBiquad& shelf, double drive, double* xy,
                                   int numSamples) noexcept
{
    // Only the difference between the soft curve and its linear part is added: the dry signal passes
    // unchanged and small signals gain mainly odd harmonics.
    // Division is the slow unit here: the scaling back by the drive is a multiplication by its
    // inverse, which moves the added term by an ulp at most (far below -120 dB of the signal).
#if defined(__SSE2__)
    const __m128d d = _mm_set1_pd (drive);
    const __m128d inverseDrive = _mm_set1_pd (1.0 / drive);
    const __m128d one = _mm_set1_pd (1.0);
    detail::SectionRegisters p { _mm_load_pd (pre.z1), _mm_load_pd (pre.z2) };
    detail::SectionRegisters b { _mm_load_pd (bell.z1), _mm_load_pd (bell.z2) };
    detail::SectionRegisters s { _mm_load_pd (shelf.z1), _mm_load_pd (shelf.z2) };

    for (int i = 0; i < numSamples; ++i)
    {
        const __m128d x = _mm_load_pd (xy + 2 * i);
        const __m128d u = _mm_mul_pd (d, detail::tick (pre, p, x));
        const __m128d soft = _mm_div_pd (u, _mm_sqrt_pd (_mm_add_pd (one, _mm_mul_pd (u, u))));
        const __m128d w = _mm_add_pd (x, _mm_mul_pd (_mm_sub_pd (soft, u), inverseDrive));
        _mm_store_pd (xy + 2 * i, detail::tick (shelf, s, detail::tick (bell, b, w)));
    }

    _mm_store_pd (pre.z1, p.z1);
    _mm_store_pd (pre.z2, p.z2);
    _mm_store_pd (bell.z1, b.z1);
    _mm_store_pd (bell.z2, b.z2);
    _mm_store_pd (shelf.z1, s.z1);
    _mm_store_pd (shelf.z2, s.z2);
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
    runStereoCascade (&bell, 1, xy, numSamples);
    runStereoCascade (&shelf, 1, xy, numSamples);
#endif
}
} // namespace brisal
