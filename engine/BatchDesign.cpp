#include "engine/BatchDesign.h"

#include "engine/StereoBiquads.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brisal
{
PrototypeForm prototypeForm (const FilterSpec& spec, double a) noexcept
{
    const double rootA = std::sqrt (a);
    const double q = spec.q;

    switch (spec.type)
    {
        case BandType::lowShelf:  return { a, a * rootA / q, a * a, a, rootA / q, 1.0, 1.0 / a, 1.0 / (rootA * q) };
        case BandType::highShelf: return { a * a, a * rootA / q, a, 1.0, rootA / q, a, a, rootA / q };
        case BandType::peak:      return { 1.0, a / q, 1.0, 1.0, 1.0 / (a * q), 1.0, 1.0, 1.0 / (a * q) };
        case BandType::lowPass:   return { 0.0, 0.0, 1.0, 1.0, 1.0 / q, 1.0, 1.0, 1.0 / q };
        case BandType::highPass:  return { 1.0, 0.0, 0.0, 1.0, 1.0 / q, 1.0, 1.0, 1.0 };
    }
    return {};
}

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
                results[index[j]] = done[j] ? designed[j]
                                            : designMatchedBiquad (grid, matched[j].spec, matched[j].amplitude);
            filled = 0;
        };

        for (; i < count; ++i)
        {
            if (requests[i].spec.type == BandType::highPass)
            {
                results[i] = designMatchedBiquad (grid, requests[i].spec, requests[i].amplitude);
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
        results[i] = designMatchedBiquad (grid, requests[i].spec, requests[i].amplitude);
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

// The same bounds as the single design's: what it treats as a vanishing target, and how far a fit may
// miss or lift above the prototype before the bilinear design is taken instead.
constexpr double negligibleTarget = 1.0e-30;
const double fitRatio = std::pow (10.0, 2.0 / 10.0);
const double liftRatio = std::pow (10.0, 0.25 / 10.0);
const double checkFloor = std::pow (10.0, -80.0 / 10.0);

// The normal equations square the fit's condition number. On columns scaled to unit length, a pivot
// this far above zero keeps their answer within about 1e-10 of the orthogonal solve's; a fit that
// crowds its columns closer (high processing rates) is left to the single design.
constexpr double smallestPivot = 1.0e-9;
// Where the fitted zeros nearly reach the unit circle the factoring's square root magnifies rounding:
// such fits are left to the single design too.
constexpr double smallestZeroMargin = 1.0e-4;

struct Lanes
{
    alignas (32) double v[4];
};

BRISAL_FUSED inline __m256d load (const Lanes& l) noexcept { return _mm256_load_pd (l.v); }
BRISAL_FUSED inline __m256d broadcast (double x) noexcept { return _mm256_set1_pd (x); }
BRISAL_FUSED inline __m256d whereGreater (__m256d a, __m256d b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GT_OQ); }
} // namespace

