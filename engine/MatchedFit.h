// What the matched design's zero fit shares between its plain loops and the fused-multiply-add ones
// that processors with AVX2 and FMA run: the per-design inputs of the grid loop and what the fit
// leaves at each grid point for the check that follows it.
#pragma once

#include "engine/FilterDesign.h"
#include "engine/StereoBiquads.h"

namespace brisal::detail
{
// What the fused fit works out at each grid point and its check reads again: the matched poles'
// power |A|² and the reciprocal of the target |H|²·|A|².
struct FusedGridValues
{
    alignas (32) double poles[matchGridSize];
    alignas (32) double inverseTarget[matchGridSize];
};

// One design's coefficients for the grid loop: the prototype as |N(jx)|² / |D(jx)|² with
// N = n2·s² + n1·s + n0 and D likewise, x = f / frequency, and the poles' power in the φ form,
// |A|² = poleDc·φ0 + poleNyquist·φ1 − poleCross·φ2.
struct ZeroFitSetup
{
    double n2, n1, n0, d2, d1, d0;
    double inverseFrequency;
    double poleDc, poleNyquist, poleCross;
};

// The fitted |B|² = x0·φ0 + x1·φ1 + x2·φ2, and the squared length of the weighted residual.
struct ZeroFit
{
    double x[3];
    double residualSquares;
};

// The check's tolerances as power ratios.
struct FitTolerances
{
    double fit, lift, floor;
};

// A target at or below this leaves its grid point out of the fit.
inline constexpr double negligibleTarget = 1.0e-30;

// The tolerances every matched design is checked against (the same for all its fits).
FitTolerances matchedFitTolerances() noexcept;

#if BRISAL_HAS_FUSED_CASCADE
// The zero fit by the normal equations in a well-conditioned basis, four grid points a register. It
// takes a design only when every point is in the fit, everything is finite and the normal equations
// give the least-squares answer to rounding; otherwise it returns false and the caller fits the plain
// way. Only called where hasFusedMultiplyAdd is true.
bool fitZerosFused (const MatchGrid& grid, const ZeroFitSetup& setup, FusedGridValues& values, ZeroFit& fit) noexcept;

// The plain post-fit check's verdict, four points a register and without a division per point, for a
// fit that fitZerosFused took. peakAtFrequency is the prototype's power at its own frequency.
bool missesPrototypeFused (const MatchGrid& grid, const FusedGridValues& values, double peakAtFrequency, const BiquadCoeffs& c,
                           const FitTolerances& tolerances) noexcept;
#endif
} // namespace brisal::detail
