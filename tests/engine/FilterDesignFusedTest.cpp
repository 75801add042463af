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

// Both fits solve the same least-squares problem and differ by rounding only. The plain fit's own
// rounding, measured against a long-double design over shelves, bells and low-passes, grows with the
// square of the processing rate (1e-7 dB at 48 kHz, 1e-4 dB at 1.536 MHz) as poles and zeros crowd
// z = 1; the fused fit lies closer to the long-double design at every rate. So the two may differ by
// 1e-6 dB·(rate / 48 kHz)², about ten times the largest difference measured. Responses more than
// 150 dB down carry no digits worth comparing. Whether a fit misses its prototype and ships the
// bilinear design instead must come out the same, and the fused fit must take every one of these
// designs (the bell the engine glides while its frequency is automated among them), or the
// automated cost falls back to the plain fit's.
TEST (FusedMatchedDesign, GivesThePlainFitsSectionsAndFallbacksOverRatesTypesGainsAndQs)
{
    if (! hasFusedFit())
        GTEST_SKIP() << "this processor has no AVX2 and FMA: every design takes the plain fit";

    const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0, 1536000.0 };
    const BandType types[] = { BandType::lowShelf, BandType::highShelf, BandType::peak, BandType::lowPass };
    const double frequencies[] = { 20.0, 60.0, 300.0, 1000.0, 3000.0, 10000.0, 18000.0 };
    const double gains[] = { -18.0, -6.0, -4.0, 0.0, 5.0, 18.0 };
    const double qs[] = { 0.3, 0.71, 0.75, 2.0, 4.0 };

    int fallbacks = 0;
    for (const double rate : rates)
    {
        MatchGrid grid;
        buildMatchGrid (grid, rate);
        const double tolerance = 1.0e-6 * (rate / 48000.0) * (rate / 48000.0);

        for (const auto type : types)
            for (const double frequency : frequencies)
                for (const double gain : gains)
                    for (const double q : qs)
                    {
                        const FilterSpec spec { type, frequency, type == BandType::lowPass ? 0.0 : gain, q };
                        const auto fast = designFused (grid, spec);
                        const auto plain = designPlain (grid, spec);
                        const auto bilinear = designBilinear (rate, spec);

                        EXPECT_TRUE (fast.isFused) << (int) type << " " << frequency << " Hz " << gain << " dB Q " << q << " at " << rate;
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
                            EXPECT_NEAR (magnitudeDb (fast.coeffs, f, rate), plainDb, tolerance)
                                << (int) type << " " << frequency << " Hz " << gain << " dB Q " << q << " at " << rate << ", " << f << " Hz";
                        }
                    }
    }
    EXPECT_GT (fallbacks, 0); // the table reaches both decisions
}

// The fused fit hands a design to the plain fit when its normal equations are too close to singular
// to give the least-squares answer (a notch hundreds of dB deep on a grid point, whose row outweighs
// all others), when the plain fit would leave a grid point out (a vanishing target), and when
// anything is not finite. The plain fit then decides alone.
TEST (FusedMatchedDesign, HandsNearSingularFitsAndLeftOutPointsToThePlainFit)
{
    if (! hasFusedFit())
        GTEST_SKIP() << "this processor has no AVX2 and FMA: every design takes the plain fit";

    struct Case
    {
        double rate;
        size_t notchPoint;
        double gain;
        const char* what;
    };
    const Case cases[] = {
        { 48000.0, 10, -150.0, "near-singular normal equations" },
        { 192000.0, 20, -150.0, "near-singular normal equations" },
        { 48000.0, 10, -300.0, "a grid point left out" },
        { 48000.0, 10, std::nan (""), "a gain that is not a number" },
    };
    for (const auto& c : cases)
    {
        MatchGrid grid;
        buildMatchGrid (grid, c.rate);
        const FilterSpec spec { BandType::peak, grid.frequency[c.notchPoint], c.gain, 1.0 };
        const auto fast = designFused (grid, spec);
        EXPECT_FALSE (fast.isFused) << c.what << " at " << c.rate;
        EXPECT_TRUE (isSame (fast.coeffs, designPlain (grid, spec))) << c.what << " at " << c.rate;
    }

    // Deep, but well inside what the normal equations solve: the fused fit keeps it.
    MatchGrid grid;
    buildMatchGrid (grid, 48000.0);
    EXPECT_TRUE (designFused (grid, { BandType::peak, grid.frequency[10], -100.0, 1.0 }).isFused);
}
