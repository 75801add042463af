// The matched design's zero fit and post-fit check with AVX2 and fused multiply-adds, for processors
// that have them. Only the functions below are compiled for those instructions (by attribute, not by a
// flag for the file), so nothing shared with the rest of the program is built for more than the baseline.
#include "engine/MatchedFit.h"

#if BRISAL_HAS_FUSED_CASCADE
 #include <immintrin.h>

 #include <algorithm>
 #include <cmath>
 #include <limits>

 #define BRISAL_FUSED __attribute__ ((target ("avx2,fma")))

namespace brisal::detail
{
namespace
{
// The fit solves for |B|² = x0·φ0 + x1·s + x2·s², the same family as the φ form: φ2 = 4·s·(1 − s)
// is nearly 4·s wherever s is small, so the φ columns all but coincide over most of the grid and their
// normal equations lose the answer, while these stand well apart at every rate (pivots of 1e-2 to 1
// for the plug-in's sections). A pivot of the column-scaled Gram matrix is the squared sine of the
// angle between a column and the span of those before it; rounding in the Gram sums moves the answer
// by about ε over the smallest pivot. Below refinedBelow one step of refinement takes that out again;
// below smallestPivot (rows of wildly different weight, such as a notch hundreds of dB deep on a grid
// point) the orthogonal factorisation takes the design. Measured over shelves, bells and low-passes,
// gains to ±18 dB and Q 0.3 to 4 at every rate from 44.1 kHz to 1.536 MHz, this fit lies closer to a
// long-double design than the orthogonal one (worst 4e-8 dB at 48 kHz, 3e-5 dB at 1.536 MHz, against
// 1e-7 and 1e-4 dB) and makes the same fallback decisions.
constexpr double smallestPivot = 1.0e-10;
constexpr double refinedBelow = 1.0e-4;

// The plain fit leaves out points whose target is below 1e-30; the fused one hands it every design
// with a target anywhere near that.
constexpr double largestInverseTarget = 1.0e29;
constexpr double smallestPower = 1.0e-30;

// The sums of four registers' lanes, as one register.
BRISAL_FUSED inline __m256d sumsOf (__m256d a, __m256d b, __m256d c, __m256d d) noexcept
{
    const __m256d ab = _mm256_hadd_pd (a, b), cd = _mm256_hadd_pd (c, d); // a01 b01 a23 b23, c01 d01 c23 d23
    return _mm256_add_pd (_mm256_permute2f128_pd (ab, cd, 0x20), _mm256_permute2f128_pd (ab, cd, 0x31));
}

// The Gram matrix as L·D·Lᵀ: l10 = g01 / g00, l20 = g02 / g00, l21, and the pivots g00, d1, d2.
struct GramFactors
{
    double l10, l20, l21, inverseG00, inverseD1, inverseD2;

