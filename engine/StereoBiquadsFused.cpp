// The stereo cascade and IRON's soft curve with fused multiply-adds, for processors that have them. Only the functions
// below are compiled for AVX2 and FMA (by attribute, not by a flag for the file), so nothing shared
// with the rest of the program is built for more than the baseline.
#include "engine/Meters.h"
#include "engine/SoftCurve.h"
#include "engine/StereoBiquads.h"

#if BRISAL_HAS_FUSED_CASCADE
 #include <immintrin.h>

 #define BRISAL_FUSED __attribute__ ((target ("avx2,fma")))

namespace brisal::detail
{
namespace
{
bool detectFusedMultiplyAdd() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

// The update of the plain loop with fused multiply-adds, with z2 left unformed inside a run:
//   y = b0 x + z1,  z1' = ((c1 x + p) - a2 q) - a1 z1,  then q = z1 and p = c2 x,
// where z2 = p - a2 q. A state then waits on the one before it through one fused operation, and on
// the one two samples back through two. A run starts with p = z2, q = 0 and ends by forming z2.
struct FusedRegisters
{
    __m128d z1, p, q;
};

BRISAL_FUSED inline __m128d fusedTick (const StereoBiquad& s, FusedRegisters& r, __m128d x) noexcept
{
    const __m128d y = _mm_fmadd_pd (_mm_load_pd (s.b0), x, r.z1);
    const __m128d partial = _mm_fnmadd_pd (_mm_load_pd (s.a2), r.q, _mm_fmadd_pd (_mm_load_pd (s.c1), x, r.p));
    r.q = r.z1;
    r.z1 = _mm_fnmadd_pd (_mm_load_pd (s.a1), r.z1, partial);
    r.p = _mm_mul_pd (_mm_load_pd (s.c2), x);
    return y;
}

template <size_t... k>
BRISAL_FUSED void runFused (StereoBiquad* sections, double* interleaved, int numSamples, std::index_sequence<k...>) noexcept
{
    FusedRegisters r[sizeof...(k)] = { { _mm_load_pd (sections[k].z1), _mm_load_pd (sections[k].z2), _mm_setzero_pd() }... };

    for (int i = 0; i < numSamples; ++i)
    {
        __m128d x = _mm_load_pd (interleaved + 2 * i);
        ((x = fusedTick (sections[k], r[k], x)), ...);
        _mm_store_pd (interleaved + 2 * i, x);
    }

    ((_mm_store_pd (sections[k].z1, r[k].z1), _mm_store_pd (sections[k].z2, _mm_fnmadd_pd (_mm_load_pd (sections[k].a2), r[k].q, r[k].p))),
     ...);
}

// Two sections a register: lanes [section 2p left, right, section 2p+1 left, right]. Section j works
// on sample t - j at step t, so that its input is what section j - 1 put out one step before, and
// every section of the cascade runs in the same instructions. The first and last steps of a run,
// where some sections have no sample yet or any more, keep those sections' states as they were.
constexpr StereoBiquad identitySection {};

// What changes from step to step, kept apart from the coefficients so that a run of steps holds it in
// registers.
template <size_t pairs>
struct SkewedState
{
    __m256d z1[pairs], z2[pairs], out[pairs];
};

template <size_t pairs>
struct SkewedCascade
{
    __m256d b0[pairs], c1[pairs], c2[pairs], a1[pairs], a2[pairs], lane[pairs];
    SkewedState<pairs> state;
};

template <size_t pairs, bool edge>
BRISAL_FUSED inline void skewedStep (const SkewedCascade<pairs>& s, SkewedState<pairs>& r, double* interleaved, int numSamples,
                                     int t) noexcept
{
    constexpr int depth = 2 * (int) pairs; // the last section (an identity one for an odd count) runs depth - 1 behind
    const __m128d x = t < numSamples ? _mm_load_pd (interleaved + 2 * t) : _mm_setzero_pd();
    __m256d in[pairs];
    in[0] = _mm256_permute2f128_pd (_mm256_castpd128_pd256 (x), r.out[0], 0x20);
    for (size_t p = 1; p < pairs; ++p)
        in[p] = _mm256_permute2f128_pd (r.out[p - 1], r.out[p], 0x21);

    for (size_t p = 0; p < pairs; ++p)
    {
        r.out[p] = _mm256_fmadd_pd (s.b0[p], in[p], r.z1[p]);
        const __m256d nextZ1 = _mm256_fnmadd_pd (s.a1[p], r.z1[p], _mm256_fmadd_pd (s.c1[p], in[p], r.z2[p]));
        const __m256d nextZ2 = _mm256_fnmadd_pd (s.a2[p], r.z1[p], _mm256_mul_pd (s.c2[p], in[p]));
        if constexpr (edge)
        {
            // Only the sections with a sample at this step: 0 <= t - j < numSamples.
            const __m256d behind = _mm256_sub_pd (_mm256_set1_pd (t), s.lane[p]);
            const __m256d valid = _mm256_and_pd (_mm256_cmp_pd (behind, _mm256_setzero_pd(), _CMP_GE_OQ),
                                                 _mm256_cmp_pd (behind, _mm256_set1_pd (numSamples), _CMP_LT_OQ));
            r.z1[p] = _mm256_blendv_pd (r.z1[p], nextZ1, valid);
            r.z2[p] = _mm256_blendv_pd (r.z2[p], nextZ2, valid);
        }
        else
        {
            r.z1[p] = nextZ1;
            r.z2[p] = nextZ2;
        }
    }

    if (t >= depth - 1)
        _mm_store_pd (interleaved + 2 * (t - depth + 1), _mm256_extractf128_pd (r.out[pairs - 1], 1));
}

// Steps from to to - 1; the first depth - 1 and the last depth - 1 steps of a run are edge steps.
template <size_t pairs>
BRISAL_FUSED inline void runSkewedSteps (SkewedCascade<pairs>& s, double* interleaved, int numSamples, int from, int to) noexcept
{
    const int firstFull = 2 * (int) pairs - 1;
    SkewedState<pairs> r = s.state;
    int t = from;
    for (; t < to && t < firstFull; ++t)
        skewedStep<pairs, true> (s, r, interleaved, numSamples, t);
    for (; t < to && t < numSamples; ++t)
        skewedStep<pairs, false> (s, r, interleaved, numSamples, t);
    for (; t < to; ++t)
        skewedStep<pairs, true> (s, r, interleaved, numSamples, t);
    s.state = r;
}

BRISAL_FUSED inline __m256d bothHalves (const double* lower, const double* upper) noexcept
{
    return _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_load_pd (lower)), _mm_load_pd (upper), 1);
}