BRISAL_FUSED void designFourFused (const MatchGrid& grid, const DesignRequest* requests, int count, BiquadCoeffs* results,
                                   bool* done) noexcept
{
    // Per lane: the matched poles, the prototype's polynomials and its power at its own frequency.
    Lanes a1s, a2s, poleDc, poleNyquist, poleCross, n2, n1, n0, d2, d1, d0, inverseFrequency, peak;
    const double t = 1.0 / grid.sampleRate;

    for (int lane = 0; lane < 4; ++lane)
    {
        const DesignRequest& r = requests[std::min (lane, count - 1)];
        const auto form = prototypeForm (r.spec, r.amplitude);
        const double w0 = 2.0 * pi * r.spec.frequency;
        const double discriminant = form.c * form.c - 4.0 * form.b;
        double a1 = 0.0, a2 = 0.0;

        if (discriminant < 0.0)
        {
            const double sigma = -(form.c / 2.0) * w0;
            const double wd = (std::sqrt (-discriminant) / 2.0) * w0;
            a1 = -2.0 * std::exp (sigma * t) * std::cos (wd * t);
            a2 = std::exp (2.0 * sigma * t);
        }
        else
        {
            const double root = std::sqrt (discriminant);
            const double p1 = ((-form.c - root) / 2.0) * w0;
            const double p2 = ((-form.c + root) / 2.0) * w0;
            a1 = -(std::exp (p1 * t) + std::exp (p2 * t));
            a2 = std::exp ((p1 + p2) * t);
        }

        a1s.v[lane] = a1;
        a2s.v[lane] = a2;
        poleDc.v[lane] = (1.0 + a1 + a2) * (1.0 + a1 + a2);
        poleNyquist.v[lane] = (1.0 - a1 + a2) * (1.0 - a1 + a2);
        poleCross.v[lane] = 4.0 * a2;
        n2.v[lane] = form.n2;
        n1.v[lane] = form.n1;
        n0.v[lane] = form.n0;
        d2.v[lane] = form.d2;
        d1.v[lane] = form.d1;
        d0.v[lane] = form.d0;
        inverseFrequency.v[lane] = 1.0 / r.spec.frequency;

        // |H|² at the prototype's own frequency (x = 1), floored as every power the check compares.
        const double nr = form.n0 - form.n2, ni = form.n1, dr = form.d0 - form.d2, di = form.d1;
        peak.v[lane] = std::max ((nr * nr + ni * ni) / (dr * dr + di * di), 1.0e-30);
    }

    // One pass down the grid: each lane's target, its weighted rows and their normal equations.
    const __m256d pDc = load (poleDc), pNyquist = load (poleNyquist), pCross = load (poleCross);
    const __m256d vn2 = load (n2), vn1 = load (n1), vn0 = load (n0), vd2 = load (d2), vd1 = load (d1), vd0 = load (d0);
    const __m256d invF = load (inverseFrequency), one = broadcast (1.0), negligible = broadcast (negligibleTarget);
    const __m256d tiny = broadcast (1.0e-30);
    __m256d g00 = _mm256_setzero_pd(), g01 = g00, g02 = g00, g11 = g00, g12 = g00, g22 = g00;
    __m256d r0 = g00, r1 = g00, r2 = g00, kept = g00, prototypePeak = load (peak);
    alignas (32) double prototypePower[matchGridSize][4], polePower[matchGridSize][4];

    for (size_t k = 0; k < (size_t) matchGridSize; ++k)
    {
        const __m256d phi0 = broadcast (grid.phi0[k]), phi1 = broadcast (grid.s[k]), phi2 = broadcast (grid.phi2[k]);
        const __m256d poles = _mm256_fnmadd_pd (pCross, phi2, _mm256_fmadd_pd (pNyquist, phi1, _mm256_mul_pd (pDc, phi0)));
        const __m256d x = _mm256_mul_pd (broadcast (grid.responseFrequency[k]), invF);
        const __m256d x2 = _mm256_mul_pd (x, x);
        const __m256d nr = _mm256_fnmadd_pd (vn2, x2, vn0), ni = _mm256_mul_pd (vn1, x);
        const __m256d dr = _mm256_fnmadd_pd (vd2, x2, vd0), di = _mm256_mul_pd (vd1, x);
        const __m256d numerator = _mm256_fmadd_pd (ni, ni, _mm256_mul_pd (nr, nr));
        const __m256d denominator = _mm256_fmadd_pd (di, di, _mm256_mul_pd (dr, dr));

        // With |H|² = N / D the target is N·|A|² / D; one reciprocal gives both |H|² and 1 / target.
        const __m256d scaledTarget = _mm256_mul_pd (numerator, poles);
        const __m256d reciprocal = _mm256_div_pd (one, _mm256_mul_pd (scaledTarget, denominator));
        const __m256d power = _mm256_mul_pd (_mm256_mul_pd (numerator, scaledTarget), reciprocal);
        _mm256_store_pd (prototypePower[k], power);
        _mm256_store_pd (polePower[k], poles);
        prototypePeak = _mm256_max_pd (_mm256_max_pd (power, tiny), prototypePeak);

        // Points where the target vanishes (or is not a number) stay out of the fit.
        const __m256d isKept = whereGreater (scaledTarget, _mm256_mul_pd (negligible, denominator));
        const __m256d w = broadcast (grid.weight[k]);
        const __m256d scale = _mm256_and_pd (isKept, _mm256_mul_pd (_mm256_mul_pd (w, denominator), _mm256_mul_pd (denominator, reciprocal)));
        const __m256d a0 = _mm256_mul_pd (scale, phi0), a1 = _mm256_mul_pd (scale, phi1), a2 = _mm256_mul_pd (scale, phi2);
        const __m256d b = _mm256_and_pd (isKept, w);
        g00 = _mm256_fmadd_pd (a0, a0, g00);
        g01 = _mm256_fmadd_pd (a0, a1, g01);
        g02 = _mm256_fmadd_pd (a0, a2, g02);
        g11 = _mm256_fmadd_pd (a1, a1, g11);
        g12 = _mm256_fmadd_pd (a1, a2, g12);
        g22 = _mm256_fmadd_pd (a2, a2, g22);
        r0 = _mm256_fmadd_pd (a0, b, r0);
        r1 = _mm256_fmadd_pd (a1, b, r1);
        r2 = _mm256_fmadd_pd (a2, b, r2);
        kept = _mm256_add_pd (kept, _mm256_and_pd (isKept, one));
    }

    // Columns scaled to unit length, then L·D·Lᵀ of their 3 × 3 Gram matrix, every lane at once.
    const __m256d zero = _mm256_setzero_pd();
    const __m256d s0 = _mm256_sqrt_pd (g00), s1 = _mm256_sqrt_pd (g11), s2 = _mm256_sqrt_pd (g22);
    const __m256d i0 = _mm256_div_pd (one, s0), i1 = _mm256_div_pd (one, s1), i2 = _mm256_div_pd (one, s2);
    const __m256d m01 = _mm256_mul_pd (g01, _mm256_mul_pd (i0, i1)), m02 = _mm256_mul_pd (g02, _mm256_mul_pd (i0, i2));
    const __m256d m12 = _mm256_mul_pd (g12, _mm256_mul_pd (i1, i2));
    const __m256d c0 = _mm256_mul_pd (r0, i0), c1 = _mm256_mul_pd (r1, i1), c2 = _mm256_mul_pd (r2, i2);

    // D0 = 1 (a unit column), so l10 = m01 and l20 = m02.
    const __m256d pivot1 = _mm256_fnmadd_pd (m01, m01, one);
    const __m256d l21 = _mm256_div_pd (_mm256_fnmadd_pd (m02, m01, m12), pivot1);
    const __m256d pivot2 = _mm256_fnmadd_pd (_mm256_mul_pd (l21, l21), pivot1, _mm256_fnmadd_pd (m02, m02, one));

    const __m256d z1 = _mm256_fnmadd_pd (m01, c0, c1);
    const __m256d z2 = _mm256_fnmadd_pd (l21, z1, _mm256_fnmadd_pd (m02, c0, c2));
    const __m256d y2 = _mm256_div_pd (z2, pivot2);
    const __m256d y1 = _mm256_fnmadd_pd (l21, y2, _mm256_div_pd (z1, pivot1));
    const __m256d y0 = _mm256_fnmadd_pd (m02, y2, _mm256_fnmadd_pd (m01, y1, c0));
    const __m256d fit0 = _mm256_mul_pd (y0, i0), fit1 = _mm256_mul_pd (y1, i1), fit2 = _mm256_mul_pd (y2, i2);

    // The zeros from the fitted magnitude, as the single design factors it.
    const __m256d half = broadcast (0.5);
    const __m256d u = _mm256_sqrt_pd (_mm256_max_pd (fit0, zero)), v = _mm256_sqrt_pd (_mm256_max_pd (fit1, zero));
    const __m256d wMean = _mm256_mul_pd (_mm256_add_pd (u, v), half);
    const __m256d zeroDiscriminant = _mm256_fmadd_pd (wMean, wMean, fit2);
    const __m256d b0 = _mm256_mul_pd (_mm256_add_pd (wMean, _mm256_sqrt_pd (_mm256_max_pd (zeroDiscriminant, zero))), half);
    const __m256d b1 = _mm256_mul_pd (_mm256_sub_pd (u, v), half);
    const __m256d b2 = _mm256_div_pd (fit2, _mm256_mul_pd (broadcast (-4.0), b0));

    // Lanes the normal equations answer as exactly as the orthogonal solve: every point in the fit, a
    // well-kept pivot, zeros clear of the unit circle, a positive and finite b0.
    const __m256d pivotFloor = broadcast (smallestPivot);
    __m256d answered = _mm256_cmp_pd (kept, broadcast ((double) matchGridSize), _CMP_EQ_OQ);
    answered = _mm256_and_pd (answered, whereGreater (pivot1, pivotFloor));
    answered = _mm256_and_pd (answered, whereGreater (pivot2, pivotFloor));
    answered = _mm256_and_pd (answered, _mm256_cmp_pd (fit0, zero, _CMP_GE_OQ));
    answered = _mm256_and_pd (answered, _mm256_cmp_pd (fit1, zero, _CMP_GE_OQ));
    answered = _mm256_and_pd (answered, whereGreater (zeroDiscriminant, _mm256_mul_pd (broadcast (smallestZeroMargin), _mm256_mul_pd (wMean, wMean))));
    answered = _mm256_and_pd (answered, whereGreater (b0, zero));
    answered = _mm256_and_pd (answered, _mm256_cmp_pd (b2, b2, _CMP_ORD_Q));

    // The single design's check, on the powers kept from the fit: the digital power |B|²/|A|²
    // against the prototype's, each comparison multiplied through by |A|².
    const __m256d sumPlus = _mm256_add_pd (_mm256_add_pd (b0, b1), b2), sumMinus = _mm256_add_pd (_mm256_sub_pd (b0, b1), b2);
    const __m256d bDc = _mm256_mul_pd (sumPlus, sumPlus), bNyquist = _mm256_mul_pd (sumMinus, sumMinus);
    const __m256d bCross = _mm256_mul_pd (broadcast (4.0), _mm256_mul_pd (b0, b2));
    const __m256d floor = broadcast (checkFloor), fit = broadcast (fitRatio), fitFloor = broadcast (checkFloor * fitRatio);
    const __m256d liftLimit = _mm256_mul_pd (prototypePeak, broadcast (liftRatio));
    const __m256d largest = broadcast (std::numeric_limits<double>::max());
    __m256d misses = zero;

    for (size_t k = 0; k < (size_t) matchGridSize; ++k)
    {
        const __m256d zeros = _mm256_fnmadd_pd (bCross, broadcast (grid.phi2[k]),
                                                _mm256_fmadd_pd (bNyquist, broadcast (grid.s[k]), _mm256_mul_pd (bDc, broadcast (grid.phi0[k]))));
        const __m256d poles = _mm256_load_pd (polePower[k]);
        const __m256d p = _mm256_max_pd (_mm256_load_pd (prototypePower[k]), floor);
        const __m256d pp = _mm256_mul_pd (p, poles);

        // The last point is Nyquist itself, where a matched design cannot follow the prototype: only
        // its lift counts there.
        if (k + 1 < (size_t) matchGridSize)
        {
            misses = _mm256_or_pd (misses, whereGreater (zeros, _mm256_mul_pd (fit, pp)));
            misses = _mm256_or_pd (misses, _mm256_and_pd (whereGreater (pp, _mm256_mul_pd (zeros, fit)), whereGreater (p, fitFloor)));
        }
        misses = _mm256_or_pd (misses, whereGreater (zeros, _mm256_mul_pd (liftLimit, poles)));
        misses = _mm256_or_pd (misses, _mm256_cmp_pd (poles, zero, _CMP_NGT_UQ));
        misses = _mm256_or_pd (misses, _mm256_cmp_pd (zeros, largest, _CMP_NLE_UQ));
    }

    Lanes designed[3];
    _mm256_store_pd (designed[0].v, b0);
    _mm256_store_pd (designed[1].v, b1);
    _mm256_store_pd (designed[2].v, b2);
    const int answeredLanes = _mm256_movemask_pd (answered), missedLanes = _mm256_movemask_pd (misses);
    _mm256_zeroupper();

    for (int lane = 0; lane < count; ++lane)
    {
        done[lane] = (answeredLanes & (1 << lane)) != 0;
        if (! done[lane])
            continue;

        if ((missedLanes & (1 << lane)) != 0)
            results[lane] = designBilinear (grid.sampleRate, requests[lane].spec);
        else
            results[lane] = { designed[0].v[lane], designed[1].v[lane], designed[2].v[lane], a1s.v[lane], a2s.v[lane] };
    }
}
} // namespace brisal::detail
#endif
