#include "engine/BandSettings.h"
#include "engine/BandListen.h"
#include "engine/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <utility>
#include <vector>

using namespace brisal;

namespace
{
constexpr double pi = 3.14159265358979323846;

double digitalMagnitudeDb (const BiquadCoeffs& c, double frequency, double sampleRate)
{
    const auto z = std::polar (1.0, -2.0 * pi * frequency / sampleRate); // z⁻¹
    const auto numerator = c.b0 + c.b1 * z + c.b2 * z * z;
    const auto denominator = 1.0 + c.a1 * z + c.a2 * z * z;
    return 20.0 * std::log10 (std::abs (numerator / denominator));
}

double prototypeDb (const FilterSpec& spec, double frequency)
{
    return 20.0 * std::log10 (std::abs (prototypeResponse (spec, frequency)));
}

constexpr double allRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
} // namespace

TEST (MatchGrid, TopLogPointIsNinetyPercentOfNyquistOrTwentyOneKilohertz)
{
    struct Case
    {
        double rate, topLogPoint;
    };
    for (const Case c : { Case { 44100.0, 19845.0 }, Case { 48000.0, 21000.0 }, Case { 96000.0, 21000.0 }, Case { 192000.0, 21000.0 } })
    {
        MatchGrid grid;
        buildMatchGrid (grid, c.rate);
        EXPECT_EQ (grid.frequency[0], 0.0);
        EXPECT_NEAR (grid.frequency[1], 20.0, 1e-9);
        EXPECT_NEAR (grid.frequency[30], c.topLogPoint, 1e-6) << c.rate;
        EXPECT_EQ (grid.frequency[31], c.rate / 2.0);
        EXPECT_EQ (grid.weight[31], 0.1);
        EXPECT_NEAR (grid.s[31], 1.0, 1e-15);
    }
}

// The matched design fits magnitudes; what it cannot reach is the prototype's shape close to Nyquist,
// where the digital response is pinned. At 1× rates the worst section (a wide −10 dB bell at 5.6 kHz)
// stays within 0.28 dB below 10 kHz and 0.67 dB at the top grid point, so the bounds are 0.3 and 0.7 dB;
// at 2× and 4× rates every grid point is far below Nyquist and the fit stays within 0.05 dB.
TEST (MatchedDesign, MagnitudeTracksPrototypeOnTheGridAtEveryProcessingRate)
{
    struct Case
    {
        FilterSpec spec;
        const char* name;
    };
    const Case cases[] = {
        { { BandType::lowShelf, 30.0, 15.0, shelfQ }, "low shelf 30 Hz +15" },
        { { BandType::lowShelf, 220.0, -15.0, shelfQ }, "low shelf 220 Hz -15" },
        { { BandType::lowShelf, 90.0, 4.1, shelfQ }, "IRON pre-emphasis" },
        { { BandType::highShelf, 5000.0, 15.0, shelfQ }, "high shelf 5 kHz +15" },
        { { BandType::highShelf, 5000.0, -15.0, shelfQ }, "high shelf 5 kHz -15" },
        { { BandType::highShelf, 28000.0, 15.0, shelfQ }, "high shelf 28 kHz +15" },
        { { BandType::highShelf, 20000.0, -0.8, shelfQ }, "IRON roll-off" },
        { { BandType::peak, 175.0, -10.0, 0.5 }, "bell 175 Hz -10 Q 0.5" },
        { { BandType::peak, 1000.0, 10.0, 4.0 }, "bell 1 kHz +10 Q 4" },
        { { BandType::peak, 5600.0, 10.0, 0.35 }, "bell 5.6 kHz +10 Q 0.35" },
        { { BandType::peak, 5600.0, -10.0, 0.35 }, "bell 5.6 kHz -10 Q 0.35" },
        { { BandType::peak, 5600.0, -10.0, 4.0 }, "bell 5.6 kHz -10 Q 4" },
        { { BandType::peak, 5600.0, 3.0, 0.3 }, "bell 5.6 kHz +3 Q 0.3" },
        { { BandType::peak, 30.0, 0.3, 0.7 }, "IRON bell" },
        { { BandType::lowPass, 10000.0, 0.0, butterworthQ }, "low-pass 10 kHz" },
        { { BandType::lowPass, 14000.0, 0.0, butterworthQ }, "low-pass 14 kHz" },
        { { BandType::lowPass, 20000.0, 0.0, butterworthQ }, "low-pass 20 kHz" },
        { { BandType::lowPass, 30000.0, 0.0, butterworthQ }, "low-pass 30 kHz" },
        { { BandType::highPass, 20.0, 0.0, butterworthQ }, "high-pass 20 Hz" },
        { { BandType::highPass, 100.0, 0.0, butterworthQ }, "high-pass 100 Hz" },
    };

    for (const double rate : allRates)
    {
        MatchGrid grid;
        buildMatchGrid (grid, rate);
        const bool isOversampled = rate > 80000.0;

        for (const auto& c : cases)
        {
            const BiquadCoeffs coeffs = designMatchedBiquad (grid, c.spec);
            // A high-pass lies some 170 dB down at the DC point, where neither response is meaningful.
            const int first = c.spec.type == BandType::highPass ? 1 : 0;

            for (int k = first; k <= 30; ++k)
            {
                const double f = std::max (grid.frequency[(size_t) k], 0.001);
                const double tolerance = isOversampled ? 0.05 : (f < 10000.0 ? 0.3 : 0.7);
                EXPECT_NEAR (digitalMagnitudeDb (coeffs, f, rate), prototypeDb (c.spec, f), tolerance)
                    << c.name << " at " << rate << " Hz, grid point " << k << " (" << f << " Hz)";
            }
        }
    }
}

