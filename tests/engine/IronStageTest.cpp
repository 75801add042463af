#include "engine/IronStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace brisal;

namespace
{
constexpr double pi = 3.14159265358979323846;

std::vector<float> sine (double frequency, double rate, int numSamples, double amplitude)
{
    std::vector<float> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * frequency * i / rate));
    return x;
}

double harmonicAmplitude (const std::vector<float>& x, double frequency, double rate, int from)
{
    double re = 0, im = 0;
    for (size_t i = (size_t) from; i < x.size(); ++i)
    {
        re += x[i] * std::cos (2.0 * pi * frequency * (double) i / rate);
        im += x[i] * std::sin (2.0 * pi * frequency * (double) i / rate);
    }
    return 2.0 * std::hypot (re, im) / (double) (x.size() - (size_t) from);
}

// Third harmonic relative to the fundamental, in dB, of a full-scale sine through IRON at 10.
double thirdHarmonicDb (double frequency)
{
    const double rate = 96000.0;
    IronStage iron;
    iron.setUp (rate, 10.0);
    auto left = sine (frequency, rate, 96000, 1.0);
    auto right = left;
    iron.processIron (left.data(), right.data(), (int) left.size());
    return 20.0 * std::log10 (harmonicAmplitude (left, 3.0 * frequency, rate, 48000) / harmonicAmplitude (left, frequency, rate, 48000));
}
} // namespace

TEST (IronStage, AtZeroTheStageIsBitTransparent)
{
    IronStage iron;
    iron.setUp (48000.0, 5.0);
    auto warm = sine (100.0, 48000.0, 4800, 0.5);
    auto warmRight = warm;
    iron.processIron (warm.data(), warmRight.data(), 4800);

    iron.setTarget (0.0);
    auto glide = sine (100.0, 48000.0, 2400, 0.5);
    auto glideRight = glide;
    iron.processIron (glide.data(), glideRight.data(), 2400); // the 50 ms ramp down
    ASSERT_FALSE (iron.isActive());

    auto x = sine (100.0, 48000.0, 4800, 0.9);
    auto y = x;
    const auto input = x;
    iron.processIron (x.data(), y.data(), 4800);
    EXPECT_EQ (x, input);
    EXPECT_EQ (y, input);
}

TEST (IronStage, AmountGlidesOverFiftyMillisecondsInChunksOf32)
{
    IronStage iron;
    iron.setUp (48000.0, 0.0);
    iron.setTarget (10.0);
    ASSERT_TRUE (iron.isRamping());

    std::vector<float> l (32, 0.0f), r (32, 0.0f);
    iron.processIron (l.data(), r.data(), 1);
    EXPECT_NEAR (iron.getCurrentAmount(), 10.0 * 32.0 / 2400.0, 1e-12);
    iron.processIron (l.data(), r.data(), 31); // same chunk: no further step
    EXPECT_NEAR (iron.getCurrentAmount(), 10.0 * 32.0 / 2400.0, 1e-12);

    std::vector<float> rest (2400, 0.0f), restRight (2400, 0.0f);
    iron.processIron (rest.data(), restRight.data(), 2368); // 75 chunks in all: 2400 steps
    EXPECT_FALSE (iron.isRamping());
    EXPECT_EQ (iron.getCurrentAmount(), 10.0);
}

TEST (IronStage, LowsSaturateMoreThanHighs)
{
    const double at40 = thirdHarmonicDb (40.0);
    const double at4k = thirdHarmonicDb (4000.0);
    EXPECT_GT (at40, at4k + 3.0);
    EXPECT_GT (at40, -80.0);
}

TEST (IronStage, TinyAmountsOnlyFilter)
{
    // The saturation adds about drive² · x³ / 2, so at a tiny drive only a huge signal shows whether it
    // ran: at 1e5 the term stands out by tens of dB as soon as the drive passes 1e-6 (amount 0.0004,
    // drive 2.2e-6), and must be absent at amount 0.0002 (drive 9.98e-7), where only bell and shelf run.
    struct Case
    {
        double amount;
        bool saturates;
    };

    constexpr double level = 1.0e5;
    for (const Case c : { Case { 0.0002, false }, Case { 0.0004, true } })
    {
        IronStage iron;
        iron.setUp (48000.0, c.amount);
        auto x = sine (40.0, 48000.0, 48000, level);
        auto y = x;
        iron.processIron (x.data(), y.data(), 48000);

        const double third = harmonicAmplitude (x, 120.0, 48000.0, 24000) / level;
        if (c.saturates)
        {
            EXPECT_GT (third, 1e-4) << c.amount;
            continue;
        }
        EXPECT_LT (third, 1e-7) << c.amount;
        EXPECT_NEAR (harmonicAmplitude (x, 40.0, 48000.0, 24000) / level, 1.0, 1e-3) << c.amount;
    }
}

TEST (IronStage, SetUpJumpsToTheAmountWithClearedStates)
{
    IronStage iron;
    iron.setUp (48000.0, 2.0);
    iron.setTarget (8.0);
    auto x = sine (60.0, 48000.0, 1000, 0.8);
    auto y = x;
    iron.processIron (x.data(), y.data(), 1000);

    iron.setUp (96000.0, 8.0);
    EXPECT_FALSE (iron.isRamping());
    EXPECT_EQ (iron.getCurrentAmount(), 8.0);

    // Cleared states: silence in gives silence out.
    std::vector<float> silence (64, 0.0f), silenceRight (64, 0.0f);
    iron.processIron (silence.data(), silenceRight.data(), 64);
    for (float v : silence)
        EXPECT_EQ (v, 0.0f);
}
