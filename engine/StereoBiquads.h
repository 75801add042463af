// Cascades of biquad sections run on both channels at once: each section holds the coefficients and
// state of the left and right channel side by side (one SSE2 register of two doubles), and the
// samples of a run pass through every section before the next sample starts, so the recurrences of
// all sections overlap in the CPU.
// The states are those of processBiquad (transposed direct form II), but the update is rearranged so
// that a state depends on the previous one through one multiplication and one subtraction only:
//   y = b0 x + z1,  z1' = (c1 x + z2) - a1 z1,  z2' = c2 x - a2 z1,  c1 = b1 - a1 b0,  c2 = b2 - a2 b0.
// The results differ from processBiquad's only by rounding in the last bits.
#pragma once

#include "engine/FilterDesign.h"

#include <algorithm>
#include <utility>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

// x86-64 processors with AVX2 and FMA get loops with fused multiply-adds, chosen at run time; the
// baseline instruction set of the build stays as it is.
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #define BRISAL_HAS_FUSED_CASCADE 1
#else
 #define BRISAL_HAS_FUSED_CASCADE 0
#endif

namespace brisal
{
// The coefficients of one section for channel 0 (index 0) and channel 1 (index 1).
struct alignas (16) StereoCoefficients
{
    double b0[2] { 1.0, 1.0 }, b1[2] {}, b2[2] {}, a1[2] {}, a2[2] {};
    double c1[2] {}, c2[2] {};

    void setCoefficients (int channel, const BiquadCoeffs& c) noexcept
    {
        b0[channel] = c.b0;
        b1[channel] = c.b1;
        b2[channel] = c.b2;
        a1[channel] = c.a1;
        a2[channel] = c.a2;
        c1[channel] = c.b1 - c.a1 * c.b0;
        c2[channel] = c.b2 - c.a2 * c.b0;
    }
};

// The coefficients and state of one section for both channels.
struct alignas (16) StereoBiquad : StereoCoefficients
{
    double z1[2] {}, z2[2] {};

    void setState (int channel, const BiquadState& s) noexcept
    {
        z1[channel] = s.z1;
        z2[channel] = s.z2;
    }

