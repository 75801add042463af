/*
 * Measures one sub-block of a stereo pair for the meters. One pass gathers each channel's peak,
 * both channels' energies and, when asked, their cross product, and every reading is worked out
 * from those sums. The pass uses the AVX2 version where hasFusedMultiplyAdd is set and the SSE2
 * baseline otherwise. measureAll feeds one set of sums to both the level and the stereo readings.
 */
#include "engine/Meters.h"

#include "engine/StereoBiquads.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace brisal
{
namespace
{
// Energy sums at or below this count as silence, so width and correlation never divide by zero or
// take the log of zero.
constexpr double silentEnergy = 1.0e-20;
// Width readings are held to plus or minus this many decibels when side or mid is silent.
constexpr float widthLimitDb = 100.0f;

template <bool withCross>
ChannelSums sumBaseline (const float* left, const float* right, int numSamples) noexcept
{
    ChannelSums s;
    int i = 0;

#if defined(__SSE2__)
    // Four samples a pass in float for the peaks and two pairs of double partial sums, so that the
    // additions do not wait on each other.
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 peakL = _mm_setzero_ps(), peakR = _mm_setzero_ps();
    __m128d l2a = _mm_setzero_pd(), l2b = l2a, r2a = l2a, r2b = l2a, ca = l2a, cb = l2a;

    for (; i + 4 <= numSamples; i += 4)
    {
        const __m128 l = _mm_loadu_ps (left + i), r = _mm_loadu_ps (right + i);
        // The new magnitude is the first operand because maxps returns its second operand when
        // either is NaN, so a NaN sample leaves the running peak unchanged.
        peakL = _mm_max_ps (_mm_and_ps (l, magnitude), peakL);
        peakR = _mm_max_ps (_mm_and_ps (r, magnitude), peakR);

        // movehl brings the upper two floats down, so all four samples are widened to double
        // before squaring.
        const __m128d l0 = _mm_cvtps_pd (l), l1 = _mm_cvtps_pd (_mm_movehl_ps (l, l));
        const __m128d r0 = _mm_cvtps_pd (r), r1 = _mm_cvtps_pd (_mm_movehl_ps (r, r));
        l2a = _mm_add_pd (l2a, _mm_mul_pd (l0, l0));
        l2b = _mm_add_pd (l2b, _mm_mul_pd (l1, l1));
        r2a = _mm_add_pd (r2a, _mm_mul_pd (r0, r0));
        r2b = _mm_add_pd (r2b, _mm_mul_pd (r1, r1));
        if constexpr (withCross)
        {
            ca = _mm_add_pd (ca, _mm_mul_pd (l0, r0));
            cb = _mm_add_pd (cb, _mm_mul_pd (l1, r1));
        }
    }

    alignas (16) float peaks[2][4];
    _mm_store_ps (peaks[0], peakL);
    _mm_store_ps (peaks[1], peakR);
    for (int ch = 0; ch < 2; ++ch)
        s.peak[ch] = std::max (std::max (peaks[ch][0], peaks[ch][1]), std::max (peaks[ch][2], peaks[ch][3]));

    auto total = [] (__m128d a, __m128d b)
    {
        alignas (16) double d[2];
        _mm_store_pd (d, _mm_add_pd (a, b));
        return d[0] + d[1];
    };
    s.left2 = total (l2a, l2b);
    s.right2 = total (r2a, r2b);
    s.cross = total (ca, cb);
#endif

    // Takes the numSamples mod 4 leftovers, or every sample without SSE2; std::max keeps its first
    // argument when the comparison fails, so a NaN again leaves the peak unchanged.
    for (; i < numSamples; ++i)
    {
        const double l = left[i], r = right[i];
        s.peak[0] = std::max (s.peak[0], std::abs (left[i]));
        s.peak[1] = std::max (s.peak[1], std::abs (right[i]));
        s.left2 += l * l;
        s.right2 += r * r;
        if constexpr (withCross)
            s.cross += l * r;
    }

    return s;
}

template <bool withCross>
ChannelSums sumChannels (const float* left, const float* right, int numSamples) noexcept
{
#if BRISAL_HAS_FUSED_CASCADE
    if (detail::hasFusedMultiplyAdd)
        return detail::sumChannelsFused (left, right, numSamples, withCross);
#endif
    return sumBaseline<withCross> (left, right, numSamples);
}

void storePeakRms (const ChannelSums& s, int numSamples, float (&peak)[2], float (&rms)[2]) noexcept
{
    peak[0] = s.peak[0];
    peak[1] = s.peak[1];
    // Zero samples give zero RMS instead of a division by zero.
    rms[0] = numSamples > 0 ? (float) std::sqrt (s.left2 / numSamples) : 0.0f;
    rms[1] = numSamples > 0 ? (float) std::sqrt (s.right2 / numSamples) : 0.0f;
}

WidthAndCorrelation widthAndCorrelation (const ChannelSums& s) noexcept
{
    const double sl = s.left2, sr = s.right2, c = s.cross;
    // Side is (l − r) / 2 and mid is (l + r) / 2, and their energies expand to these. Identical
    // channels give side 0 and −100 dB; opposite channels give mid 0 and +100 dB.
    const double side = (sl + sr - 2.0 * c) / 4.0;
    const double mid = (sl + sr + 2.0 * c) / 4.0;

    WidthAndCorrelation result;

    if (side <= silentEnergy)
        result.widthDb = -widthLimitDb;
    else if (mid <= silentEnergy)
        result.widthDb = widthLimitDb;
    else
        result.widthDb = (float) (10.0 * std::log10 (side / mid));

    // A silent channel reads as full correlation. Otherwise the result is the normalised cross
    // product, so left = −right gives c = −sl and a reading of −1.
    result.correlation = (sl <= silentEnergy || sr <= silentEnergy) ? 1.0f : (float) (c / std::sqrt (sl * sr));
    return result;
}
} // namespace

ChannelSums detail::sumChannelsPlain (const float* left, const float* right, int numSamples, bool withCross) noexcept
{
    return withCross ? sumBaseline<true> (left, right, numSamples) : sumBaseline<false> (left, right, numSamples);
}

void measurePeakRms (const float* left, const float* right, int numSamples, float (&peak)[2], float (&rms)[2]) noexcept
{
    storePeakRms (sumChannels<false> (left, right, numSamples), numSamples, peak, rms);
}

WidthAndCorrelation measureCorrelation (const float* left, const float* right, int numSamples) noexcept
{
    return widthAndCorrelation (sumChannels<true> (left, right, numSamples));
}

WidthAndCorrelation measureAll (const float* left, const float* right, int numSamples, float (&peak)[2],
                                float (&rms)[2]) noexcept
{
    const auto sums = sumChannels<true> (left, right, numSamples);
    storePeakRms (sums, numSamples, peak, rms);
    return widthAndCorrelation (sums);
}
} // namespace brisal