BRISAL_FUSED inline void putHalf (__m256d& lanes, const double* values, bool upper) noexcept
{
    const __m128d pair = _mm_load_pd (values);
    lanes = upper ? _mm256_insertf128_pd (lanes, pair, 1) : _mm256_insertf128_pd (lanes, pair, 0);
}

// Section j takes new values at step at + j: the step where it reaches sample at.
template <size_t pairs>
BRISAL_FUSED inline void applyChange (SkewedCascade<pairs>& s, StereoBiquad* sections, const CoefficientChange& change) noexcept
{
    const size_t p = (size_t) change.section / 2;
    const bool upper = (change.section & 1) != 0;
    const auto& v = change.values;
    putHalf (s.b0[p], v.b0, upper);
    putHalf (s.c1[p], v.c1, upper);
    putHalf (s.c2[p], v.c2, upper);
    putHalf (s.a1[p], v.a1, upper);
    putHalf (s.a2[p], v.a2, upper);
    static_cast<StereoCoefficients&> (sections[change.section]) = v;
}

template <size_t pairs>
BRISAL_FUSED void runSkewed (StereoBiquad* sections, int numSections, double* interleaved, int numSamples,
                             const CoefficientChange* changes, int numChanges) noexcept
{
    SkewedCascade<pairs> s;

    for (size_t p = 0; p < pairs; ++p)
    {
        const StereoBiquad& lower = sections[2 * p];
        const StereoBiquad& upper = 2 * p + 1 < (size_t) numSections ? sections[2 * p + 1] : identitySection;
        s.b0[p] = bothHalves (lower.b0, upper.b0);
        s.c1[p] = bothHalves (lower.c1, upper.c1);
        s.c2[p] = bothHalves (lower.c2, upper.c2);
        s.a1[p] = bothHalves (lower.a1, upper.a1);
        s.a2[p] = bothHalves (lower.a2, upper.a2);
        s.state.z1[p] = bothHalves (lower.z1, upper.z1);
        s.state.z2[p] = bothHalves (lower.z2, upper.z2);
        s.state.out[p] = _mm256_setzero_pd();
        s.lane[p] = _mm256_setr_pd ((double) (2 * p), (double) (2 * p), (double) (2 * p + 1), (double) (2 * p + 1));
    }

    // Every section has a sample from step depth - 1 on, up to step numSamples - 1.
    const int firstFull = 2 * (int) pairs - 1;
    const int steps = numSamples + firstFull;

    // The changes by the step they take effect at. They come in the order of their samples, each
    // section's a step later than the section before, so the few out of step order are sorted in.
    int order[maxCoefficientChanges];
    const int count = std::min (numChanges, maxCoefficientChanges);
    auto stepOf = [changes] (int i) { return changes[i].at + changes[i].section; };
    for (int i = 0; i < count; ++i)
    {
        int j = i;
        for (; j > 0 && stepOf (order[j - 1]) > stepOf (i); --j)
            order[j] = order[j - 1];
        order[j] = i;
    }

    int t = 0;
    for (int i = 0; i < count; ++i)
    {
        const int due = std::min (stepOf (order[i]), steps);
        runSkewedSteps (s, interleaved, numSamples, t, due);
        t = due;
        applyChange (s, sections, changes[order[i]]);
    }
    runSkewedSteps (s, interleaved, numSamples, t, steps);

    for (size_t p = 0; p < pairs; ++p)
    {
        _mm_store_pd (sections[2 * p].z1, _mm256_castpd256_pd128 (s.state.z1[p]));
        _mm_store_pd (sections[2 * p].z2, _mm256_castpd256_pd128 (s.state.z2[p]));
        if (2 * p + 1 < (size_t) numSections)
        {
            _mm_store_pd (sections[2 * p + 1].z1, _mm256_extractf128_pd (s.state.z1[p], 1));
            _mm_store_pd (sections[2 * p + 1].z2, _mm256_extractf128_pd (s.state.z2[p], 1));
        }
    }
    _mm256_zeroupper();
}

