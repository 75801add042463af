// The matched design's fused-multiply-add fit (normal equations, one step of refinement) against the
// plain fit (orthogonal factorisation) it stands in for on processors with AVX2 and FMA.
#include "engine/FilterDesign.h"
#include "engine/StereoBiquads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using namespace brisal;

namespace
{
constexpr double pi = 3.14159265358979323846;

double magnitudeDb (const BiquadCoeffs& c, double frequency, double sampleRate)
{
    const auto z = std::polar (1.0, -2.0 * pi * frequency / sampleRate); // z⁻¹
    return 20.0 * std::log10 (std::abs ((c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z)));
}

bool isSame (const BiquadCoeffs& a, const BiquadCoeffs& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

bool hasFusedFit()
{
#if BRISAL_HAS_FUSED_CASCADE
    return detail::hasFusedMultiplyAdd;
#else
    return false;
#endif
}

struct Design
{
    BiquadCoeffs coeffs;
    bool isFused = false;
};

Design designFused (const MatchGrid& grid, const FilterSpec& spec)
{
    Design d;
    d.coeffs = detail::designMatchedBiquadWith (grid, spec, gainAmplitude (spec.gain), true, &d.isFused);
    return d;
}

BiquadCoeffs designPlain (const MatchGrid& grid, const FilterSpec& spec)
{
    return detail::designMatchedBiquadWith (grid, spec, gainAmplitude (spec.gain), false, nullptr);
}
} // namespace

// Both fits solve the same least-squares problem; they differ by rounding only. Measured over
// shelves, bells and low-passes at every rate from 44.1 kHz to 1.536 MHz, the responses the fused fit
// takes stay within 1.3e-7 dB of the plain fit's (6e-9 dB up to 192 kHz), where the plain fit's own
// rounding against a long-double design reaches 1e-4 dB at the top rate: 1e-6 dB is far inside what
// either path can promise, and far outside any real disagreement. Responses more than 150 dB down
// carry no digits worth comparing. Whether a fit misses its prototype and ships the bilinear design
// instead must come out the same.
TEST (FusedMatchedDesign, GivesThePlainFitsSectionsAndFallbacksOverRatesTypesGainsAndQs)
{
    if (! hasFusedFit())
        GTEST_SKIP() << "this processor has no AVX2 and FMA: every design takes the plain fit";

    const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0, 1536000.0 };
    const BandType types[] = { BandType::lowShelf, BandType::highShelf, BandType::peak, BandType::lowPass };
    const double frequencies[] = { 20.0, 60.0, 300.0, 1000.0, 3000.0, 10000.0, 18000.0 };
    const double gains[] = { -18.0, -6.0, 0.0, 4.0, 18.0 };
    const double qs[] = { 0.3, 0.71, 2.0, 4.0 };

    int fused = 0, compared = 0, fallbacks = 0;
    for (const double rate : rates)
    {
        MatchGrid grid;
        buildMatchGrid (grid, rate);

        for (const auto type : types)
            for (const double frequency : frequencies)
                for (const double gain : gains)
                    for (const double q : qs)
                    {
                        const FilterSpec spec { type, frequency, type == BandType::lowPass ? 0.0 : gain, q };
                        const auto fast = designFused (grid, spec);
                        const auto plain = designPlain (grid, spec);
                        const auto bilinear = designBilinear (rate, spec);
                        ++compared;
                        fused += fast.isFused ? 1 : 0;

                        ASSERT_EQ (isSame (fast.coeffs, bilinear), isSame (plain, bilinear))
                            << (int) type << " " << frequency << " Hz " << gain << " dB Q " << q << " at " << rate;
                        if (isSame (plain, bilinear))
                        {
                            ++fallbacks;
                            continue;
                        }

                        for (size_t k = 0; k < (size_t) matchGridSize; ++k)
                        {
                            const double f = std::max (grid.frequency[k], 0.001);
                            const double plainDb = magnitudeDb (plain, f, rate);
                            if (plainDb < -150.0)
                                continue;
                            EXPECT_NEAR (magnitudeDb (fast.coeffs, f, rate), plainDb, 1.0e-6)
                                << (int) type << " " << frequency << " Hz " << gain << " dB Q " << q << " at " << rate << ", " << f << " Hz";
                        }
                    }
    }

    // The table reaches both paths and both decisions.
    EXPECT_GT (fused, compared / 2);
    EXPECT_LT (fused, compared);
    EXPECT_GT (fallbacks, 0);
}

// The bell the engine glides while its frequency is automated, at 48 kHz and at the 2× and 4× rates:
// the fused fit must take every one of these designs, or the automated cost falls back to the plain
// fit's. Where the columns of the fit crowd together (low sections at the highest rates) the guard
// hands the design to the plain fit, which then decides alone.
TEST (FusedMatchedDesign, TakesTheGlidingBellAndLeavesIllConditionedFitsToThePlainFit)
{
    if (! hasFusedFit())
        GTEST_SKIP() << "this processor has no AVX2 and FMA: every design takes the plain fit";

    for (const double rate : { 48000.0, 96000.0, 192000.0 })
    {
        MatchGrid grid;
        buildMatchGrid (grid, rate);
        for (const double gain : { -4.0, 5.0 })
            for (double frequency = 300.0; frequency <= 3000.0; frequency *= 1.02)
                EXPECT_TRUE (designFused (grid, { BandType::peak, frequency, gain, effectiveBellQ (gain, 1.0) }).isFused)
                    << frequency << " Hz " << gain << " dB at " << rate;
    }

    struct Case
    {
        FilterSpec spec;
        double rate;
    };
    const Case crowded[] = {
        { { BandType::lowShelf, 20.0, 15.0, shelfQ }, 1536000.0 },
        { { BandType::lowShelf, 25.0, -6.0, shelfQ }, 768000.0 },
        { { BandType::peak, 30.0, 0.3, 0.7 }, 1536000.0 },
    };
    for (const auto& c : crowded)
    {
        MatchGrid grid;
        buildMatchGrid (grid, c.rate);
        const auto fast = designFused (grid, c.spec);
        EXPECT_FALSE (fast.isFused) << (int) c.spec.type << " " << c.spec.frequency << " Hz at " << c.rate;
        EXPECT_TRUE (isSame (fast.coeffs, designPlain (grid, c.spec))) << (int) c.spec.type << " " << c.spec.frequency << " Hz at " << c.rate;
    }
}
