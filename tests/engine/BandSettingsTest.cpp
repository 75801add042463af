/*
 * Tests how raw parameter values become the band settings the engine plays.
 * bandSettingsFromParameters takes a step mode (orig snaps to console steps, fine keeps raw
 * values) and a gain range. snapBandGain applies the same rules to a single gain, and
 * nearestInLogTable picks the entry closest by ratio. The cases pin the snapping, the clamps and
 * the defaults used for non-finite input.
 */
#include "engine/BandSettings.h"
#include "engine/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brisal;

namespace
{
// Step modes and gain ranges are passed as plain ints: 0 and 1 select orig and fine, and 15 dB and
// 5 dB ranges.
constexpr int orig = 0, fine = 1;
constexpr int fifteenDb = 0, fiveDb = 1;
} // namespace

TEST (BandSettings, OrigPlaysTheNearestConsoleStepOnALogScale)
{
    RawBandValues raw;
    raw.lowFreq = 50.0f;
    raw.midFreq = 600.0f;
    raw.highFreq = 12000.0f;
    raw.midQ = 0.7f;

    // In orig each frequency and Q goes to its nearest table entry by ratio: 50 Hz plays as 60 Hz
    // and a Q of 0.7 as 0.5.
    const auto s = bandSettingsFromParameters (raw, orig, fifteenDb);
    EXPECT_EQ (s.lowFreq, 60.0);
    EXPECT_EQ (s.midFreq, 700.0);
    EXPECT_EQ (s.highFreq, 14000.0);
    EXPECT_EQ (s.midQ, 0.5);

    raw.midQ = 1.5f;
    EXPECT_EQ (bandSettingsFromParameters (raw, orig, fifteenDb).midQ, 2.0);
}

TEST (BandSettings, FineKeepsRawValuesAndClampsQ)
{
    RawBandValues raw;
    raw.lowFreq = 50.0f;
    raw.midQ = 0.2f;
    EXPECT_EQ (bandSettingsFromParameters (raw, fine, fifteenDb).lowFreq, 50.0);
    // Fine still clamps Q to 0.35 to 4; the lower bound is the float 0.35 widened to double, not
    // the double 0.35.
    EXPECT_EQ (bandSettingsFromParameters (raw, fine, fifteenDb).midQ, (double) 0.35f);
    raw.midQ = 9.0f;
    EXPECT_EQ (bandSettingsFromParameters (raw, fine, fifteenDb).midQ, 4.0);
}

TEST (BandSettings, NearestInLogTableKeepsTheFirstOnATie)
{
    // 1 and 4 are equally near 2 on a log scale: the earlier entry wins.
    const float table[] = { 1.0f, 4.0f };
    // log(2/1) equals log(4/2), so the tie goes to the earlier entry.
    EXPECT_EQ (nearestInLogTable (2.0f, table), 1.0f);
    // Values past either end of a table play as its end entry: 1 Hz gives 30 Hz, and 1 MHz gives
    // 28 kHz.
    EXPECT_EQ (nearestInLogTable (1.0f, lowFreqSteps), 30.0f);
    EXPECT_EQ (nearestInLogTable (1.0e6f, highFreqSteps), 28000.0f);
}

TEST (BandSettings, GainSnapsToConsoleStepsAndRange)
{
    struct Case
    {
        float raw;
        int step, range;
        float expected;
    };
    // As the cases show, orig at 15 dB snaps to even steps up to 14 with 15 at the ends, and ties
    // such as 1.0 and -1.0 go away from zero; the 5 dB range divides the snapped or raw gain by
    // three, so 15 gives 5 and 14 gives 14/3.
    const Case cases[] = {
        { 14.5f, orig, fifteenDb, 15.0f },   { 14.49f, orig, fifteenDb, 14.0f }, { -1.0f, orig, fifteenDb, -2.0f },
        { 0.99f, orig, fifteenDb, 0.0f },    { 1.0f, orig, fifteenDb, 2.0f },    { 13.0f, orig, fifteenDb, 14.0f },
        { -14.5f, orig, fifteenDb, -15.0f }, { 15.0f, orig, fiveDb, 5.0f },      { 14.0f, orig, fiveDb, 14.0f / 3.0f },
        { 9.0f, fine, fiveDb, 3.0f },        { 9.3f, fine, fifteenDb, 9.3f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (snapBandGain (c.raw, c.step, c.range), c.expected) << c.raw << " step " << c.step << " range " << c.range;
}

TEST (BandSettings, FilterIndicesAreClamped)
{
    RawBandValues raw;
    // Filter indices out of range clamp to the ends: 9 gives 5 and -3 gives 0.
    raw.hpf = 9;
    raw.lpf = -3;
    const auto s = bandSettingsFromParameters (raw, fine, fifteenDb);
    EXPECT_EQ (s.hpfIndex, 5);
    EXPECT_EQ (s.lpfIndex, 0);
}

TEST (BandSettings, NonFiniteValuesPlayAsDefaults)
{
    // NaN and infinity take the defaults rather than a clamp: gain 0, Q 1 (not the upper limit of
    // 4) and low frequency 60 Hz.
    RawBandValues raw;
    raw.midGain = std::numeric_limits<float>::quiet_NaN();
    raw.midQ = std::numeric_limits<float>::infinity();
    raw.lowFreq = std::numeric_limits<float>::quiet_NaN();
    const auto s = bandSettingsFromParameters (raw, fine, fifteenDb);
    EXPECT_EQ (s.midGain, 0.0);
    EXPECT_EQ (s.midQ, 1.0);
    EXPECT_EQ (s.lowFreq, 60.0);
}