// With gain 0 the prototype is exactly 1 and the fitted zeros must cancel the matched poles. How well
// they do is limited by the poles' closeness to z = 1 (a 30 Hz bell at 192 kHz is the worst case, about
// 0.0023 dB off), so "flat" here means within 0.005 dB.
TEST (MatchedDesign, GainZeroSectionIsFlat)
{
    struct Case
    {
        BandType type;
        double frequency, q;
    };
    const Case cases[] = {
        { BandType::lowShelf, 30.0, shelfQ },   { BandType::lowShelf, 220.0, shelfQ }, { BandType::highShelf, 5000.0, shelfQ },
        { BandType::highShelf, 28000.0, shelfQ }, { BandType::peak, 175.0, 0.3 },     { BandType::peak, 175.0, 4.0 },
        { BandType::peak, 5600.0, 0.3 },        { BandType::peak, 5600.0, 4.0 },       { BandType::peak, 30.0, 0.7 },
    };

    for (const double rate : allRates)
    {
        MatchGrid grid;
        buildMatchGrid (grid, rate);

        for (const auto& c : cases)
        {
            const BiquadCoeffs coeffs = designMatchedBiquad (grid, { c.type, c.frequency, 0.0, c.q });
            for (int k = 0; k < matchGridSize; ++k)
                EXPECT_NEAR (digitalMagnitudeDb (coeffs, grid.frequency[(size_t) k], rate), 0.0, 0.005)
                    << (int) c.type << " " << c.frequency << " Hz Q " << c.q << " at " << rate;
        }
    }
}

TEST (MatchedDesign, HighPassIsBilinearWithCornerClampedBelowNyquist)
{
    MatchGrid grid;
    buildMatchGrid (grid, 44100.0);

    // Unclamped: −3.01 dB at the corner.
    const auto hp = designMatchedBiquad (grid, { BandType::highPass, 100.0, 0.0, butterworthQ });
    EXPECT_NEAR (digitalMagnitudeDb (hp, 100.0, 44100.0), -3.0103, 1e-3);
    EXPECT_NEAR (digitalMagnitudeDb (hp, 22050.0, 44100.0), 0.0, 1e-9);
    EXPECT_NEAR (hp.b0 + hp.b1 + hp.b2, 0.0, 1e-15);

    // Above 0.45·fs the corner is designed at 0.45·fs.
    const auto clamped = designMatchedBiquad (grid, { BandType::highPass, 30000.0, 0.0, butterworthQ });
    const auto atLimit = designBilinearHighPass (44100.0, 0.45 * 44100.0, butterworthQ);
    EXPECT_EQ (clamped.b0, atLimit.b0);
    EXPECT_EQ (clamped.a1, atLimit.a1);
    EXPECT_EQ (clamped.a2, atLimit.a2);
    EXPECT_NEAR (digitalMagnitudeDb (clamped, 0.45 * 44100.0, 44100.0), -3.0103, 1e-3);
}

