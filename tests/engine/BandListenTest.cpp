/*
 * Tests a band-listen stage that passes the dry stereo input through one EQ band's filter and
 * fades its output gain in and out. Each test prepares a BandListen at 48 kHz and calls
 * setupBandListen with a request index, both sides' band settings and a stereo mode. It then runs
 * either processBandListen over a block or nextGain once per sample. Outputs are compared exactly
 * against a biquad run by hand from the same design functions, so any change in filter design,
 * state handling or the mapping of side and mode shows up as a mismatch.
 */
#include "engine/BandListen.h"
#include "engine/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace brisal;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;
// Request indices as these tests use them: 0 to 2 are side A's low, mid and high bands, and 4 is
// side B's mid; 7 lies outside the bands and brings a fade-out.
constexpr int lowA = 0, midA = 1, highA = 2, midB = 4;

struct Listened
{
    std::vector<float> left, right;
};

// Runs band listen like the processor: set-up per block, the gain advanced per sample.
Listened listen (BandListen& bl, int request, const BandSettings& a, const BandSettings& b, int mode,
                 const std::vector<float>& dryLeft, const std::vector<float>& dryRight)
{
    // Both outputs are sized from the left input, so the right input must be at least as long.
    Listened out { std::vector<float> (dryLeft.size()), std::vector<float> (dryLeft.size()) };
    constexpr int block = 256;
    // When the length is not a multiple of 256 the last block is shorter: 4800 samples give 18
    // full blocks (4608) and one of 192.
    for (size_t start = 0; start < dryLeft.size(); start += block)
    {
        const int n = (int) std::min ((size_t) block, dryLeft.size() - start);
        // Set-up runs before every block, so a changed setting or request takes effect only at a
        // block boundary, as in the processor.
        bl.setupBandListen (request, a, b, mode);
        bl.processBandListen (dryLeft.data() + start, dryRight.data() + start, out.left.data() + start, out.right.data() + start, n);
    }
    return out;
}

std::vector<float> tone (double frequency, int numSamples, double amplitude, double phase = 0.0)
{
    std::vector<float> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * frequency * i / rate + phase));
    return x;
}
} // namespace

TEST (BandListen, SideBMidInMidSideGivesTheBandPassedSideSignalAsPlusMinus)
{
    BandListen bl;
    bl.prepare (rate);
    BandSettings b;
    b.midFreq = 2000.0;
    const auto left = tone (2000.0, 4800, 0.5);
    const auto right = tone (2000.0, 4800, 0.2, 0.3);
    const auto out = listen (bl, midB, {}, b, stereoModeMs, left, right);

    // Reference: the band-pass applied to (l − r) / 2 with the processor's own definition.
    const auto c = designBandPass (rate, 2000.0, 1.0);
    // The reference state starts at rest, like a freshly prepared BandListen; exact float equality
    // holds only if both run the same double arithmetic in the same order.
    BiquadState st;
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double y = processBiquad (c, st, ((double) left[i] - right[i]) / 2.0);
        EXPECT_EQ (out.left[i], (float) y) << i;
        // Only the side signal is heard, decoded to left and right as +S and -S.
        EXPECT_EQ (out.right[i], -out.left[i]) << i;
    }
}

TEST (BandListen, SideAInLeftRightPutsTheFilteredLeftOnBothChannels)
{
    BandListen bl;
    bl.prepare (rate);
    const auto left = tone (50.0, 4800, 0.5);
    const auto right = tone (3000.0, 4800, 0.5);
    // Side A in LR mode is the left channel, so the 3 kHz tone on the right must not reach either
    // output.
    const auto out = listen (bl, lowA, {}, {}, stereoModeLr, left, right);
    EXPECT_EQ (out.left, out.right);

    MatchGrid grid;
    buildMatchGrid (grid, rate);
    // The reference is a matched low-pass at 60 Hz with Butterworth Q, the default low band of
    // side A.
    const auto c = designMatchedBiquad (grid, { BandType::lowPass, 60.0, 0.0, butterworthQ });
    BiquadState st;
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ (out.left[i], (float) processBiquad (c, st, left[i])) << i;
}