// The unskewed loops take their changes between runs.
BRISAL_FUSED void runFusedWithChanges (StereoBiquad* sections, int numSections, double* interleaved, int numSamples,
                                       const CoefficientChange* changes, int numChanges) noexcept
{
    runBetweenChanges (
        [sections, numSections] (double* samples, int n)
        {
            if (numSections == 1)
                runFused (sections, samples, n, std::make_index_sequence<1>());
            else
                runFused (sections, samples, n, std::make_index_sequence<2>());
        },
        sections, interleaved, numSamples, changes, numChanges);
}
} // namespace

const bool hasFusedMultiplyAdd = detectFusedMultiplyAdd();

BRISAL_FUSED void runCascadeFused (StereoBiquad* sections, int numSections, double* interleaved, int numSamples,
                                   const CoefficientChange* changes, int numChanges) noexcept
{
    switch (numSections)
    {
        case 0: return;
        case 1:
        case 2: runFusedWithChanges (sections, numSections, interleaved, numSamples, changes, numChanges); return;
        case 3: runSkewed<2> (sections, 3, interleaved, numSamples, changes, numChanges); return;
        case 4: runSkewed<2> (sections, 4, interleaved, numSamples, changes, numChanges); return;
        default: runSkewed<3> (sections, 5, interleaved, numSamples, changes, numChanges); return;
    }
}

