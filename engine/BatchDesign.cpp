#include "engine/BatchDesign.h"

#include "engine/MatchedFit.h"
#include "engine/StereoBiquads.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brisal
{
namespace
{
FilterSpec specOf (const DesignRequest& request)
{
    FilterSpec spec = request.spec;
    if (request.fromLogFrequency)
        spec.frequency = std::exp (request.logFrequency);
    return spec;
}
} // namespace

void designMatchedBiquads (const MatchGrid& grid, const DesignRequest* requests, BiquadCoeffs* results, int count) noexcept
{
    int i = 0;
#if BRISAL_HAS_FUSED_CASCADE
    if (detail::hasFusedMultiplyAdd)
    {
        // The high-pass is a bilinear design of its own; the others go through the lanes in fours.
        DesignRequest matched[4];
        int index[4];
        int filled = 0;
        auto flush = [&]
        {
            BiquadCoeffs designed[4];
            bool done[4] {};
            detail::designFourFused (grid, matched, filled, designed, done);
            for (int j = 0; j < filled; ++j)
                results[index[j]] = done[j] ? designed[j] : designMatchedBiquad (grid, specOf (matched[j]), matched[j].amplitude);
            filled = 0;
        };

        for (; i < count; ++i)
        {
            if (requests[i].spec.type == BandType::highPass)
            {
                results[i] = designMatchedBiquad (grid, specOf (requests[i]), requests[i].amplitude);
                continue;
            }
            matched[filled] = requests[i];
            index[filled++] = i;
            if (filled == 4)
                flush();
        }
        if (filled > 0)
            flush();
        return;
    }
#endif
    for (; i < count; ++i)
        results[i] = designMatchedBiquad (grid, specOf (requests[i]), requests[i].amplitude);
}
} // namespace brisal

#if BRISAL_HAS_FUSED_CASCADE
 #include <immintrin.h>

 #define BRISAL_FUSED __attribute__ ((target ("avx2,fma")))

namespace brisal::detail
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// The single design's bounds: how far a fit may miss or lift above the prototype before the bilinear
// design is taken instead.
const FitTolerances tolerances = matchedFitTolerances();

// The fit runs on the columns φ0, s and s² (the same magnitudes as φ0, φ1, φ2, whose last two nearly
// coincide wherever s is small): their normal equations then give the orthogonal solve's answer to
// rounding. A pivot this small beside its diagonal entry would not; such a fit is left to the single
// design.
constexpr double smallestPivot = 1.0e-9;
// Where the fitted zeros all but reach the unit circle the factoring's square root magnifies rounding:
// such fits are left to the single design too.
constexpr double smallestZeroMargin = 1.0e-6;

struct Lanes
{
    alignas (32) double v[4];
};

BRISAL_FUSED inline __m256d load (const Lanes& l) noexcept { return _mm256_load_pd (l.v); }
BRISAL_FUSED inline __m256d broadcast (double x) noexcept { return _mm256_set1_pd (x); }
BRISAL_FUSED inline __m256d whereGreater (__m256d a, __m256d b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GT_OQ); }

// The series' coefficients, worked out when compiling: 1/k! for e^x, and (−1)^j/(2j + 1)! and
// (−1)^j/(2j)! for sin x / x and cos x in powers of x².
struct SeriesCoefficients
{
    double exp[14], sine[9], cosine[9];
};

constexpr SeriesCoefficients makeSeries()
{
    SeriesCoefficients c {};
    double factorial = 1.0;
    double factorials[18] {};
    for (int k = 0; k < 18; ++k)
    {
        factorial *= k > 0 ? (double) k : 1.0;
        factorials[k] = factorial;
    }
    for (int k = 0; k < 14; ++k)
        c.exp[k] = 1.0 / factorials[k];
    for (int j = 0; j < 9; ++j)
    {
        c.sine[j] = (j % 2 == 0 ? 1.0 : -1.0) / factorials[2 * j + 1];
        c.cosine[j] = (j % 2 == 0 ? 1.0 : -1.0) / factorials[2 * j];
    }
    return c;
}

constexpr SeriesCoefficients series = makeSeries();