    BRISAL_FUSED void solve (double r0, double r1, double r2, double& x0, double& x1, double& x2) const noexcept
    {
        const double z1 = std::fma (-l10, r0, r1);
        const double z2 = std::fma (-l21, z1, std::fma (-l20, r0, r2));
        x2 = z2 * inverseD2;
        x1 = std::fma (-l21, x2, z1 * inverseD1);
        x0 = std::fma (-l20, x2, std::fma (-l10, x1, r0 * inverseG00));
    }
};
} // namespace

BRISAL_FUSED bool fitZerosFused (const MatchGrid& grid, const ZeroFitSetup& setup, FusedGridValues& values, ZeroFit& fit) noexcept
{
    const __m256d zero = _mm256_setzero_pd();
    alignas (32) double rowScales[matchGridSize];

    // First pass: the target at every point, from the prototype's |N|² and |D|² as polynomials in
    // x² (no cancellation worth the name: the terms of |N|² only meet where it is far from 0 for every
    // prototype the plug-in designs) and the poles' power in the φ form.
    {
        const __m256d n4 = _mm256_set1_pd (setup.n2 * setup.n2);
        const __m256d n2 = _mm256_set1_pd (std::fma (setup.n1, setup.n1, -2.0 * setup.n0 * setup.n2));
        const __m256d n0 = _mm256_set1_pd (setup.n0 * setup.n0);
        const __m256d d4 = _mm256_set1_pd (setup.d2 * setup.d2);
        const __m256d d2 = _mm256_set1_pd (std::fma (setup.d1, setup.d1, -2.0 * setup.d0 * setup.d2));
        const __m256d d0 = _mm256_set1_pd (setup.d0 * setup.d0);
        const __m256d inverseFrequency = _mm256_set1_pd (setup.inverseFrequency);
        const __m256d poleDc = _mm256_set1_pd (setup.poleDc), poleNyquist = _mm256_set1_pd (setup.poleNyquist);
        const __m256d poleCross = _mm256_set1_pd (setup.poleCross);
        __m256d smallest = _mm256_set1_pd (std::numeric_limits<double>::max()), largest = zero;

        for (size_t k = 0; k < (size_t) matchGridSize; k += 4)
        {
            const __m256d polePower = _mm256_fnmadd_pd (poleCross, _mm256_loadu_pd (&grid.phi2[k]),
                                                        _mm256_fmadd_pd (poleNyquist, _mm256_loadu_pd (&grid.s[k]),
                                                                         _mm256_mul_pd (poleDc, _mm256_loadu_pd (&grid.phi0[k]))));
            const __m256d x = _mm256_mul_pd (_mm256_loadu_pd (&grid.responseFrequency[k]), inverseFrequency);
            const __m256d x2 = _mm256_mul_pd (x, x);
            const __m256d numerator = _mm256_fmadd_pd (_mm256_fmadd_pd (n4, x2, n2), x2, n0);
            const __m256d denominator = _mm256_fmadd_pd (_mm256_fmadd_pd (d4, x2, d2), x2, d0);

            // With |H|² = N / D the target is N·|A|² / D, and its reciprocal scales the row.
            const __m256d inverseTarget = _mm256_div_pd (denominator, _mm256_mul_pd (numerator, polePower));
            _mm256_store_pd (&values.poles[k], polePower);
            _mm256_store_pd (&values.inverseTarget[k], inverseTarget);
            _mm256_store_pd (&rowScales[k], _mm256_mul_pd (_mm256_loadu_pd (&grid.weight[k]), inverseTarget));
            smallest = _mm256_min_pd (smallest, inverseTarget);
            largest = _mm256_max_pd (largest, inverseTarget);
        }

        // A point the plain fit would leave out (a vanishing or negative target) sends the whole design
        // there; so does one close to that. Not-a-number shows in the sums below.
        alignas (16) double lows[2], highs[2];
        _mm_store_pd (lows, _mm_min_pd (_mm256_castpd256_pd128 (smallest), _mm256_extractf128_pd (smallest, 1)));
        _mm_store_pd (highs, _mm_max_pd (_mm256_castpd256_pd128 (largest), _mm256_extractf128_pd (largest, 1)));
        const double low = std::min (lows[0], lows[1]), high = std::max (highs[0], highs[1]);
        if (! (low > 0.0 && high < largestInverseTarget))
        {
            _mm256_zeroupper();
            return false;
        }
    }

    // Second pass: the normal equations' sums, the Gram matrix of the weighted columns (φ0, s, s²) and
    // their products with the right-hand side (the weights), and the weights' own length for the residual.
    __m256d g00 = zero, g11 = zero, g22 = zero, g01 = zero, g02 = zero, g12 = zero;
    __m256d c0 = zero, c1 = zero, c2 = zero, bb = zero;
    for (size_t k = 0; k < (size_t) matchGridSize; k += 4)
    {
        const __m256d rowScale = _mm256_load_pd (&rowScales[k]);
        const __m256d w = _mm256_loadu_pd (&grid.weight[k]);
        const __m256d sine = _mm256_loadu_pd (&grid.s[k]);
        const __m256d a0 = _mm256_mul_pd (rowScale, _mm256_loadu_pd (&grid.phi0[k]));
        const __m256d a1 = _mm256_mul_pd (rowScale, sine);
        const __m256d a2 = _mm256_mul_pd (a1, sine);
        g00 = _mm256_fmadd_pd (a0, a0, g00);
        g11 = _mm256_fmadd_pd (a1, a1, g11);
        g22 = _mm256_fmadd_pd (a2, a2, g22);
        g01 = _mm256_fmadd_pd (a0, a1, g01);
        g02 = _mm256_fmadd_pd (a0, a2, g02);
        g12 = _mm256_fmadd_pd (a1, a2, g12);
        c0 = _mm256_fmadd_pd (a0, w, c0);
        c1 = _mm256_fmadd_pd (a1, w, c1);
        c2 = _mm256_fmadd_pd (a2, w, c2);
        bb = _mm256_fmadd_pd (w, w, bb);
    }

    alignas (32) double diagonal[4], offDiagonal[4], projections[4];
    _mm256_store_pd (diagonal, sumsOf (g00, g11, g22, zero));
    _mm256_store_pd (offDiagonal, sumsOf (g01, g02, g12, zero));
    _mm256_store_pd (projections, sumsOf (c0, c1, c2, bb));
    const double s00 = diagonal[0], s11 = diagonal[1], s22 = diagonal[2];
    const double s01 = offDiagonal[0], s02 = offDiagonal[1], s12 = offDiagonal[2];

    // Anything not finite in the rows shows in the diagonal sums.
    constexpr double largest = std::numeric_limits<double>::max();
    if (! (s00 > 0.0 && s11 > 0.0 && s22 > 0.0 && s00 <= largest && s11 <= largest && s22 <= largest))
    {
        _mm256_zeroupper();
        return false;
    }

    // L·D·Lᵀ. A pivot over its diagonal entry is what it would be with the columns scaled to unit
    // length: the squared sine of the angle between the column and the span of those before it.
    const double inverseG00 = 1.0 / s00;
    const double l10 = s01 * inverseG00, l20 = s02 * inverseG00;
    const double pivot1 = std::fma (-l10, s01, s11);
    const double coupling = std::fma (-l20, s01, s12);    // l21 · d1
    const double rest = std::fma (-l20, s02, s22);        // what is left of g22 after column 0
    const double pivot2Scaled = std::fma (pivot1, rest, -coupling * coupling); // d2 · d1
    if (! (pivot1 > smallestPivot * s11 && pivot2Scaled > smallestPivot * s22 * pivot1))
    {
        _mm256_zeroupper();
        return false;
    }

    alignas (16) double inverses[2];
    _mm_store_pd (inverses, _mm_div_pd (_mm_set1_pd (1.0), _mm_set_pd (pivot2Scaled, pivot1)));
    const double inverseD1 = inverses[0];
    const GramFactors gram { l10, l20, coupling * inverseD1, inverseG00, inverseD1, pivot1 * inverses[1] };

    double x0, x1, x2;
    gram.solve (projections[0], projections[1], projections[2], x0, x1, x2);

    double residualSquares = 0.0;
    if (pivot1 > refinedBelow * s11 && pivot2Scaled > refinedBelow * s22 * pivot1)
    {
        // |b − A·x|² = b·b − 2·x·Aᵀb + xᵀ·G·x.
        const double gx0 = s00 * x0 + s01 * x1 + s02 * x2;
        const double gx1 = s01 * x0 + s11 * x1 + s12 * x2;
        const double gx2 = s02 * x0 + s12 * x1 + s22 * x2;
        const double projected = x0 * projections[0] + x1 * projections[1] + x2 * projections[2];
        residualSquares = projections[3] - 2.0 * projected + (x0 * gx0 + x1 * gx1 + x2 * gx2);
    }
    else
    {
        // One step of refinement: the residual of that answer, projected on the columns and solved for
        // again, takes out what forming the Gram sums lost; what is left of the fitted values is the
        // rounding of the residual itself, as in an orthogonal factorisation.
        const __m256d fit0 = _mm256_set1_pd (x0), fit1 = _mm256_set1_pd (x1), fit2 = _mm256_set1_pd (x2);
        __m256d r0 = zero, r1 = zero, r2 = zero, rr = zero;
        for (size_t k = 0; k < (size_t) matchGridSize; k += 4)
        {
            const __m256d phi0 = _mm256_loadu_pd (&grid.phi0[k]), sine = _mm256_loadu_pd (&grid.s[k]);
            const __m256d w = _mm256_loadu_pd (&grid.weight[k]);
            const __m256d rowScale = _mm256_load_pd (&rowScales[k]);
            const __m256d fitted = _mm256_fmadd_pd (_mm256_fmadd_pd (fit2, sine, fit1), sine, _mm256_mul_pd (fit0, phi0));
            const __m256d residual = _mm256_fnmadd_pd (rowScale, fitted, w);
            const __m256d scaledResidual = _mm256_mul_pd (rowScale, residual);
            const __m256d sineResidual = _mm256_mul_pd (sine, scaledResidual);
            r0 = _mm256_fmadd_pd (phi0, scaledResidual, r0);
            r1 = _mm256_add_pd (sineResidual, r1);
            r2 = _mm256_fmadd_pd (sine, sineResidual, r2);
            rr = _mm256_fmadd_pd (residual, residual, rr);
        }

        alignas (32) double correction[4];
        _mm256_store_pd (correction, sumsOf (r0, r1, r2, rr));
        double v0, v1, v2;
        gram.solve (correction[0], correction[1], correction[2], v0, v1, v2);

        // The step lowers the residual's length by its own projection: |r − A·δ|² = |r|² − δ·Aᵀr.
        residualSquares = correction[3] - (v0 * correction[0] + v1 * correction[1] + v2 * correction[2]);
        x0 += v0;
        x1 += v1;
        x2 += v2;
    }

    // Back to the φ basis: x0·φ0 + x1·s + x2·s² = B0·φ0 + B1·φ1 + B2·4·s·(1 − s).
    fit.x[0] = x0;
    fit.x[1] = x1 + x2;
    fit.x[2] = -0.25 * x2;
    fit.residualSquares = std::max (0.0, residualSquares);
    _mm256_zeroupper();
    return std::isfinite (fit.x[0]) && std::isfinite (fit.x[1]) && std::isfinite (fit.x[2]);
}

// Everything is compared multiplied through by 1 / target (positive wherever the fit took the design):
// with p = max(|H|², floor), p·|A|² / target = max(1, floor·|A|² / target).
BRISAL_FUSED bool missesPrototypeFused (const MatchGrid& grid, const FusedGridValues& values, double peakAtFrequency,
                                        const BiquadCoeffs& c, const FitTolerances& tolerances) noexcept
{
    // The prototype's peak, from 1 / |H|² = |A|² / target.
    __m256d smallestInverse = _mm256_set1_pd (1.0 / smallestPower);
    for (size_t k = 0; k < (size_t) matchGridSize; k += 4)
        smallestInverse = _mm256_min_pd (smallestInverse, _mm256_mul_pd (_mm256_load_pd (&values.poles[k]), _mm256_load_pd (&values.inverseTarget[k])));
    const __m128d halves = _mm_min_pd (_mm256_castpd256_pd128 (smallestInverse), _mm256_extractf128_pd (smallestInverse, 1));
    const double peak = std::max (peakAtFrequency, 1.0 / _mm_cvtsd_f64 (_mm_min_sd (halves, _mm_unpackhi_pd (halves, halves))));

    const __m256d bDc = _mm256_set1_pd ((c.b0 + c.b1 + c.b2) * (c.b0 + c.b1 + c.b2));
    const __m256d bNyquist = _mm256_set1_pd ((c.b0 - c.b1 + c.b2) * (c.b0 - c.b1 + c.b2));
    const __m256d bCross = _mm256_set1_pd (4.0 * c.b0 * c.b2);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd (1.0);
    const __m256d floor = _mm256_set1_pd (tolerances.floor);
    const __m256d fitRatio = _mm256_set1_pd (tolerances.fit);
    const __m256d largest = _mm256_set1_pd (std::numeric_limits<double>::max());
    const __m256d liftLimit = _mm256_set1_pd (peak * tolerances.lift);
    const __m256d fitFloor = _mm256_mul_pd (floor, fitRatio);
    __m256d misses = zero;

    // The last point is Nyquist itself, where a matched design cannot follow the prototype: only its
    // lift counts there.
    const __m256d lastGroupTested = _mm256_castsi256_pd (_mm256_set_epi64x (0, -1, -1, -1));

    for (size_t k = 0; k < (size_t) matchGridSize; k += 4)
    {
        const __m256d zeros = _mm256_fnmadd_pd (bCross, _mm256_loadu_pd (&grid.phi2[k]),
                                                _mm256_fmadd_pd (bNyquist, _mm256_loadu_pd (&grid.s[k]), _mm256_mul_pd (bDc, _mm256_loadu_pd (&grid.phi0[k]))));
        const __m256d poles = _mm256_load_pd (&values.poles[k]);
        const __m256d inverseTarget = _mm256_load_pd (&values.inverseTarget[k]);
        const __m256d scaledZeros = _mm256_mul_pd (zeros, inverseTarget);
        const __m256d scaledPoles = _mm256_mul_pd (poles, inverseTarget); // 1 / |H|²
        const __m256d target = _mm256_max_pd (one, _mm256_mul_pd (floor, scaledPoles));

        const __m256d above = _mm256_cmp_pd (scaledZeros, _mm256_mul_pd (fitRatio, target), _CMP_GT_OQ);
        const __m256d below = _mm256_and_pd (_mm256_cmp_pd (target, _mm256_mul_pd (scaledZeros, fitRatio), _CMP_GT_OQ),
                                             _mm256_cmp_pd (target, _mm256_mul_pd (fitFloor, scaledPoles), _CMP_GT_OQ));
        __m256d beyondFit = _mm256_or_pd (above, below);
        if (k + 4 == (size_t) matchGridSize)
            beyondFit = _mm256_and_pd (beyondFit, lastGroupTested);

        const __m256d lifted = _mm256_cmp_pd (scaledZeros, _mm256_mul_pd (liftLimit, scaledPoles), _CMP_GT_OQ);
        const __m256d notFinite = _mm256_or_pd (_mm256_cmp_pd (poles, zero, _CMP_NGT_UQ), _mm256_cmp_pd (zeros, largest, _CMP_NLE_UQ));
        misses = _mm256_or_pd (misses, _mm256_or_pd (_mm256_or_pd (beyondFit, lifted), notFinite));
    }

    const bool doesMiss = _mm256_movemask_pd (misses) != 0;
    _mm256_zeroupper();
    return doesMiss;
}
} // namespace brisal::detail
#endif