TEST (BandListen, FrequencyChangeRedesignsAndKeepsTheFilterState)
{
    BandListen bl;
    bl.prepare (rate);
    BandSettings a;
    a.highFreq = 5000.0;
    const auto input = tone (9000.0, 960, 0.5);
    // 960 samples (20 ms) leave the filter holding a nonzero state when the frequency changes.
    auto first = listen (bl, highA, a, {}, stereoModeSt, input, input);

    a.highFreq = 5100.0;
    // The phase offset continues the 9 kHz tone from sample 960, so the input has no jump at the
    // join.
    const auto nextInput = tone (9000.0, 64, 0.5, 2.0 * pi * 9000.0 * 960 / rate);
    const auto next = listen (bl, highA, a, {}, stereoModeSt, nextInput, nextInput);

    // Reference continuing from the same state with the new design: no restart from zero.
    MatchGrid grid;
    buildMatchGrid (grid, rate);
    BiquadState st;
    const auto oldDesign = designMatchedBiquad (grid, { BandType::highPass, 5000.0, 0.0, butterworthQ });
    // Running the old design over the first input rebuilds the state BandListen holds at the
    // moment of the change.
    for (float x : input)
        processBiquad (oldDesign, st, x);
    const auto newDesign = designMatchedBiquad (grid, { BandType::highPass, 5100.0, 0.0, butterworthQ });
    for (size_t i = 0; i < nextInput.size(); ++i)
        EXPECT_EQ (next.left[i], (float) processBiquad (newDesign, st, nextInput[i])) << i;
}

TEST (BandListen, RequestOutsideTheBandsFadesOut)
{
    BandListen bl;
    bl.prepare (rate);
    bl.setupBandListen (midA, {}, {}, stereoModeSt);
    EXPECT_TRUE (bl.isRunning());
    // 480 samples are 10 ms at 48 kHz; by then the fade-in has reached a gain of exactly 1.
    for (int i = 0; i < 480; ++i)
        bl.nextGain();
    EXPECT_EQ (bl.nextGain(), 1.0f);

    bl.setupBandListen (7, {}, {}, stereoModeSt);
    float last = 1.0f;
    for (int i = 0; i < 480; ++i)
    {
        const float g = bl.nextGain();
        // The gain may only fall or hold during a fade-out, never rise.
        EXPECT_LE (g, last);
        last = g;
    }
    EXPECT_EQ (last, 0.0f);
    // Once the gain is 0 the stage reports itself idle.
    EXPECT_FALSE (bl.isRunning());
}

// Switching to another band while the listen signal sounds would swap filter and input under it:
// the gain first falls to 0 on the old filter, and only then does the new one start, from rest.
TEST (BandListen, MovingToAnotherBandFadesOutBeforeSwitching)
{
    BandListen bl;
    bl.prepare (rate);
    bl.setupBandListen (lowA, {}, {}, stereoModeSt);
    for (int i = 0; i < 480; ++i)
        bl.nextGain();

    bl.setupBandListen (highA, {}, {}, stereoModeSt);
    EXPECT_TRUE (bl.isRunning());
    // The old band's filter keeps sounding while its gain falls; the gain never goes above 1.
    for (int i = 0; i < 480; ++i)
        EXPECT_LE (bl.nextGain(), 1.0f);
    EXPECT_FALSE (bl.isRunning()); // silent now: the next set-up switches

    // This set-up, made while silent, does the switch, and the new band starts with a gain above
    // 0.
    bl.setupBandListen (highA, {}, {}, stereoModeSt);
    EXPECT_TRUE (bl.isRunning());
    EXPECT_GT (bl.nextGain(), 0.0f);
}
