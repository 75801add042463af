#include "engine/AutoGain.h"
#include "engine/FilterDesign.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>
#include <vector>

using namespace brisal;

namespace
{
struct Tables
{
    std::array<double, autoGainPoints> frequencies {}, weights {};
    Tables() { computeAutoGainWeights (frequencies, weights); }

    float offset (const EngineSettings& s) const { return computeAutoGainOffsetDb (s, frequencies, weights); }

    double weightedPower (const BandSettings& side) const
    {
        double p = 0.0;
        for (size_t i = 0; i < frequencies.size(); ++i)
            p += weights[i] * std::pow (10.0, eqResponseDb (side, frequencies[i]) / 10.0);
        return p;
    }
};
} // namespace

TEST (AutoGain, WeightsAreSixthOctavesAndSumToOne)
{
    const Tables t;
    EXPECT_DOUBLE_EQ (t.frequencies[0], 20.0);
    EXPECT_NEAR (t.frequencies[60], 20480.0, 1e-9);
    EXPECT_NEAR (std::accumulate (t.weights.begin(), t.weights.end(), 0.0), 1.0, 1e-12);
    // C weighting is flat in the mids and falls at both ends.
    EXPECT_GT (t.weights[30], t.weights[0]);
    EXPECT_GT (t.weights[30], t.weights[60]);
}

TEST (AutoGain, FlatSettingsNeedNoCorrection)
{
    const Tables t;
    EXPECT_EQ (t.offset ({}), 0.0f);
}

TEST (AutoGain, BoostGivesANegativeOffsetAndEqInOffGivesNone)
{
    const Tables t;
    EngineSettings s;
    s.sideA.lowGain = 15.0;
    const float offset = t.offset (s);
    EXPECT_LT (offset, 0.0f);
    EXPECT_NEAR (offset, -10.0 * std::log10 (t.weightedPower (s.sideA)), 1e-4);

    s.eqIn = false;
    EXPECT_EQ (t.offset (s), 0.0f);
}

TEST (AutoGain, OffsetIsClampedToEighteenDecibels)
{
    // Beyond what the controls reach, to show the clamp on both sides.
    const Tables t;
    EngineSettings s;
    s.sideA.lowFreq = 220.0;
    s.sideA.highFreq = 5000.0;
    s.sideA.midQ = 0.35;
    s.sideA.lowGain = s.sideA.midGain = s.sideA.highGain = 40.0;
    EXPECT_EQ (t.offset (s), -18.0f);

    s.sideA.lowGain = s.sideA.midGain = s.sideA.highGain = -40.0;
    EXPECT_EQ (t.offset (s), 18.0f);
}

TEST (AutoGain, StereoModesWeighTheSides)
{
    const Tables t;
    EngineSettings s;
    s.sideA.midGain = 6.0;
    const double pa = t.weightedPower (s.sideA);

    s.stereoMode = stereoModeLr;
    EXPECT_NEAR (t.offset (s), -10.0 * std::log10 ((pa + 1.0) / 2.0), 1e-4);

    s.stereoMode = stereoModeMs;
    EXPECT_NEAR (t.offset (s), -10.0 * std::log10 (0.8 * pa + 0.2), 1e-4);

    // In ST side B does not count at all.
    s.stereoMode = stereoModeSt;
    s.sideB.midGain = -9.0;
    EXPECT_NEAR (t.offset (s), -10.0 * std::log10 (pa), 1e-4);
}

TEST (AutoGain, CurvePowerIsTheDecibelCurveWithEveryTermFloored)
{
    // The power curve against the curve in dB, 10^(dB / 10), at the auto-gain points and at points where
    // a filter's term falls under the -240 dB floor of each term (0 Hz and far below a high-pass, far
    // above a low-pass) while the other terms stay above it.
    struct Case
    {
        const char* name;
        int hpf, lpf;
        double lowGain, midGain, highGain;
    };
    const Case cases[] = {
        { "flat", 0, 0, 0.0, 0.0, 0.0 },
        { "every section", 3, 2, 6.0, -9.0, 4.5 },
        { "filters alone", 4, 3, 0.0, 0.0, 0.0 },
        { "deep cuts", 1, 1, -18.0, -18.0, -18.0 },
    };

    const Tables t;
    std::vector<double> frequencies (t.frequencies.begin(), t.frequencies.end());
    for (double extra : { 0.0, 1.0e-9, 1.0e-4, 0.5, 3.0e5, 1.0e9, 1.0e12 })
        frequencies.push_back (extra);

    for (const auto& c : cases)
    {
        BandSettings side;
        side.hpfIndex = c.hpf;
        side.lpfIndex = c.lpf;
        side.lowGain = c.lowGain;
        side.midGain = c.midGain;
        side.highGain = c.highGain;

        std::vector<double> power (frequencies.size());
        eqResponsePower (side, frequencies, power);
        for (size_t k = 0; k < frequencies.size(); ++k)
        {
            const double expected = std::pow (10.0, eqResponseDb (side, frequencies[k]) / 10.0);
            EXPECT_NEAR (power[k], expected, 1e-12 * expected) << c.name << " at " << frequencies[k] << " Hz";
        }
    }
}

TEST (AutoGain, KeptSidePowersGiveTheOffsetOfAFreshComputation)
{
    // A run of settings as a user makes them: one side at a time, the mode, EQ in off and on again.
    struct Step
    {
        int mode;
        bool eqIn;
        double midFreqA, midGainA, lowGainB;
    };
    const Step steps[] = {
        { stereoModeLr, true, 1000.0, 6.0, -3.0 }, { stereoModeLr, true, 3000.0, 6.0, -3.0 },
        { stereoModeLr, true, 3000.0, 6.0, 9.0 },  { stereoModeMs, true, 3000.0, 6.0, 9.0 },
        { stereoModeSt, true, 300.0, 6.0, 9.0 },   { stereoModeLr, false, 300.0, -12.0, 9.0 },
        { stereoModeLr, true, 300.0, -12.0, 9.0 }, { stereoModeLr, true, 300.0, -12.0, 0.0 },
    };

    const Tables t;
    SidePower sideA, sideB;
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        EngineSettings s;
        s.stereoMode = steps[i].mode;
        s.eqIn = steps[i].eqIn;
        s.sideA.midFreq = steps[i].midFreqA;
        s.sideA.midGain = steps[i].midGainA;
        s.sideB.lowGain = steps[i].lowGainB;
        EXPECT_EQ (computeAutoGainOffsetDb (s, t.frequencies, t.weights, sideA, sideB), t.offset (s)) << "step " << i;
    }
}