// e^x in each lane, within a few ulps, for x from -700 to 700: x = n·ln 2 + r with |r| <= ln 2 / 2,
// e^r by its series to r^13 and 2^n put into the exponent.
BRISAL_FUSED inline __m256d expLanes (__m256d x) noexcept
{
    x = _mm256_min_pd (_mm256_max_pd (x, broadcast (-700.0)), broadcast (700.0));
    const __m256d n = _mm256_round_pd (_mm256_mul_pd (x, broadcast (1.4426950408889634)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256d r = _mm256_fnmadd_pd (n, broadcast (1.90821492927058770002e-10), _mm256_fnmadd_pd (n, broadcast (6.93147180369123816490e-01), x));

    // Estrin's scheme: pairs of terms, then pairs of pairs, so that the chain of dependent steps is four
    // deep instead of thirteen.
    const auto& c = series.exp;
    const __m256d r2 = _mm256_mul_pd (r, r), r4 = _mm256_mul_pd (r2, r2), r8 = _mm256_mul_pd (r4, r4);
    auto pair = [r] (double low, double high) BRISAL_FUSED { return _mm256_fmadd_pd (broadcast (high), r, broadcast (low)); };
    const __m256d q0 = pair (c[0], c[1]), q1 = pair (c[2], c[3]), q2 = pair (c[4], c[5]), q3 = pair (c[6], c[7]);
    const __m256d q4 = pair (c[8], c[9]), q5 = pair (c[10], c[11]), q6 = pair (c[12], c[13]);
    const __m256d low = _mm256_fmadd_pd (_mm256_fmadd_pd (q3, r2, q2), r4, _mm256_fmadd_pd (q1, r2, q0));
    const __m256d high = _mm256_fmadd_pd (q6, r4, _mm256_fmadd_pd (q5, r2, q4));
    const __m256d sum = _mm256_fmadd_pd (high, r8, low);

    const __m256i exponent = _mm256_add_epi64 (_mm256_cvtepi32_epi64 (_mm256_cvtpd_epi32 (n)), _mm256_set1_epi64x (1023));
    return _mm256_mul_pd (sum, _mm256_castsi256_pd (_mm256_slli_epi64 (exponent, 52)));
}

// cos x in each lane, within a few ulps, for |x| up to some thousands: x = n·π/2 + r with |r| <= π/4,
// then ±cos r or ±sin r by their series to the 17th power.
BRISAL_FUSED inline __m256d cosLanes (__m256d x) noexcept
{
    const __m256d n = _mm256_round_pd (_mm256_mul_pd (x, broadcast (0.63661977236758134308)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256d r = _mm256_fnmadd_pd (n, broadcast (6.123233995736766e-17), _mm256_fnmadd_pd (n, broadcast (1.5707963267948966), x));
    const __m256d r2 = _mm256_mul_pd (r, r);

    // sin r = r·(1 − r²/3! + r⁴/5! − …), cos r = 1 − r²/2! + r⁴/4! − …
    // Both in powers of u = r², by Estrin's scheme as the exponential.
    const __m256d u2 = _mm256_mul_pd (r2, r2), u4 = _mm256_mul_pd (u2, u2), u8 = _mm256_mul_pd (u4, u4);
    auto inPowersOfU = [r2, u2, u4, u8] (const double (&c)[9]) BRISAL_FUSED
    {
        auto pair = [r2] (double low, double high) BRISAL_FUSED { return _mm256_fmadd_pd (broadcast (high), r2, broadcast (low)); };
        const __m256d low = _mm256_fmadd_pd (pair (c[2], c[3]), u2, pair (c[0], c[1]));
        const __m256d high = _mm256_fmadd_pd (pair (c[6], c[7]), u2, pair (c[4], c[5]));
        return _mm256_fmadd_pd (broadcast (c[8]), u8, _mm256_fmadd_pd (high, u4, low));
    };
    __m256d sine = inPowersOfU (series.sine);
    const __m256d cosine = inPowersOfU (series.cosine);
    sine = _mm256_mul_pd (sine, r);

    const __m256i quadrant = _mm256_cvtepi32_epi64 (_mm256_cvtpd_epi32 (n));
    const __m256i one = _mm256_set1_epi64x (1), two = _mm256_set1_epi64x (2);
    const __m256d useSine = _mm256_castsi256_pd (_mm256_cmpeq_epi64 (_mm256_and_si256 (quadrant, one), one));
    const __m256d negate = _mm256_castsi256_pd (_mm256_cmpeq_epi64 (_mm256_and_si256 (_mm256_add_epi64 (quadrant, one), two), two));
    const __m256d value = _mm256_blendv_pd (cosine, sine, useSine);
    return _mm256_xor_pd (value, _mm256_and_pd (negate, broadcast (-0.0)));
}


// The prototype of a type as N(s) / D(s), each n2·s² + n1·s + n0, and its denominator as s² + c·s + b,
// from A = 10^(gain / 40), √A, 1/Q, 1/A and 1/√A in each lane.
struct PrototypeLanes
{
    __m256d n2, n1, n0, d2, d1, d0, b, c;
};

BRISAL_FUSED inline PrototypeLanes prototypeLanes (BandType type, __m256d a, __m256d rootA, __m256d inverseQ, __m256d inverseA,
                                                   __m256d inverseRootA) noexcept
{
    const __m256d one = _mm256_set1_pd (1.0), zero = _mm256_setzero_pd();
    const __m256d rootAOverQ = _mm256_mul_pd (rootA, inverseQ);
    switch (type)
    {
        case BandType::lowShelf:
            return { a, _mm256_mul_pd (a, rootAOverQ), _mm256_mul_pd (a, a), a, rootAOverQ, one, inverseA, _mm256_mul_pd (inverseRootA, inverseQ) };
        case BandType::highShelf:
            return { _mm256_mul_pd (a, a), _mm256_mul_pd (a, rootAOverQ), a, one, rootAOverQ, a, a, rootAOverQ };
        case BandType::peak:
        {
            const __m256d inverseAQ = _mm256_mul_pd (inverseA, inverseQ);
            return { one, _mm256_mul_pd (a, inverseQ), one, one, inverseAQ, one, one, inverseAQ };
        }
        case BandType::lowPass:
            return { zero, zero, one, one, inverseQ, one, one, inverseQ };
        case BandType::highPass:
            return { one, zero, zero, one, inverseQ, one, one, one };
    }
    return { zero, zero, one, zero, zero, one, one, one };
}

} // namespace

BRISAL_FUSED void designFourFused (const MatchGrid& grid, const DesignRequest* requests, int count, BiquadCoeffs* results,
                                   bool* done) noexcept
{
    // Per lane the request's amplitude, Q and frequency; what the prototypes need of them that takes a
    // square root or a division is worked out for the four lanes at once.
    Lanes amplitude, quality, frequency, logFrequency, fromLog;
    for (int lane = 0; lane < 4; ++lane)
    {
        const DesignRequest& r = requests[std::min (lane, count - 1)];
        amplitude.v[lane] = r.amplitude;
        quality.v[lane] = r.spec.q;
        frequency.v[lane] = r.spec.frequency;
        logFrequency.v[lane] = r.logFrequency;
        fromLog.v[lane] = r.fromLogFrequency ? 1.0 : 0.0;
    }
    const __m256d zero = _mm256_setzero_pd();
    _mm256_store_pd (frequency.v, _mm256_blendv_pd (load (frequency), expLanes (load (logFrequency)), whereGreater (load (fromLog), zero)));

    const __m256d one = broadcast (1.0);
    const __m256d a = load (amplitude), rootA = _mm256_sqrt_pd (a), inverseQ = _mm256_div_pd (one, load (quality));
    const __m256d inverseA = _mm256_div_pd (one, a), inverseRootA = _mm256_div_pd (one, rootA);
    Lanes inverseFrequency;
    _mm256_store_pd (inverseFrequency.v, _mm256_div_pd (one, load (frequency)));

    // The prototype as N(s) / D(s) and its denominator as s² + c·s + b. The lanes of a batch mostly
    // redesign one section along its glide and share its type; otherwise each lane picks its own.
    const auto type = requests[0].spec.type;
    bool sameType = true;
    for (int lane = 1; lane < count; ++lane)
        sameType = sameType && requests[lane].spec.type == type;

    PrototypeLanes form = sameType ? prototypeLanes (type, a, rootA, inverseQ, inverseA, inverseRootA) : PrototypeLanes {};
    if (! sameType)
    {
        Lanes inputs[5], parts[8];
        const __m256d vectors[5] = { a, rootA, inverseQ, inverseA, inverseRootA };
        for (int j = 0; j < 5; ++j)
            _mm256_store_pd (inputs[j].v, vectors[j]);

        for (int lane = 0; lane < 4; ++lane)
        {
            const auto f = prototypeLanes (requests[std::min (lane, count - 1)].spec.type, broadcast (inputs[0].v[lane]),
                                           broadcast (inputs[1].v[lane]), broadcast (inputs[2].v[lane]),
                                           broadcast (inputs[3].v[lane]), broadcast (inputs[4].v[lane]));
            const __m256d values[8] = { f.n2, f.n1, f.n0, f.d2, f.d1, f.d0, f.b, f.c };
            for (int j = 0; j < 8; ++j)
                parts[j].v[lane] = _mm256_cvtsd_f64 (values[j]);
        }
        form = { load (parts[0]), load (parts[1]), load (parts[2]), load (parts[3]),
                 load (parts[4]), load (parts[5]), load (parts[6]), load (parts[7]) };
    }

    // Complex poles: a1 = −2·e^(σT)·cos(ωd·T), a2 = e^(2σT) with σ = −(c/2)·ω0, ωd = (√(4b − c²)/2)·ω0.
    // Real ones: a1 = −(e^(p1·T) + e^(p2·T)), a2 = e^((p1 + p2)·T) with p = ((−c ∓ √(c² − 4b))/2)·ω0.
    const __m256d b = form.b, c = form.c, half = broadcast (0.5);
    const __m256d discriminant = _mm256_fnmadd_pd (broadcast (4.0), b, _mm256_mul_pd (c, c));
    const __m256d isComplex = _mm256_cmp_pd (discriminant, _mm256_setzero_pd(), _CMP_LT_OQ);
    const __m256d root = _mm256_sqrt_pd (_mm256_andnot_pd (broadcast (-0.0), discriminant));
    const __m256d w0t = _mm256_mul_pd (broadcast (2.0 * pi / grid.sampleRate), load (frequency));
    const __m256d negativeHalfC = _mm256_mul_pd (broadcast (-0.5), c), halfRoot = _mm256_mul_pd (half, root);
    const __m256d firstExponent = _mm256_mul_pd (_mm256_blendv_pd (_mm256_sub_pd (negativeHalfC, halfRoot), negativeHalfC, isComplex), w0t);
    const __m256d secondExponent = _mm256_andnot_pd (isComplex, _mm256_mul_pd (_mm256_add_pd (negativeHalfC, halfRoot), w0t));
    const __m256d angle = _mm256_and_pd (isComplex, _mm256_mul_pd (halfRoot, w0t));

    // |N|² = n0² + (n1² − 2·n0·n2)·x² + n2²·x⁴ at s = j·x, and the same for D.
    const __m256d n2 = form.n2, n1 = form.n1, n0 = form.n0, d2 = form.d2, d1 = form.d1, d0 = form.d0;
    const __m256d nx4 = _mm256_mul_pd (n2, n2), nx2 = _mm256_fnmadd_pd (_mm256_add_pd (n0, n0), n2, _mm256_mul_pd (n1, n1));
    const __m256d nx0 = _mm256_mul_pd (n0, n0);
    const __m256d dx4 = _mm256_mul_pd (d2, d2), dx2 = _mm256_fnmadd_pd (_mm256_add_pd (d0, d0), d2, _mm256_mul_pd (d1, d1));
    const __m256d dx0 = _mm256_mul_pd (d0, d0);

    // Bells and shelves mostly have complex poles: the second exponential only for real ones.
    const __m256d first = expLanes (firstExponent);
    const __m256d second = _mm256_movemask_pd (isComplex) == 15 ? _mm256_setzero_pd() : expLanes (secondExponent);
    const __m256d poleA1 = _mm256_blendv_pd (_mm256_xor_pd (_mm256_add_pd (first, second), broadcast (-0.0)),
                                             _mm256_mul_pd (broadcast (-2.0), _mm256_mul_pd (first, cosLanes (angle))), isComplex);
    const __m256d poleA2 = _mm256_blendv_pd (_mm256_mul_pd (first, second), _mm256_mul_pd (first, first), isComplex);

    // |A|² = pDc·φ0 + pNyquist·φ1 − pCross·φ2.
    const __m256d sumPlus = _mm256_add_pd (_mm256_add_pd (broadcast (1.0), poleA1), poleA2);
    const __m256d sumMinus = _mm256_add_pd (_mm256_sub_pd (broadcast (1.0), poleA1), poleA2);
    const __m256d pDc = _mm256_mul_pd (sumPlus, sumPlus), pNyquist = _mm256_mul_pd (sumMinus, sumMinus);
    const __m256d pCross = _mm256_mul_pd (broadcast (4.0), poleA2);

    // One pass down the grid: each lane's target |H|²·|A|², its rows (φ0, s, s²) weighted by w / target,
    // and their normal equations. Every point must be in the fit (a target that vanishes leaves the lane to the
    // single design), so no row is masked.
    const __m256d invF = load (inverseFrequency), negligible = broadcast (negligibleTarget);
    const __m256d invF2 = _mm256_mul_pd (invF, invF);
    __m256d allKept = _mm256_cmp_pd (one, one, _CMP_EQ_OQ);

    // First 1 / target = D / (N·|A|²) at every point, two points sharing one division: 1 / (t1·t2) times
    // t2 is 1 / t1. Then the normal equations of the rows weighted by w / target, in a loop of their own
    // so that its nine sums stay in registers.
    struct PointTerms
    {
        __m256d scaledTarget, denominator;
    };
    auto termsAt = [&] (size_t k) BRISAL_FUSED
    {
        const __m256d phi0 = broadcast (grid.phi0[k]), phi1 = broadcast (grid.s[k]), phi2 = broadcast (grid.phi2[k]);
        const __m256d poles = _mm256_fnmadd_pd (pCross, phi2, _mm256_fmadd_pd (pNyquist, phi1, _mm256_mul_pd (pDc, phi0)));
        const double f = grid.responseFrequency[k];
        const __m256d x2 = _mm256_mul_pd (broadcast (f * f), invF2);
        const __m256d numerator = _mm256_fmadd_pd (_mm256_fmadd_pd (nx4, x2, nx2), x2, nx0);
        const __m256d denominator = _mm256_fmadd_pd (_mm256_fmadd_pd (dx4, x2, dx2), x2, dx0);
        const __m256d scaledTarget = _mm256_mul_pd (numerator, poles);
        allKept = _mm256_and_pd (allKept, whereGreater (scaledTarget, _mm256_mul_pd (negligible, denominator)));
        return PointTerms { scaledTarget, denominator };
    };

    alignas (32) double inverseTargets[matchGridSize][4];
    for (size_t k = 0; k < (size_t) matchGridSize; k += 2)
    {
        const PointTerms even = termsAt (k), odd = termsAt (k + 1);
        const __m256d reciprocal = _mm256_div_pd (one, _mm256_mul_pd (even.scaledTarget, odd.scaledTarget));
        _mm256_store_pd (inverseTargets[k], _mm256_mul_pd (even.denominator, _mm256_mul_pd (odd.scaledTarget, reciprocal)));
        _mm256_store_pd (inverseTargets[k + 1], _mm256_mul_pd (odd.denominator, _mm256_mul_pd (even.scaledTarget, reciprocal)));
    }

    __m256d g00 = _mm256_setzero_pd(), g01 = g00, g02 = g00, g11 = g00, g12 = g00, g22 = g00;
    __m256d r0 = g00, r1 = g00, r2 = g00;
    double weightSquares = 0.0;
    for (size_t k = 0; k < (size_t) matchGridSize; ++k)
    {
        const __m256d phi0 = broadcast (grid.phi0[k]), phi1 = broadcast (grid.s[k]), w = broadcast (grid.weight[k]);
        const __m256d scale = _mm256_mul_pd (w, _mm256_load_pd (inverseTargets[k]));
        const __m256d a0 = _mm256_mul_pd (scale, phi0), a1 = _mm256_mul_pd (scale, phi1), a2 = _mm256_mul_pd (a1, phi1);
        g00 = _mm256_fmadd_pd (a0, a0, g00);
        g01 = _mm256_fmadd_pd (a0, a1, g01);
        g02 = _mm256_fmadd_pd (a0, a2, g02);
        g11 = _mm256_fmadd_pd (a1, a1, g11);
        g12 = _mm256_fmadd_pd (a1, a2, g12);
        g22 = _mm256_fmadd_pd (a2, a2, g22);
        r0 = _mm256_fmadd_pd (a0, w, r0);
        r1 = _mm256_fmadd_pd (a1, w, r1);
        r2 = _mm256_fmadd_pd (a2, w, r2);
    }
    for (const double w : grid.weight)
        weightSquares += w * w;
    const __m256d rightSquares = broadcast (weightSquares);

    // L·D·Lᵀ of the 3 × 3 Gram matrix, every lane at once. A pivot over its diagonal entry is the pivot
    // the columns would give scaled to unit length, so no scaling is needed to judge them.
    const __m256d pivot0 = g00, inversePivot0 = _mm256_div_pd (one, pivot0);
    const __m256d l10 = _mm256_mul_pd (g01, inversePivot0), l20 = _mm256_mul_pd (g02, inversePivot0);
    const __m256d pivot1 = _mm256_fnmadd_pd (l10, g01, g11), inversePivot1 = _mm256_div_pd (one, pivot1);
    const __m256d l21 = _mm256_mul_pd (_mm256_fnmadd_pd (l20, g01, g12), inversePivot1);
    const __m256d pivot2 = _mm256_fnmadd_pd (_mm256_mul_pd (l21, l21), pivot1, _mm256_fnmadd_pd (l20, g02, g22));
    const __m256d inversePivot2 = _mm256_div_pd (one, pivot2);

    const __m256d z1 = _mm256_fnmadd_pd (l10, r0, r1);
    const __m256d z2 = _mm256_fnmadd_pd (l21, z1, _mm256_fnmadd_pd (l20, r0, r2));
    const __m256d x2 = _mm256_mul_pd (z2, inversePivot2);
    const __m256d x1 = _mm256_fnmadd_pd (l21, x2, _mm256_mul_pd (z1, inversePivot1));
    const __m256d x0 = _mm256_fnmadd_pd (l20, x2, _mm256_fnmadd_pd (l10, x1, _mm256_mul_pd (r0, inversePivot0)));

    // Back to the φ form: x0·φ0 + x1·s + x2·s² = B0·φ0 + B1·φ1 + B2·φ2 with B0 = x0, B1 = x1 + x2 and
    // B2 = −x2 / 4.
    const __m256d fit0 = x0, fit1 = _mm256_add_pd (x1, x2), fit2 = _mm256_mul_pd (broadcast (-0.25), x2);

    // The zeros from the fitted magnitude, as the single design factors it.
    const __m256d u = _mm256_sqrt_pd (_mm256_max_pd (fit0, zero)), v = _mm256_sqrt_pd (_mm256_max_pd (fit1, zero));
    const __m256d wMean = _mm256_mul_pd (_mm256_add_pd (u, v), half);
    const __m256d zeroDiscriminant = _mm256_fmadd_pd (wMean, wMean, fit2);
    const __m256d b0 = _mm256_mul_pd (_mm256_add_pd (wMean, _mm256_sqrt_pd (_mm256_max_pd (zeroDiscriminant, zero))), half);
    const __m256d b1 = _mm256_mul_pd (_mm256_sub_pd (u, v), half);
    const __m256d b2 = _mm256_div_pd (fit2, _mm256_mul_pd (broadcast (-4.0), b0));

    // Lanes the normal equations answer as exactly as the orthogonal solve: every point in the fit, a
    // well-kept pivot, zeros clear of the unit circle, a positive and finite b0.
    const __m256d pivotFloor = broadcast (smallestPivot);
    __m256d answered = allKept;
    answered = _mm256_and_pd (answered, whereGreater (pivot1, _mm256_mul_pd (pivotFloor, g11)));
    answered = _mm256_and_pd (answered, whereGreater (pivot2, _mm256_mul_pd (pivotFloor, g22)));
    answered = _mm256_and_pd (answered, _mm256_cmp_pd (fit0, zero, _CMP_GE_OQ));
    answered = _mm256_and_pd (answered, _mm256_cmp_pd (fit1, zero, _CMP_GE_OQ));
    answered = _mm256_and_pd (answered, whereGreater (zeroDiscriminant, _mm256_mul_pd (broadcast (smallestZeroMargin), _mm256_mul_pd (wMean, wMean))));
    answered = _mm256_and_pd (answered, whereGreater (b0, zero));
    answered = _mm256_and_pd (answered, _mm256_cmp_pd (b2, b2, _CMP_ORD_Q));

    // The weighted residual at a point is w·(|B|²/target − 1); its squared length is
    // b·b − 2·x·r + x·G·x for the fit x. Where the zeros factor exactly, every point is in the fit and
    // the length is below this bound, each point lies within 0.58 % of the prototype's power, and
    // within 5.8 % at Nyquist (weighted a tenth): inside the lift tolerance of 0.25 dB (5.93 %), which
    // binds there, and far inside the fit tolerance, so the check could only pass.
    constexpr double provenResidual = 0.0058;
    const __m256d two = broadcast (2.0);
    const __m256d xr = _mm256_fmadd_pd (x2, r2, _mm256_fmadd_pd (x1, r1, _mm256_mul_pd (x0, r0)));
    const __m256d gx0 = _mm256_fmadd_pd (g02, x2, _mm256_fmadd_pd (g01, x1, _mm256_mul_pd (g00, x0)));
    const __m256d gx1 = _mm256_fmadd_pd (g12, x2, _mm256_fmadd_pd (g11, x1, _mm256_mul_pd (g01, x0)));
    const __m256d gx2 = _mm256_fmadd_pd (g22, x2, _mm256_fmadd_pd (g12, x1, _mm256_mul_pd (g02, x0)));
    const __m256d xgx = _mm256_fmadd_pd (x2, gx2, _mm256_fmadd_pd (x1, gx1, _mm256_mul_pd (x0, gx0)));
    const __m256d residualSquares = _mm256_add_pd (_mm256_fnmadd_pd (two, xr, rightSquares), xgx);
    const __m256d proven = whereGreater (broadcast (provenResidual * provenResidual), residualSquares);

    const int answeredLanes = _mm256_movemask_pd (answered);
    const int unprovenLanes = answeredLanes & ~_mm256_movemask_pd (proven) & ((1 << count) - 1);
    Lanes designed[3], a1s, a2s, poleLanes[3];
    _mm256_store_pd (designed[0].v, b0);
    _mm256_store_pd (designed[1].v, b1);
    _mm256_store_pd (designed[2].v, b2);
    _mm256_store_pd (a1s.v, poleA1);
    _mm256_store_pd (a2s.v, poleA2);
    _mm256_store_pd (poleLanes[0].v, pDc);
    _mm256_store_pd (poleLanes[1].v, pNyquist);
    _mm256_store_pd (poleLanes[2].v, pCross);
    Lanes formLanes[6];
    const __m256d formValues[6] = { form.n2, form.n1, form.n0, form.d2, form.d1, form.d0 };
    for (int j = 0; j < 6; ++j)
        _mm256_store_pd (formLanes[j].v, formValues[j]);
    _mm256_zeroupper();

    for (int lane = 0; lane < count; ++lane)
    {
        done[lane] = (answeredLanes & (1 << lane)) != 0;
        if (! done[lane])
            continue;

        const BiquadCoeffs coeffs { designed[0].v[lane], designed[1].v[lane], designed[2].v[lane], a1s.v[lane], a2s.v[lane] };
        bool misses = false;

        // A fit its residual does not prove inside takes the single design's check on this lane's values.
        if ((unprovenLanes & (1 << lane)) != 0)
        {
            FusedGridValues values;
            for (size_t k = 0; k < (size_t) matchGridSize; ++k)
            {
                values.poles[k] = poleLanes[0].v[lane] * grid.phi0[k] + poleLanes[1].v[lane] * grid.s[k]
                                - poleLanes[2].v[lane] * grid.phi2[k];
                values.inverseTarget[k] = inverseTargets[k][lane];
            }
            const double nr = formLanes[2].v[lane] - formLanes[0].v[lane], ni = formLanes[1].v[lane];
            const double dr = formLanes[5].v[lane] - formLanes[3].v[lane], di = formLanes[4].v[lane];
            const double peakAtFrequency = std::max ((nr * nr + ni * ni) / (dr * dr + di * di), 1.0e-30);
            misses = missesPrototypeFused (grid, values, peakAtFrequency, coeffs, tolerances);
        }

        if (misses)
        {
            FilterSpec spec = requests[lane].spec;
            spec.frequency = frequency.v[lane];
            results[lane] = designBilinear (grid.sampleRate, spec);
        }
        else
        {
            results[lane] = coeffs;
        }
    }
}
} // namespace brisal::detail
#endif
