/*
 * Tests the EQ engine by running generated stereo sines through it in blocks and measuring the
 * output level with a least-squares sine fit. The measured levels are compared with the analog
 * curve from eqResponseDb. Helpers build the signal, split it into blocks and assemble settings
 * from side A, side B and a stereo mode. Each test builds a fresh engine and sets its sample rate
 * before the first setBands. Further tests cover stereo routing, the glide of later changes, the
 * eq-in switch and changes that must leave the engine neutral.
 */
#include "engine/EqEngine.h"
#include "engine/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace brisal;

namespace
{
constexpr double pi = 3.14159265358979323846;

struct StereoSignal
{
    std::vector<float> left, right;
};

StereoSignal sine (double frequency, double rate, int numSamples, double amplitude = 0.25)
{
    // Both channels get the same samples, so with identical processing the outputs can be compared
    // bit for bit.
    StereoSignal s { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };
    for (int i = 0; i < numSamples; ++i)
        s.left[(size_t) i] = s.right[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * frequency * i / rate));
    return s;
}

// Least-squares amplitude of a sine of known frequency over samples [from, end).
double sineAmplitude (const std::vector<float>& x, double frequency, double rate, int from)
{
    // Fits x ≈ a·sin + b·cos, so the phase shift the filters add does not matter. The 2×2 normal
    // equations are solved by Cramer's rule, and the amplitude is the length of (a, b).
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (size_t i = (size_t) from; i < x.size(); ++i)
    {
        const double s = std::sin (2.0 * pi * frequency * (double) i / rate);
        const double c = std::cos (2.0 * pi * frequency * (double) i / rate);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    return std::sqrt (a * a + b * b);
}

// The last block may be short. For example, 1920 samples in blocks of 64 give 30 full blocks, and
// 24000 in blocks of 100 give 240.
void runInBlocks (EqEngine& engine, StereoSignal& s, int blockSize = 100)
{
    for (size_t start = 0; start < s.left.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, s.left.size() - start);
        engine.process (s.left.data() + start, s.right.data() + start, n);
    }
}

// Side B defaults to flat settings and the mode to ST.
EngineSettings settingsWith (const BandSettings& a, int mode = stereoModeSt, const BandSettings& b = {})
{
    EngineSettings e;
    e.sideA = a;
    e.sideB = b;
    e.stereoMode = mode;
    return e;
}

// All five sections are active here (high-pass, low-pass, low shelf, bell and high shelf), which
// is what the five-section tolerance assumes.
BandSettings busySide()
{
    BandSettings s;
    s.hpfIndex = 2; // 30 Hz
    s.lpfIndex = 3; // 14 kHz
    s.lowFreq = 100.0;
    s.lowGain = 6.0;
    s.midFreq = 1000.0;
    s.midGain = -4.0;
    s.midQ = 1.0;
    s.highFreq = 7000.0;
    s.highGain = 5.0;
    return s;
}
} // namespace

// The strongest check of the whole chain: real samples through the engine land on the analog curve
// that auto gain and the panel use. At 1× each section may leave the prototype by up to 0.3 dB below
// 10 kHz; with five sections of moderate gain the sum stays within 0.35 dB. At 2× within 0.05 dB.
TEST (EqEngine, MeasuredSineResponseMatchesTheCurve)
{
    struct Case
    {
        double rate, tolerance, highestFrequency;
    };
    const double frequencies[] = { 31.5, 63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 12000.0, 16000.0 };

    for (const Case c : { Case { 48000.0, 0.35, 10000.0 }, Case { 96000.0, 0.05, 20000.0 } })
    {
        const BandSettings side = busySide();

        for (const double f : frequencies)
        {
            // Above this frequency the 1× deviation from the analog curve is no longer bounded by
            // the tolerance.
            if (f > c.highestFrequency)
                continue;

            // A fresh engine per frequency keeps filter state from one run out of the next.
            EqEngine engine;
            engine.setSampleRate (c.rate);
            engine.setBands (settingsWith (side));

            // Half a second is measured only over its second half, so the filters' start-up
            // transient is excluded. At 48 kHz that is 24000 samples, fitted from 12000.
            const int numSamples = (int) (c.rate * 0.5);
            auto signal = sine (f, c.rate, numSamples);
            runInBlocks (engine, signal);

            const double gainDb = 20.0 * std::log10 (sineAmplitude (signal.left, f, c.rate, numSamples / 2) / 0.25);
            EXPECT_NEAR (gainDb, eqResponseDb (side, f), c.tolerance) << f << " Hz at " << c.rate;
            // In ST mode side A is applied to both channels identically.
            EXPECT_EQ (signal.left, signal.right);
        }
    }
}