    BiquadState getState (int channel) const noexcept { return { z1[channel], z2[channel] }; }
};

// New coefficients for one section of a cascade from one sample of a run on: what a ramp's chunk
// boundary inside a run needs. A run takes its changes in the order of `at`.
struct CoefficientChange
{
    int at = 0;      // the first sample of the run filtered with the new values (0 < at < the run's length)
    int section = 0; // which section of the cascade
    StereoCoefficients values;
};

// The most changes one run takes.
inline constexpr int maxCoefficientChanges = 96;

namespace detail
{
#if defined(__SSE2__)
struct SectionRegisters
{
    __m128d z1, z2;
};

inline __m128d tick (const StereoBiquad& s, SectionRegisters& r, __m128d x) noexcept
{
    const __m128d y = _mm_add_pd (_mm_mul_pd (_mm_load_pd (s.b0), x), r.z1);
    const __m128d z1 = _mm_sub_pd (_mm_add_pd (_mm_mul_pd (_mm_load_pd (s.c1), x), r.z2), _mm_mul_pd (_mm_load_pd (s.a1), r.z1));
    r.z2 = _mm_sub_pd (_mm_mul_pd (_mm_load_pd (s.c2), x), _mm_mul_pd (_mm_load_pd (s.a2), r.z1));
    r.z1 = z1;
    return y;
}

template <size_t... k>
inline void runCascade (StereoBiquad* sections, double* interleaved, int numSamples, std::index_sequence<k...>) noexcept
{
    SectionRegisters r[sizeof...(k)] = { { _mm_load_pd (sections[k].z1), _mm_load_pd (sections[k].z2) }... };

    for (int i = 0; i < numSamples; ++i)
    {
        __m128d x = _mm_load_pd (interleaved + 2 * i);
        ((x = tick (sections[k], r[k], x)), ...);
        _mm_store_pd (interleaved + 2 * i, x);
    }

    ((_mm_store_pd (sections[k].z1, r[k].z1), _mm_store_pd (sections[k].z2, r[k].z2)), ...);
}
#endif

#if defined(__SSE2__)
// The SSE2 loops, which every x86-64 processor runs.
inline void runCascadePlain (StereoBiquad* sections, int numSections, double* interleaved, int numSamples) noexcept
{
    switch (numSections)
    {
        case 0: return;
        case 1: runCascade (sections, interleaved, numSamples, std::make_index_sequence<1>()); return;
        case 2: runCascade (sections, interleaved, numSamples, std::make_index_sequence<2>()); return;
        case 3: runCascade (sections, interleaved, numSamples, std::make_index_sequence<3>()); return;
        case 4: runCascade (sections, interleaved, numSamples, std::make_index_sequence<4>()); return;
        default: runCascade (sections, interleaved, numSamples, std::make_index_sequence<5>()); return;
    }
}
#endif

#if BRISAL_HAS_FUSED_CASCADE
// Whether this processor has fused multiply-add (with AVX2), found once when the library loads.
extern const bool hasFusedMultiplyAdd;
// The same loops with fused multiply-adds, which shorten each state's chain from the previous
// sample; only called where hasFusedMultiplyAdd is true.
void runCascadeFused (StereoBiquad* sections, int numSections, double* interleaved, int numSamples) noexcept;
// The same with coefficient changes inside the run.
void runCascadeFused (StereoBiquad* sections, int numSections, double* interleaved, int numSamples,
                      const CoefficientChange* changes, int numChanges) noexcept;
#endif
} // namespace detail

// Runs numSections (0 to 5) sections over interleaved samples (channel 0 at even, channel 1 at odd
// indices, 16-byte aligned), in place.
inline void runStereoCascade (StereoBiquad* sections, int numSections, double* interleaved, int numSamples) noexcept
{
#if BRISAL_HAS_FUSED_CASCADE
    if (detail::hasFusedMultiplyAdd)
    {
        detail::runCascadeFused (sections, numSections, interleaved, numSamples);
        return;
    }
#endif
#if defined(__SSE2__)
    detail::runCascadePlain (sections, numSections, interleaved, numSamples);
#else
    for (int k = 0; k < numSections; ++k)
    {
        auto& s = sections[k];
        for (int ch = 0; ch < 2; ++ch)
        {
            const BiquadCoeffs c { s.b0[ch], s.b1[ch], s.b2[ch], s.a1[ch], s.a2[ch] };
            BiquadState state { s.z1[ch], s.z2[ch] };
            for (int i = 0; i < numSamples; ++i)
                interleaved[2 * i + ch] = processBiquad (c, state, interleaved[2 * i + ch]);
            s.z1[ch] = state.z1;
            s.z2[ch] = state.z2;
        }
    }
#endif
}

namespace detail
{
// Runs a cascade loop over the stretches between changes, taking each change before its stretch.
template <typename Loop>
void runBetweenChanges (Loop&& loop, StereoBiquad* sections, double* interleaved, int numSamples,
                        const CoefficientChange* changes, int numChanges) noexcept
{
    int start = 0, next = 0;
    while (start < numSamples)
    {
        for (; next < numChanges && changes[next].at <= start; ++next)
            static_cast<StereoCoefficients&> (sections[changes[next].section]) = changes[next].values;

        const int end = next < numChanges ? std::min (changes[next].at, numSamples) : numSamples;
        loop (interleaved + 2 * start, end - start);
        start = end;
    }
}
} // namespace detail

// The same with coefficient changes inside the run; the sections end holding the last values.
inline void runStereoCascade (StereoBiquad* sections, int numSections, double* interleaved, int numSamples,
                              const CoefficientChange* changes, int numChanges) noexcept
{
#if BRISAL_HAS_FUSED_CASCADE
    if (detail::hasFusedMultiplyAdd)
    {
        detail::runCascadeFused (sections, numSections, interleaved, numSamples, changes, numChanges);
        return;
    }
#endif
    detail::runBetweenChanges ([&] (double* samples, int n) { runStereoCascade (sections, numSections, samples, n); },
                               sections, interleaved, numSamples, changes, numChanges);
}
} // namespace brisal
