/*
 * Tests the level meters and the analyser FIFO. The meter tests check peak, RMS, width and
 * correlation on hand-worked pairs, that measureAll's one pass equals measurePeakRms plus
 * measureCorrelation, and that each detail summing loop matches plain double sums. The FIFO tests
 * push stereo blocks and pop single values, covering capacity, dropping when full, and order
 * across the buffer's wrap.
 */
#include "engine/AnalyserFifo.h"
#include "engine/Meters.h"
#include "engine/StereoBiquads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace brisal;

TEST (Meters, PeakAndRmsPerChannel)
{
    // Left alternates ±0.5, so its RMS is 0.5; right has one -0.9 among four samples, so its peak
    // is the magnitude 0.9 and its RMS is sqrt(0.81 / 4) = 0.45.
    const float left[] = { 0.5f, -0.5f, 0.5f, -0.5f };
    const float right[] = { 0.0f, -0.9f, 0.0f, 0.0f };
    float peak[2] = { -1.0f, -1.0f }, rms[2] = { -1.0f, -1.0f };
    measurePeakRms (left, right, 4, peak, rms);
    EXPECT_EQ (peak[0], 0.5f);
    EXPECT_EQ (peak[1], 0.9f);
    EXPECT_FLOAT_EQ (rms[0], 0.5f);
    EXPECT_FLOAT_EQ (rms[1], 0.45f);

    // A zero length must still write zeros: peak[0] held 0.5 from the first call, so a call that
    // wrote nothing would fail here.
    measurePeakRms (left, right, 0, peak, rms);
    EXPECT_EQ (peak[0], 0.0f);
    EXPECT_EQ (rms[1], 0.0f);
}

TEST (Meters, WidthAndCorrelationOfTypicalPairs)
{
    std::vector<float> l (256), r (256), silent (256, 0.0f), negated (256);
    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = r[i] = std::sin (0.1f * (float) i);
        negated[i] = -l[i];
    }

    struct Case
    {
        const std::vector<float>* right;
        float widthDb, correlation;
    };
    // Identical channels give width -100 dB and correlation 1, a negated channel gives +100 dB and
    // -1, and a silent right channel gives 0 dB and correlation 1.
    for (const Case c : { Case { &r, -100.0f, 1.0f }, Case { &negated, 100.0f, -1.0f }, Case { &silent, 0.0f, 1.0f } })
    {
        const auto m = measureCorrelation (l.data(), c.right->data(), 256);
        EXPECT_NEAR (m.widthDb, c.widthDb, 1e-4);
        EXPECT_NEAR (m.correlation, c.correlation, 1e-6);
    }
}

// The one-pass reading equals the separate ones, on lengths with and without a remainder of four
// and with a NaN sample, which never becomes the peak.
TEST (Meters, OnePassReadingEqualsTheSeparateOnes)
{
    std::vector<float> l (203), r (203);
    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = 0.7f * std::sin (0.05f * (float) i);
        r[i] = 0.4f * std::cos (0.31f * (float) i);
    }
    // The left peak 0.95 falls inside every length from 200 up, while the right peak 0.85 at the
    // last index is seen only at n = 203.
    l[17] = -0.95f;
    r[202] = 0.85f;
    // The NaN at index 5 is inside n = 200 and 203 only; there the peak must skip it, while RMS
    // and correlation may come out NaN on both paths, hence the isnan alternatives below.
    r[5] = std::nanf ("");

    // 0 is empty, 3 is below one group of four, 4 is exactly one, 200 is a multiple of four and
    // 203 leaves a remainder of three.
    for (const int n : { 0, 3, 4, 200, 203 })
    {
        float peak[2], rms[2], peakAlone[2], rmsAlone[2];
        const auto both = measureAll (l.data(), r.data(), n, peak, rms);
        measurePeakRms (l.data(), r.data(), n, peakAlone, rmsAlone);
        const auto alone = measureCorrelation (l.data(), r.data(), n);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (peak[ch], peakAlone[ch]) << n;
            EXPECT_TRUE (rms[ch] == rmsAlone[ch] || (std::isnan (rms[ch]) && std::isnan (rmsAlone[ch]))) << n;
        }
        EXPECT_TRUE (both.correlation == alone.correlation || (std::isnan (both.correlation) && std::isnan (alone.correlation)));
        if (n == 203)
        {
            EXPECT_EQ (peak[0], 0.95f);
            EXPECT_EQ (peak[1], 0.85f);
        }
        if (n == 4)
        {
            EXPECT_FLOAT_EQ (peak[0], std::max ({ std::abs (l[0]), std::abs (l[1]), std::abs (l[2]), std::abs (l[3]) }));
        }
    }
}

