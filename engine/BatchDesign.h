// Matched designs several at a time: while ramps run, every chunk boundary needs a design, and
// designs made side by side, one to a vector lane, share the cost of their loops and of their
// square roots and divisions instead of waiting on each in turn.
#pragma once

#include "engine/FilterDesign.h"

namespace brisal
{
struct DesignRequest
{
    FilterSpec spec;
    double amplitude = 1.0; // 10^(gain / 40), as the caller keeps it
    // A caller that glides in the logarithm of frequency may leave the exponential to the lanes: the
    // frequency is then e^logFrequency, and spec.frequency is not read.
    bool fromLogFrequency = false;
    double logFrequency = 0.0;
};

// For each request what designMatchedBiquad (grid, spec, amplitude) gives, to rounding, with the same
// choice of the bilinear design where the matched fit would miss the prototype.
void designMatchedBiquads (const MatchGrid& grid, const DesignRequest* requests, BiquadCoeffs* results, int count) noexcept;

namespace detail
{
// Up to four requests through the vector lanes (only on processors with AVX2 and FMA). A request
// the lanes cannot answer as exactly as the single design (a fit too ill-conditioned for the normal
// equations, or zeros on the unit circle) is left with done[i] false.
void designFourFused (const MatchGrid& grid, const DesignRequest* requests, int count, BiquadCoeffs* results, bool* done) noexcept;
} // namespace detail
} // namespace brisal