TEST (EqEngine, StereoModesRouteSidesToTheirChannels)
{
    BandSettings boosted;
    boosted.midGain = 8.0;
    const double rate = 48000.0;
    // The expected boost is the analog value at 1 kHz, not a measured one.
    const double boostDb = eqResponseDb (boosted, 1000.0);

    // L/R: side A on the left only; the right channel passes bit for bit.
    {
        EqEngine engine;
        engine.setSampleRate (rate);
        engine.setBands (settingsWith (boosted, stereoModeLr));
        engine.setStereoMode (stereoModeLr);
        auto s = sine (1000.0, rate, 24000);
        const auto input = s.right;
        runInBlocks (engine, s);
        EXPECT_NEAR (20.0 * std::log10 (sineAmplitude (s.left, 1000.0, rate, 12000) / 0.25), boostDb, 0.05);
        EXPECT_EQ (s.right, input);
    }

    // M/S with only the side curve boosted: a mono signal has no side and passes bit for bit,
    // a left-only signal gets half its level through the boosted side path.
    {
        EqEngine engine;
        engine.setSampleRate (rate);
        engine.setBands (settingsWith ({}, stereoModeMs, boosted));
        engine.setStereoMode (stereoModeMs);
        auto mono = sine (1000.0, rate, 24000);
        const auto input = mono.left;
        runInBlocks (engine, mono);
        EXPECT_EQ (mono.left, input);
        EXPECT_EQ (mono.right, input);

        auto leftOnly = sine (1000.0, rate, 24000);
        std::fill (leftOnly.right.begin(), leftOnly.right.end(), 0.0f);
        runInBlocks (engine, leftOnly);
        const double sideGain = std::pow (10.0, boostDb / 20.0);
        // A left-only input puts half its level into mid and half into side, so with side gain g
        // the left output is 0.5 + 0.5·g. The right output is 0.5·g − 0.5, which is positive
        // because the boost makes g above 1.
        EXPECT_NEAR (sineAmplitude (leftOnly.left, 1000.0, rate, 12000) / 0.25, 0.5 + 0.5 * sideGain, 0.01);
        EXPECT_NEAR (sineAmplitude (leftOnly.right, 1000.0, rate, 12000) / 0.25, 0.5 * sideGain - 0.5, 0.01);
    }
}

TEST (EqEngine, FirstBandsAfterARateChangeJumpThenLaterOnesGlideFortyMilliseconds)
{
    EqEngine engine;
    engine.setSampleRate (48000.0);
    BandSettings side;
    side.lowGain = 6.0;
    engine.setBands (settingsWith (side));
    EXPECT_FALSE (engine.isRamping());
    EXPECT_TRUE (engine.getSection (0, EqEngine::lowShelfSection).active);

    side.lowGain = -6.0;
    engine.setBands (settingsWith (side));
    // The first setBands after setting the rate applied its values at once; this second one must
    // glide.
    ASSERT_TRUE (engine.isRamping());

    // 1920 steps in 32-sample chunks: the ramp ends with the chunk that starts at sample 1888.
    std::vector<float> l (1888, 0.1f), r (1888, 0.1f);
    engine.process (l.data(), r.data(), (int) l.size());
    EXPECT_TRUE (engine.isRamping());
    engine.process (l.data(), r.data(), 1);
    EXPECT_FALSE (engine.isRamping());
    // The ramp must land exactly on the target, not just near it.
    EXPECT_EQ (engine.getSection (0, EqEngine::lowShelfSection).gainDb.getCurrentValue(), -6.0);
}

TEST (EqEngine, EqInOffGlidesToNeutralAndThenLeavesSamplesUntouched)
{
    EqEngine engine;
    engine.setSampleRate (48000.0);
    auto settings = settingsWith (busySide());
    engine.setBands (settings);
    ASSERT_FALSE (engine.isNeutral());

    settings.eqIn = false;
    engine.setBands (settings);
    auto s = sine (440.0, 48000.0, 1920);
    // 30 blocks of 64 make 1920 samples, the full 40 ms glide at 48 kHz.
    runInBlocks (engine, s, 64);
    EXPECT_TRUE (engine.isNeutral());
    // Neutral means the high-pass corner has glided to 2 Hz and the low-pass corner to 80 kHz,
    // both stored as logarithms.
    EXPECT_EQ (engine.getSection (0, EqEngine::highPassSection).logFrequency.getCurrentValue(), std::log (2.0));
    EXPECT_EQ (engine.getSection (0, EqEngine::lowPassSection).logFrequency.getCurrentValue(), std::log (80000.0));

    auto after = sine (440.0, 48000.0, 512);
    const auto input = after.left;
    // Once neutral, process reports false and leaves the samples unchanged.
    EXPECT_FALSE (engine.process (after.left.data(), after.right.data(), 512));
    EXPECT_EQ (after.left, input);
}

TEST (EqEngine, BellFrequencyChangeAtZeroGainActivatesNothing)
{
    EqEngine engine;
    engine.setSampleRate (48000.0);
    BandSettings side;
    engine.setBands (settingsWith (side));
    side.midFreq = 3000.0;
    engine.setBands (settingsWith (side));

    auto s = sine (1000.0, 48000.0, 2400);
    const auto input = s.left;
    // Ten 240-sample blocks cover 50 ms, longer than the glide. No section may turn on at any
    // block along the way.
    for (int start = 0; start < 2400; start += 240)
    {
        engine.process (s.left.data() + start, s.right.data() + start, 240);
        for (int k = 0; k < EqEngine::numSections; ++k)
            EXPECT_FALSE (engine.getSection (0, k).active);
    }
    EXPECT_EQ (s.left, input);
    EXPECT_TRUE (engine.isNeutral());
}

TEST (EqEngine, SideBChangeInStIsNotHeardAndKeepsTheEngineNeutral)
{
    EqEngine engine;
    engine.setSampleRate (48000.0);
    engine.setBands (settingsWith ({}, stereoModeSt, {}));
    // Side B is unused in ST mode, so changing it neither starts a ramp nor makes the engine
    // non-neutral.
    engine.setBands (settingsWith ({}, stereoModeSt, busySide()));
    EXPECT_FALSE (engine.isRamping());
    EXPECT_TRUE (engine.isNeutral());
}