// Every summing loop this processor can run against plain double sums, on lengths with and without
// a remainder of eight.
TEST (Meters, SummingLoopsMatchPlainSums)
{
    using Loop = ChannelSums (*) (const float*, const float*, int, bool);
    // The fused loop joins only when it is compiled in and detail::hasFusedMultiplyAdd is true at
    // run time.
    std::vector<Loop> loops { &detail::sumChannelsPlain };
   #if BRISAL_HAS_FUSED_CASCADE
    if (detail::hasFusedMultiplyAdd)
        loops.push_back (&detail::sumChannelsFused);
   #endif

    std::vector<float> l (301), r (301);
    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = 0.6f * std::sin (0.013f * (float) (i * i));
        r[i] = -0.3f * std::cos (0.7f * (float) i);
    }
    l[299] = -0.97f;
    r[3] = 0.91f;

    // Lengths 1, 7, 8 and 9 sit below, at and past one group of eight; 300 and 301 leave
    // remainders of four and five.
    for (const auto loop : loops)
        for (const int n : { 1, 7, 8, 9, 64, 300, 301 })
            for (const bool withCross : { false, true })
            {
                float peak[2] = {};
                double l2 = 0.0, r2 = 0.0, cross = 0.0;
                for (int i = 0; i < n; ++i)
                {
                    peak[0] = std::max (peak[0], std::abs (l[(size_t) i]));
                    peak[1] = std::max (peak[1], std::abs (r[(size_t) i]));
                    l2 += (double) l[(size_t) i] * l[(size_t) i];
                    r2 += (double) r[(size_t) i] * r[(size_t) i];
                    cross += (double) l[(size_t) i] * r[(size_t) i];
                }

                const auto sums = loop (l.data(), r.data(), n, withCross);
                // Peaks are compared exactly, while the squared sums allow a relative 1e-12
                // because the loop may add in another order.
                EXPECT_EQ (sums.peak[0], peak[0]) << n;
                EXPECT_EQ (sums.peak[1], peak[1]) << n;
                EXPECT_NEAR (sums.left2, l2, 1.0e-12 * l2) << n;
                EXPECT_NEAR (sums.right2, r2, 1.0e-12 * r2) << n;
                if (withCross)
                {
                    // The cross sum can be near zero, so its tolerance scales with the channel
                    // energies instead.
                    EXPECT_NEAR (sums.cross, cross, 1.0e-12 * (l2 + r2)) << n;
                }
            }
}

// Forty pushes offer 40000 samples but only 32768 fit, after which a push returns 0; popping 100
// frees room for exactly 100 more. The popped value 0.5 is the mean of the channels, (0.25 + 0.75)
// / 2.
TEST (AnalyserFifo, FillsUpThenDropsUntilTheReaderCatchesUp)
{
    auto fifo = std::make_unique<AnalyserFifo>();
    std::vector<float> l (1000, 0.25f), r (1000, 0.75f);

    int written = 0;
    for (int i = 0; i < 40; ++i)
        written += fifo->push (l.data(), r.data(), 1000);
    EXPECT_EQ (written, 32768);
    EXPECT_EQ (fifo->push (l.data(), r.data(), 1000), 0);

    std::vector<float> out (100);
    EXPECT_EQ (fifo->pop (out.data(), 100), 100);
    EXPECT_EQ (out[0], 0.5f);
    EXPECT_EQ (fifo->push (l.data(), r.data(), 1000), 100);
    EXPECT_EQ (fifo->available(), 32768u);
}

// The same ramp goes into both channels, so their mean is the ramp itself; each round moves 30000
// samples, so rounds two and three cross the 32768-sample end and must still come out in order.
TEST (AnalyserFifo, SamplesComeOutInOrderAcrossTheWrap)
{
    auto fifo = std::make_unique<AnalyserFifo>();
    std::vector<float> ramp (30000), out (30000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i;

    for (int round = 0; round < 3; ++round)
    {
        ASSERT_EQ (fifo->push (ramp.data(), ramp.data(), 30000), 30000);
        ASSERT_EQ (fifo->pop (out.data(), 30000), 30000);
        EXPECT_EQ (out, ramp);
    }
}
