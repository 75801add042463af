#include "engine/AutoGain.h"
#include "engine/FilterDesign.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>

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