BRISAL_FUSED void runCascadeFused (StereoBiquad* sections, int numSections, double* interleaved, int numSamples) noexcept
{
    runCascadeFused (sections, numSections, interleaved, numSamples, nullptr, 0);
}
namespace
{
struct CurveConstants
{
    __m256d drive, inverseDrive, one, half, threeHalves, limit, negativeLimit;
};

BRISAL_FUSED inline __m256d softCurve (const CurveConstants& c, __m256d e, __m256d x) noexcept
{
    const __m256d u = _mm256_mul_pd (c.drive, e);
    const __m256d limited = _mm256_min_pd (_mm256_max_pd (u, c.negativeLimit), c.limit);
    const __m256d v = _mm256_fmadd_pd (limited, limited, c.one);
    const __m256d halfV = _mm256_mul_pd (c.half, v);
    __m256d g = _mm256_cvtps_pd (_mm_rsqrt_ps (_mm256_cvtpd_ps (v)));
    g = _mm256_mul_pd (g, _mm256_fnmadd_pd (halfV, _mm256_mul_pd (g, g), c.threeHalves));
    g = _mm256_mul_pd (g, _mm256_fnmadd_pd (halfV, _mm256_mul_pd (g, g), c.threeHalves));
    return _mm256_fmadd_pd (_mm256_fmsub_pd (limited, g, u), c.inverseDrive, x);
}

BRISAL_FUSED inline __m256d lowerHalfOnly (const double* p) noexcept
{
    return _mm256_insertf128_pd (_mm256_setzero_pd(), _mm_load_pd (p), 0);
}
} // namespace