// The engine designs at the host rate × 1, 2 or 4, so up to 1.536 MHz. There the low sections' poles and
// zeros crowd z = 1 and a fit that squares its condition number shipped sections tens of dB off. Every
// design must track its prototype and never lift above the prototype's largest gain.
TEST (MatchedDesign, LowSectionsAndIronFiltersTrackThePrototypeUpToOnePointFiveMegahertz)
{
    std::vector<std::pair<FilterSpec, std::string>> cases;
    for (const double frequency : { 20.0, 25.0, 30.0 })
        for (const double gain : { -15.0, -6.0, 6.0, 15.0 })
            cases.push_back ({ { BandType::lowShelf, frequency, gain, shelfQ },
                               "low shelf " + std::to_string ((int) frequency) + " Hz " + std::to_string ((int) gain) + " dB" });
    // The IRON bell and roll-off as the stage designs them (0.15 and −0.4 dB per 5 units of amount).
    for (const double amount : { 0.5, 1.0, 2.5, 5.0, 7.5, 10.0 })
    {
        cases.push_back ({ { BandType::peak, 30.0, 0.15 * amount / 5.0, 0.7 }, "IRON bell at amount " + std::to_string (amount) });
        cases.push_back ({ { BandType::highShelf, 20000.0, -0.4 * amount / 5.0, shelfQ }, "IRON roll-off at amount " + std::to_string (amount) });
    }
    cases.push_back ({ { BandType::lowShelf, 90.0, 4.1, shelfQ }, "IRON pre-emphasis" });

    for (const double hostRate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 })
    {
        for (const int factor : { 1, 2, 4 })
        {
            const double rate = hostRate * factor;
            MatchGrid grid;
            buildMatchGrid (grid, rate);

            for (const auto& [spec, name] : cases)
            {
                const auto coeffs = designMatchedBiquad (grid, spec);
                double prototypePeak = prototypeDb (spec, spec.frequency);
                for (int k = 0; k < matchGridSize; ++k)
                    prototypePeak = std::max (prototypePeak, prototypeDb (spec, std::max (grid.frequency[(size_t) k], 0.001)));

                for (int k = 0; k < matchGridSize; ++k)
                {
                    const double f = std::max (grid.frequency[(size_t) k], 0.001);
                    const double digital = digitalMagnitudeDb (coeffs, f, rate);
                    EXPECT_LE (digital, prototypePeak + 0.05) << name << " at " << rate << " Hz, " << f << " Hz";
                    if (k < matchGridSize - 1)
                        EXPECT_NEAR (digital, prototypeDb (spec, f), rate < 80000.0 && f > 10000.0 ? 0.7 : 0.01)
                            << name << " at " << rate << " Hz, " << f << " Hz";
                }
            }
        }
    }
}

// A fit that misses its prototype (here a shelf far steeper than any the plug-in uses, close to
// Nyquist, where matched poles cannot follow it) ships the bilinear design of the same prototype,
// which keeps within the prototype's range.
TEST (MatchedDesign, FitThatMissesThePrototypeFallsBackToTheBilinearDesign)
{
    MatchGrid grid;
    buildMatchGrid (grid, 44100.0);
    const FilterSpec steep { BandType::highShelf, 15000.0, 15.0, 8.0 };

    const auto coeffs = designMatchedBiquad (grid, steep);
    const auto bilinear = designBilinear (44100.0, steep);
    EXPECT_EQ (coeffs.b0, bilinear.b0);
    EXPECT_EQ (coeffs.b1, bilinear.b1);
    EXPECT_EQ (coeffs.b2, bilinear.b2);
    EXPECT_EQ (coeffs.a1, bilinear.a1);
    EXPECT_EQ (coeffs.a2, bilinear.a2);

    double prototypePeak = -1e9;
    for (double f = 10.0; f < 1.0e6; f *= 1.01)
        prototypePeak = std::max (prototypePeak, prototypeDb (steep, f));
    for (double f = 10.0; f <= 22050.0; f *= 1.01)
        EXPECT_LE (digitalMagnitudeDb (coeffs, f, 44100.0), prototypePeak + 1e-9) << f;

    // The bilinear design of a high-pass is the plug-in's own high-pass.
    const auto hp = designBilinear (48000.0, { BandType::highPass, 100.0, 0.0, butterworthQ });
    const auto own = designBilinearHighPass (48000.0, 100.0, butterworthQ);
    EXPECT_NEAR (hp.b0, own.b0, 1e-15);
    EXPECT_NEAR (hp.a1, own.a1, 1e-15);
    EXPECT_NEAR (hp.a2, own.a2, 1e-15);
}

