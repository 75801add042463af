// Block loops of one biquad section over a short run of double samples, in place. Two independent
// channels run in one loop so their recurrences overlap in the CPU; the arithmetic is that of
// processBiquad, sample for sample.
#pragma once

#include "engine/FilterDesign.h"

namespace brisal
{
inline void runBiquad (const BiquadCoeffs& c, BiquadState& state, double* x, int numSamples) noexcept
{
    const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
    double z1 = state.z1, z2 = state.z2;

    for (int i = 0; i < numSamples; ++i)
    {
        const double in = x[i];
        const double y = b0 * in + z1;
        z1 = b1 * in - a1 * y + z2;
        z2 = b2 * in - a2 * y;
        x[i] = y;
    }

    state.z1 = z1;
    state.z2 = z2;
}

inline void runBiquadPair (const BiquadCoeffs& c0, BiquadState& state0, double* x0,
                           const BiquadCoeffs& c1, BiquadState& state1, double* x1,
                           int numSamples) noexcept
{
    double z10 = state0.z1, z20 = state0.z2;
    double z11 = state1.z1, z21 = state1.z2;

    for (int i = 0; i < numSamples; ++i)
    {
        const double in0 = x0[i];
        const double in1 = x1[i];
        const double y0 = c0.b0 * in0 + z10;
        const double y1 = c1.b0 * in1 + z11;
        z10 = c0.b1 * in0 - c0.a1 * y0 + z20;
        z11 = c1.b1 * in1 - c1.a1 * y1 + z21;
        z20 = c0.b2 * in0 - c0.a2 * y0;
        z21 = c1.b2 * in1 - c1.a2 * y1;
        x0[i] = y0;
        x1[i] = y1;
    }

    state0.z1 = z10;
    state0.z2 = z20;
    state1.z1 = z11;
    state1.z2 = z21;
}
} // namespace brisal