BRISAL_FUSED void addSoftCurveFused (const double* emphasised, double* xy, int numSamples, double drive) noexcept
{
    const CurveConstants c { _mm256_set1_pd (drive),  _mm256_set1_pd (1.0 / drive), _mm256_set1_pd (1.0),
                             _mm256_set1_pd (0.5),    _mm256_set1_pd (1.5),         _mm256_set1_pd (1.0e8),
                             _mm256_set1_pd (-1.0e8) };

    int i = 0;
    for (; i + 2 <= numSamples; i += 2)
        _mm256_storeu_pd (xy + 2 * i, softCurve (c, _mm256_loadu_pd (emphasised + 2 * i), _mm256_loadu_pd (xy + 2 * i)));

    if (i < numSamples)
        _mm_store_pd (xy + 2 * i, _mm256_castpd256_pd128 (softCurve (c, lowerHalfOnly (emphasised + 2 * i), lowerHalfOnly (xy + 2 * i))));

    _mm256_zeroupper();
}
BRISAL_FUSED void emphasiseAndCurveFused (StereoBiquad& pre, double* xy, int numSamples, double drive) noexcept
{
    const CurveConstants c { _mm256_set1_pd (drive),  _mm256_set1_pd (1.0 / drive), _mm256_set1_pd (1.0),
                             _mm256_set1_pd (0.5),    _mm256_set1_pd (1.5),         _mm256_set1_pd (1.0e8),
                             _mm256_set1_pd (-1.0e8) };
    FusedRegisters r { _mm_load_pd (pre.z1), _mm_load_pd (pre.z2), _mm_setzero_pd() };

    int i = 0;
    for (; i + 2 <= numSamples; i += 2)
    {
        const __m128d e0 = fusedTick (pre, r, _mm_load_pd (xy + 2 * i));
        const __m128d e1 = fusedTick (pre, r, _mm_load_pd (xy + 2 * i + 2));
        const __m256d e = _mm256_insertf128_pd (_mm256_castpd128_pd256 (e0), e1, 1);
        _mm256_storeu_pd (xy + 2 * i, softCurve (c, e, _mm256_loadu_pd (xy + 2 * i)));
    }

    if (i < numSamples)
    {
        const __m128d e = fusedTick (pre, r, _mm_load_pd (xy + 2 * i));
        const __m256d e256 = _mm256_insertf128_pd (_mm256_setzero_pd(), e, 0);
        _mm_store_pd (xy + 2 * i, _mm256_castpd256_pd128 (softCurve (c, e256, lowerHalfOnly (xy + 2 * i))));
    }

    _mm_store_pd (pre.z1, r.z1);
    _mm_store_pd (pre.z2, _mm_fnmadd_pd (_mm_load_pd (pre.a2), r.q, r.p));
    _mm256_zeroupper();
}
BRISAL_FUSED ChannelSums sumChannelsFused (const float* left, const float* right, int numSamples, bool withCross) noexcept
{
    // Eight samples a pass in float for the peaks and two sets of four double partial sums.
    const __m256 magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    __m256 peakL = _mm256_setzero_ps(), peakR = _mm256_setzero_ps();
    __m256d l2a = _mm256_setzero_pd(), l2b = l2a, r2a = l2a, r2b = l2a, ca = l2a, cb = l2a;
    int i = 0;

    for (; i + 8 <= numSamples; i += 8)
    {
        const __m256 l = _mm256_loadu_ps (left + i), r = _mm256_loadu_ps (right + i);
        peakL = _mm256_max_ps (_mm256_and_ps (l, magnitude), peakL);
        peakR = _mm256_max_ps (_mm256_and_ps (r, magnitude), peakR);

        const __m256d l0 = _mm256_cvtps_pd (_mm256_castps256_ps128 (l)), l1 = _mm256_cvtps_pd (_mm256_extractf128_ps (l, 1));
        const __m256d r0 = _mm256_cvtps_pd (_mm256_castps256_ps128 (r)), r1 = _mm256_cvtps_pd (_mm256_extractf128_ps (r, 1));
        l2a = _mm256_fmadd_pd (l0, l0, l2a);
        l2b = _mm256_fmadd_pd (l1, l1, l2b);
        r2a = _mm256_fmadd_pd (r0, r0, r2a);
        r2b = _mm256_fmadd_pd (r1, r1, r2b);
        if (withCross)
        {
            ca = _mm256_fmadd_pd (l0, r0, ca);
            cb = _mm256_fmadd_pd (l1, r1, cb);
        }
    }

    ChannelSums s;
    alignas (32) float peaks[2][8];
    _mm256_store_ps (peaks[0], peakL);
    _mm256_store_ps (peaks[1], peakR);
    for (int ch = 0; ch < 2; ++ch)
        for (const float p : peaks[ch])
            s.peak[ch] = p > s.peak[ch] ? p : s.peak[ch];

    alignas (32) double sums[3][4];
    _mm256_store_pd (sums[0], _mm256_add_pd (l2a, l2b));
    _mm256_store_pd (sums[1], _mm256_add_pd (r2a, r2b));
    _mm256_store_pd (sums[2], _mm256_add_pd (ca, cb));
    _mm256_zeroupper();
    s.left2 = (sums[0][0] + sums[0][1]) + (sums[0][2] + sums[0][3]);
    s.right2 = (sums[1][0] + sums[1][1]) + (sums[1][2] + sums[1][3]);
    s.cross = (sums[2][0] + sums[2][1]) + (sums[2][2] + sums[2][3]);

    for (; i < numSamples; ++i)
    {
        const double l = left[i], r = right[i];
        const float al = l < 0.0 ? -left[i] : left[i], ar = r < 0.0 ? -right[i] : right[i];
        s.peak[0] = al > s.peak[0] ? al : s.peak[0];
        s.peak[1] = ar > s.peak[1] ? ar : s.peak[1];
        s.left2 += l * l;
        s.right2 += r * r;
        if (withCross)
            s.cross += l * r;
    }
    return s;
}
} // namespace brisal::detail
#endif