TEST (MatchedDesign, DegenerateFitGivesIdentity)
{
    MatchGrid grid;
    buildMatchGrid (grid, 48000.0);

    // Every target is NaN, so no point is kept and the normal equations are singular.
    const auto c = designMatchedBiquad (grid, { BandType::peak, std::nan (""), 6.0, 1.0 });
    EXPECT_EQ (c.b0, 1.0);
    EXPECT_EQ (c.b1, 0.0);
    EXPECT_EQ (c.b2, 0.0);
    EXPECT_EQ (c.a1, 0.0);
    EXPECT_EQ (c.a2, 0.0);
}

TEST (Solve3x3, SolvesWithPivotingAndRefusesSingularSystems)
{
    // A zero first pivot needs a row swap.
    const double m[3][3] = { { 0.0, 2.0, 1.0 }, { 1.0, 1.0, 1.0 }, { 2.0, 1.0, 3.0 } };
    const double r[3] = { 7.0, 6.0, 13.0 }; // x = 1, 2, 3
    double x[3] = {};
    ASSERT_TRUE (solve3x3 (m, r, x));
    EXPECT_NEAR (x[0], 1.0, 1e-12);
    EXPECT_NEAR (x[1], 2.0, 1e-12);
    EXPECT_NEAR (x[2], 3.0, 1e-12);

    const double singular[3][3] = { { 1.0, 2.0, 3.0 }, { 2.0, 4.0, 6.0 }, { 1.0, 0.0, 1.0 } };
    EXPECT_FALSE (solve3x3 (singular, r, x));

    const double overflowing[3][3] = { { 1e-290, 0.0, 0.0 }, { 0.0, 1.0, 0.0 }, { 0.0, 0.0, 1.0 } };
    const double big[3] = { 1e300, 1.0, 1.0 };
    EXPECT_FALSE (solve3x3 (overflowing, big, x));
}

TEST (BandPass, UnityGainAtCentreAndClampedBelowNyquist)
{
    for (const double rate : allRates)
        for (const double centre : { 175.0, 1000.0, 5600.0 })
            for (const double q : { 0.5, 1.0, 2.0 })
            {
                const auto c = designBandPass (rate, centre, q);
                EXPECT_NEAR (digitalMagnitudeDb (c, centre, rate), 0.0, 1e-9) << centre << " Hz Q " << q << " at " << rate;
            }

    const auto clamped = designBandPass (44100.0, 30000.0, 1.0);
    EXPECT_NEAR (digitalMagnitudeDb (clamped, 0.45 * 44100.0, 44100.0), 0.0, 1e-9);
}

TEST (EqResponse, DefaultSettingsAreFlat)
{
    const BandSettings defaults;
    for (const double f : { 20.0, 100.0, 1000.0, 10000.0, 20000.0 })
        EXPECT_EQ (eqResponseDb (defaults, f), 0.0);
}

TEST (EqResponse, SumsTheActiveAnalogSections)
{
    BandSettings s;
    s.hpfIndex = 5;  // 100 Hz
    s.lpfIndex = 4;  // 10 kHz
    s.lowGain = 6.0;
    s.midGain = -4.0;
    s.midQ = 2.0;
    s.highGain = 3.0;

    for (const double f : { 50.0, 100.0, 1000.0, 10000.0 })
    {
        const double expected = prototypeDb ({ BandType::highPass, 100.0, 0.0, butterworthQ }, f)
                              + prototypeDb ({ BandType::lowPass, 10000.0, 0.0, butterworthQ }, f)
                              + prototypeDb ({ BandType::lowShelf, 60.0, 6.0, shelfQ }, f)
                              + prototypeDb ({ BandType::peak, 1000.0, -4.0, effectiveBellQ (-4.0, 2.0) }, f)
                              + prototypeDb ({ BandType::highShelf, 10000.0, 3.0, shelfQ }, f);
        EXPECT_NEAR (eqResponseDb (s, f), expected, 1e-9) << f;
    }
}

TEST (EqResponse, BellNarrowsWithGainAndNeverBelowPointThree)
{
    EXPECT_DOUBLE_EQ (effectiveBellQ (10.0, 2.0), 2.0);
    EXPECT_DOUBLE_EQ (effectiveBellQ (-12.0, 2.0), 2.0);
    EXPECT_NEAR (effectiveBellQ (2.0, 2.0), 2.0 * std::pow (10.0, -0.2), 1e-12);
    EXPECT_EQ (effectiveBellQ (0.5, 0.35), 0.3);
}
