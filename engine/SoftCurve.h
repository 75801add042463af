// IRON's soft curve on a run of interleaved stereo samples: adds to each sample x the difference
// between the curve and its linear part for the pre-emphasised copy e of the same sample,
//   x += (s (d e) - d e) / d,  s (u) = u / sqrt (1 + u^2),  d the drive.
// Division and square root share one slow unit, so neither is used per sample: the scaling back by
// the drive is a multiplication by its inverse, and 1 / sqrt (1 + u^2) starts from the processor's
// single-precision estimate, refined twice by Newton's step in double precision (relative error
// below 1e-13, far below -120 dB of the signal). Beyond |u| = 1e8 the curve is 1 to the last bit,
// so u is limited there first and the estimate never overflows.
#pragma once

#include "engine/StereoBiquads.h"

#include <cmath>

namespace brisal
{
namespace detail
{
#if defined(__SSE2__)
inline void addSoftCurvePlain (const double* emphasised, double* xy, int numSamples, double drive) noexcept
{
    const __m128d d = _mm_set1_pd (drive);
    const __m128d inverseDrive = _mm_set1_pd (1.0 / drive);
    const __m128d one = _mm_set1_pd (1.0);
    const __m128d half = _mm_set1_pd (0.5);
    const __m128d threeHalves = _mm_set1_pd (1.5);
    const __m128d limit = _mm_set1_pd (1.0e8);
    const __m128d negativeLimit = _mm_set1_pd (-1.0e8);

    for (int i = 0; i < numSamples; ++i)
    {
        const __m128d u = _mm_mul_pd (d, _mm_load_pd (emphasised + 2 * i));
        const __m128d limited = _mm_min_pd (_mm_max_pd (u, negativeLimit), limit);
        const __m128d v = _mm_add_pd (one, _mm_mul_pd (limited, limited));
        const __m128d halfV = _mm_mul_pd (half, v);
        __m128d g = _mm_cvtps_pd (_mm_rsqrt_ps (_mm_cvtpd_ps (v)));
        g = _mm_mul_pd (g, _mm_sub_pd (threeHalves, _mm_mul_pd (halfV, _mm_mul_pd (g, g))));
        g = _mm_mul_pd (g, _mm_sub_pd (threeHalves, _mm_mul_pd (halfV, _mm_mul_pd (g, g))));
        const __m128d soft = _mm_mul_pd (limited, g);
        const __m128d x = _mm_load_pd (xy + 2 * i);
        _mm_store_pd (xy + 2 * i, _mm_add_pd (x, _mm_mul_pd (_mm_sub_pd (soft, u), inverseDrive)));
    }
}
#endif

#if BRISAL_HAS_FUSED_CASCADE
// The same with fused multiply-adds, two samples a 256-bit register; only where hasFusedMultiplyAdd.
void addSoftCurveFused (const double* emphasised, double* xy, int numSamples, double drive) noexcept;
// The pre-emphasis section and the curve in one pass: e = pre (x), then the curve as above, two
// samples at a time; only where hasFusedMultiplyAdd.
void emphasiseAndCurveFused (StereoBiquad& pre, double* xy, int numSamples, double drive) noexcept;
#endif
} // namespace detail

// emphasised and xy: 16-byte aligned, channel 0 at even and channel 1 at odd indices.
inline void addSoftCurve (const double* emphasised, double* xy, int numSamples, double drive) noexcept
{
#if BRISAL_HAS_FUSED_CASCADE
    if (detail::hasFusedMultiplyAdd)
    {
        detail::addSoftCurveFused (emphasised, xy, numSamples, drive);
        return;
    }
#endif
#if defined(__SSE2__)
    detail::addSoftCurvePlain (emphasised, xy, numSamples, drive);
#else
    for (int i = 0; i < 2 * numSamples; ++i)
    {
        const double u = drive * emphasised[i];
        xy[i] += (u / std::sqrt (1.0 + u * u) - u) * (1.0 / drive);
    }
#endif
}
} // namespace brisal
