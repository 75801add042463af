// The processor's signal path end to end: latency alignment, ramps, bypass, mix, delta, layouts and sub-blocks.
#include "engine/BrisalProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#include <utility>

using namespace testsupport;

namespace
{
constexpr double kRate = 48000.0;
// Block size announced at prepare and used for processing, unless a test passes its own.
constexpr int kBlock = 256;
constexpr int kSettle = 9600; // 200 ms: every ramp of the chain has landed by then

// A fresh processor with only the oversampling index set; it is set before prepare so that prepare
// sizes the chain for it.
int latencyFor (int osIndex)
{
    BrisalProcessor p;
    setParameter (p, "os", (float) osIndex);
    prepare (p, kRate, kBlock);
    return p.getLatencySamples();
}

// Largest magnitude from the given index on, so the settling part can be skipped.
double peakFrom (const std::vector<float>& x, int from)
{
    double peak = 0.0;
    for (size_t i = (size_t) from; i < x.size(); ++i)
        peak = std::max (peak, (double) std::abs (x[i]));
    return peak;
}

// The input delayed by the latency with zeros before it: the exact output a transparent chain must
// give.
float aligned (const std::vector<float>& in, int i, int latency)
{
    return i >= latency ? in[(size_t) (i - latency)] : 0.0f;
}
} // namespace

TEST (BrisalProcessor, ReportsTheOversamplersIntegerLatency)
{
    // Index 0 adds no delay, index 1 a whole 49 samples, and index 2 more than that.
    EXPECT_EQ (latencyFor (0), 0);
    EXPECT_EQ (latencyFor (1), 49);
    EXPECT_GT (latencyFor (2), latencyFor (1));
}

TEST (BrisalProcessor, NeutralChainGivesAlignedInputTimesOutputGain)
{
    for (int os = 0; os < 3; ++os)
    {
        BrisalProcessor p;
        setParameter (p, "os", (float) os);
        // With IRON at 0 and no EQ change only the output gain remains, so the match is exact, not
        // approximate.
        setParameter (p, "iron", 0.0f);
        setParameter (p, "output", 6.0f);
        prepare (p, kRate, kBlock);
        const int latency = p.getLatencySamples();
        // +6 dB is 10^0.3, about 1.995, computed in float like the expected product.
        const float gain = std::pow (10.0f, 6.0f / 20.0f);

        const auto in = noise (kSettle + 4096);
        const auto out = process (p, in, kBlock);
        // Only samples after kSettle are checked, when every ramp from the prepared state has
        // landed.
        for (int i = kSettle; i < (int) in.size(); ++i)
        {
            ASSERT_EQ (out.left[(size_t) i], aligned (in.left, i, latency) * gain) << "os " << os << " at " << i;
            ASSERT_EQ (out.right[(size_t) i], aligned (in.right, i, latency) * gain) << "os " << os << " at " << i;
        }
    }
}

TEST (BrisalProcessor, BypassGivesTheAlignedInputOnceItsCrossfadeEnds)
{
    BrisalProcessor p;
    setParameter (p, "iron", 10.0f);
    setParameter (p, "lowGain", 12.0f);
    setParameter (p, "output", -6.0f);
    prepare (p, kRate, kBlock);
    const int latency = p.getLatencySamples();

    const auto in = noise (kSettle * 2);
    // The callback runs before each block, so bypass is set before block 10, at sample 2560.
    const auto out = process (p, in, kBlock, [&] (int block) {
        if (block == 10)
            setParameter (p, "bypass", 1.0f);
    });

    // The crossfade lasts 20 ms, 960 samples, and is allowed one block's margin: it must be over
    // by sample 11·256 + 960 = 3776.
    const int crossfadeEnd = 11 * kBlock + (int) (0.020 * kRate);
    for (int i = crossfadeEnd; i < (int) in.size(); ++i)
        ASSERT_EQ (out.left[(size_t) i], aligned (in.left, i, latency)) << i;
}

TEST (BrisalProcessor, BypassCrossfadeFollowsARaisedCosineWithoutSteps)
{
    BrisalProcessor p;
    setParameter (p, "iron", 0.0f);
    setParameter (p, "output", -12.0f);
    prepare (p, kRate, kBlock);

    // A constant 0.5 shows the crossfade as the level moving from 0.5 at -12 dB to 0.5.
    std::vector<float> dc ((size_t) kSettle, 0.5f);
    const Stereo in { dc, dc };
    const auto out = process (p, in, kBlock, [&] (int block) {
        if (block == 4)
            setParameter (p, "bypass", 1.0f);
    });

    // From 0.5 * -12 dB to 0.5 along the crossfade: each step stays below the raised cosine's steepest slope.
    const float span = 0.5f - 0.5f * std::pow (10.0f, -12.0f / 20.0f);
    // A raised cosine over N samples and span S has a steepest slope of S·π/(2N): with S ≈ 0.374
    // and N = 960 that is about 6.1e-4 per sample, plus 1% margin.
    const float maxStep = span * juce::MathConstants<float>::pi / (2.0f * (float) (0.020 * kRate)) * 1.01f;
    // The DC itself starts at sample 0 and arrives after the latency: look from the second block on.
    for (size_t i = 2 * kBlock; i < out.left.size(); ++i)
        ASSERT_LE (std::abs (out.left[i] - out.left[i - 1]), maxStep) << i;
    // After the crossfade the output is the plain DC again.
    EXPECT_FLOAT_EQ (out.left.back(), 0.5f);
}

TEST (BrisalProcessor, MixAtZeroGivesTheAlignedDryAndSilenceWithDelta)
{
    struct Case { bool delta; bool silent; };
    // Each case pairs the delta switch with whether silence is expected at mix 0.
    for (const auto c : { Case { false, false }, Case { true, true } })
    {
        BrisalProcessor p;
        setParameter (p, "iron", 10.0f);
        setParameter (p, "midGain", 8.0f);
        setParameter (p, "mix", 0.0f);
        setParameter (p, "delta", c.delta ? 1.0f : 0.0f);
        prepare (p, kRate, kBlock);
        const int latency = p.getLatencySamples();

        const auto in = noise (kSettle + 2048);
        const auto out = process (p, in, kBlock);
        for (int i = kSettle; i < (int) in.size(); ++i)
        {
            const float expected = c.silent ? 0.0f : aligned (in.left, i, latency);
            // A tolerance of 1e-6 instead of exact equality.
            ASSERT_NEAR (out.left[(size_t) i], expected, 1e-6f) << "delta " << c.delta << " at " << i;
        }
    }
}

TEST (BrisalProcessor, DeltaOfANearlyTransparentPathNullsAtEveryFactor)
{
    // IRON at 0.01 keeps the processed path audible but transparent, so misalignment of dry and wet would show.
    for (int os = 0; os < 3; ++os)
    {
        BrisalProcessor p;
        setParameter (p, "os", (float) os);
        setParameter (p, "iron", 0.01f);
        setParameter (p, "delta", 1.0f);
        prepare (p, kRate, kBlock);

        const auto in = sine (kSettle + 8192, 1000.0, kRate, 0.5f);
        const auto out = process (p, in, kBlock);
        // The peak relative to the 0.5 sine; the 1e-30 keeps log10 finite for an exact null. A
        // one-sample offset between dry and wet at 1 kHz would leave about 2·sin(π·1000/48000) ≈
        // 0.13, near -17 dB, far above the limit.
        const double ratioDb = 20.0 * std::log10 (peakFrom (out.left, kSettle) / 0.5 + 1e-30);
        EXPECT_LT (ratioDb, -50.0) << "os " << os;
    }
}

TEST (BrisalProcessor, SwitchingOversamplingWhilePlayingReportsLatencyAndStaysAligned)
{
    BrisalProcessor p;
    setParameter (p, "os", 0.0f);
    setParameter (p, "iron", 0.01f);
    setParameter (p, "delta", 1.0f);
    prepare (p, kRate, kBlock);
    EXPECT_EQ (p.getLatencySamples(), 0);

    const auto in = sine (kSettle * 3, 1000.0, kRate, 0.5f);
    // The factor changes to index 2 at block 20 while audio is running.
    const auto out = process (p, in, kBlock, [&] (int block) {
        if (block == 20)
            setParameter (p, "os", 2.0f);
    });

    // The reported latency follows the switch to match a processor prepared at that factor.
    EXPECT_EQ (p.getLatencySamples(), latencyFor (2));
    // Only samples after the switch plus a full settling time are checked.
    const int settledAfterSwitch = 20 * kBlock + kSettle;
    const double ratioDb = 20.0 * std::log10 (peakFrom (out.left, settledAfterSwitch) / 0.5 + 1e-30);
    EXPECT_LT (ratioDb, -50.0);
}

// At 352.8 kHz × 4 the engine designs at 1.41 MHz, where the low sections once came out tens of dB wrong.
// The whole processor must give the same 1 kHz and 30 Hz levels as at 48 kHz × 4.
TEST (BrisalProcessor, HighProcessingRatesGiveTheLevelsOfFortyEightKilohertz)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
    };
    const Case cases[] = {
        { "low shelf -15 dB at 30 Hz, IRON 0", { { "iron", 0.0f }, { "lowFreq", 30.0f }, { "lowGain", -15.0f } } },
        { "low shelf +15 dB at 30 Hz, IRON 0", { { "iron", 0.0f }, { "lowFreq", 30.0f }, { "lowGain", 15.0f } } },
        { "IRON 0.5", { { "iron", 0.5f } } },
        { "IRON 5", { { "iron", 5.0f } } },
        { "IRON 10", { { "iron", 10.0f } } },
    };

    // The level of one frequency over the last 100 ms (a whole number of its periods), in dB.
    auto levelDb = [] (double hostRate, const Case& c, double frequency) {
        BrisalProcessor p;
        for (const auto& [id, value] : c.settings)
            setParameter (p, id, value);
        setParameter (p, "os", 2.0f);
        prepare (p, hostRate, 512);

        // Half a second of sine with a 100 ms window at its end: 1000 Hz and 30 Hz give 100 and 3
        // whole periods there, so a single-frequency sum has no leakage.
        const int total = (int) std::lround (hostRate * 0.5);
        const auto out = process (p, sine (total, frequency, hostRate, 0.1f), 512);
        const int window = (int) std::lround (hostRate * 0.1);
        double re = 0.0, im = 0.0;
        for (int i = total - window; i < total; ++i)
        {
            const double phase = juce::MathConstants<double>::twoPi * frequency * i / hostRate;
            re += out.left[(size_t) i] * std::cos (phase);
            im += out.left[(size_t) i] * std::sin (phase);
        }
        // Correlating with cos and sin is a one-bin DFT; 2·|sum|/N gives the sine's amplitude,
        // compared here to the 0.1 input.
        const double amplitude = 2.0 * std::sqrt (re * re + im * im) / window;
        return 20.0 * std::log10 (amplitude / 0.1);
    };

    for (const auto& c : cases)
        for (const double frequency : { 1000.0, 30.0 })
            EXPECT_NEAR (levelDb (352800.0, c, frequency), levelDb (48000.0, c, frequency), 0.05)
                << c.name << " at " << frequency << " Hz";
}

// What the panel reads from processBlock: input and output meters of the last sub-block, width and
// correlation of the output, the analyser fed from the input (tap 1) or the output (tap 2), and
// the auto-gain correction, both as the number shown and as the gain applied.
TEST (BrisalProcessor, MetersWidthCorrelationAnalyserTapsAndAutoGainAreWired)
{
    constexpr int block = 240; // five periods of 1 kHz at 48 kHz: the RMS of a block is exact
    // The -6 dB output gain scales only the output meters.
    const float outputGain = std::pow (10.0f, -6.0f / 20.0f);

    struct Case
    {
        const char* name;
        float leftLevel, rightLevel; // sines of 1 kHz in phase; a negative level inverts
        int tap;
        float widthDb, correlation;
    };
    // Width is the side to mid level in dB: for 0.5 and 0.25, mid 0.375 and side 0.125 give
    // 20·log10(1/3) = -9.542. Mono has no side and reads -100, opposite channels have no mid and
    // read +100, and correlation is +1 in phase and -1 inverted.
    const Case cases[] = {
        { "louder left, input tap", 0.5f, 0.25f, 1, -9.542f, 1.0f },
        { "louder left, output tap", 0.5f, 0.25f, 2, -9.542f, 1.0f },
        { "mono", 0.4f, 0.4f, 2, -100.0f, 1.0f },
        { "opposite channels", 0.4f, -0.4f, 1, 100.0f, -1.0f },
    };

    for (const auto& c : cases)
    {
        BrisalProcessor p;
        setParameter (p, "iron", 0.0f);
        setParameter (p, "output", -6.0f);
        prepare (p, kRate, block);
        // Tap 1 feeds the analyser from the input and tap 2 from the output; it is stored directly
        // after prepare.
        p.analyserTap.store (c.tap);

        Stereo in = sine (block * 20, 1000.0, kRate, 1.0f);
        for (size_t i = 0; i < in.size(); ++i)
        {
            in.right[i] = in.left[i] * c.rightLevel;
            in.left[i] *= c.leftLevel;
        }
        const auto out = process (p, in, block);

        // For a sine the peak is its level and the RMS is the level over √2.
        const float levels[2] = { std::abs (c.leftLevel), std::abs (c.rightLevel) };
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (p.inputPeak[ch].load(), levels[ch], 1e-6) << c.name;
            EXPECT_NEAR (p.inputRms[ch].load(), levels[ch] / std::sqrt (2.0f), 1e-5) << c.name;
            EXPECT_NEAR (p.outputPeak[ch].load(), levels[ch] * outputGain, 1e-6) << c.name;
            EXPECT_NEAR (p.outputRms[ch].load(), levels[ch] * outputGain / std::sqrt (2.0f), 1e-5) << c.name;
        }
        EXPECT_NEAR (p.widthDb.load(), c.widthDb, 1e-3) << c.name;
        EXPECT_NEAR (p.correlation.load(), c.correlation, 1e-5) << c.name;
        // With no EQ change there is no auto-gain correction to show.
        EXPECT_EQ (p.autoGainDb.load(), 0.0f) << c.name;

        const auto& fed = c.tap == 1 ? in : out;
        // One slot more than was pushed, so pop must return exactly the samples of this run.
        std::vector<float> analysed (in.size() + 1);
        ASSERT_EQ (p.analyserFifo.pop (analysed.data(), (int) analysed.size()), (int) in.size()) << c.name;
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ (analysed[i], (fed.left[i] + fed.right[i]) * 0.5f) << c.name << " sample " << i;
    }

    // Auto gain: the correction shown is the one applied to the output.
    auto outputRms = [] (bool autoGain, float& shownDb) {
        BrisalProcessor p;
        setParameter (p, "iron", 0.0f);
        // A +9 dB low shelf raises the weighted power, so auto gain must cut.
        setParameter (p, "lowGain", 9.0f);
        setParameter (p, "autoGain", autoGain ? 1.0f : 0.0f);
        prepare (p, kRate, block);
        process (p, sine (kSettle, 1000.0, kRate, 0.3f), block);
        shownDb = p.autoGainDb.load();
        return p.outputRms[0].load();
    };
    float shownOn = 0.0f, shownOff = 1.0f;
    const float on = outputRms (true, shownOn);
    const float off = outputRms (false, shownOff);
    EXPECT_LT (shownOn, -0.5f);
    EXPECT_EQ (shownOff, 0.0f);
    // The dB ratio of the output RMS with and without auto gain matches the shown figure within
    // 0.01 dB.
    EXPECT_NEAR (20.0 * std::log10 (on / off), shownOn, 0.01);
}

TEST (BrisalProcessor, MonoInStereoOutProcessesTheLeftChannelOnBothSides)
{
    BrisalProcessor p;
    setParameter (p, "iron", 6.0f);
    // One input channel and two output channels.
    prepare (p, kRate, kBlock, 1, 2);

    auto in = noise (kSettle);
    const auto out = process (p, in, kBlock);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (out.left[i], out.right[i]) << i;
    EXPECT_GT (peakFrom (out.left, 0), 0.1);
}

TEST (BrisalProcessor, MonoOutProcessesTheLeftChannel)
{
    BrisalProcessor p;
    setParameter (p, "iron", 0.0f);
    // One channel in and out.
    prepare (p, kRate, kBlock, 1, 1);
    const int latency = p.getLatencySamples();

    const auto in = noise (kSettle + 1024);
    const auto out = process (p, in, kBlock);
    for (int i = kSettle; i < (int) in.size(); ++i)
        ASSERT_EQ (out.left[(size_t) i], aligned (in.left, i, latency)) << i;
}

TEST (BrisalProcessor, BlockLargerThanAnnouncedIsProcessedInSubBlocks)
{
    BrisalProcessor p;
    setParameter (p, "iron", 0.0f);
    // Prepared for 64 samples but fed 1000 at a time, so the processor must split each block; the
    // output must still be exactly aligned.
    prepare (p, kRate, 64);
    const int latency = p.getLatencySamples();

    const auto in = noise (kSettle + 3000);
    const auto out = process (p, in, 1000);
    for (int i = kSettle; i < (int) in.size(); ++i)
        ASSERT_EQ (out.left[(size_t) i], aligned (in.left, i, latency)) << i;
}

TEST (BrisalProcessor, HostBypassPassesTheInputDelayedByTheCurrentLatency)
{
    BrisalProcessor p;
    setParameter (p, "os", 2.0f);
    prepare (p, kRate, kBlock);
    const int latency = p.getLatencySamples();
    // A nonzero latency is needed for the delay to be visible.
    ASSERT_GT (latency, 0);

    const auto in = noise (4096);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (int start = 0; start < (int) in.size(); start += kBlock)
    {
        buffer.copyFrom (0, 0, in.left.data() + start, kBlock);
        buffer.copyFrom (1, 0, in.right.data() + start, kBlock);
        p.processBlockBypassed (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + kBlock);
    }
    for (int i = 0; i < (int) in.size(); ++i)
        ASSERT_EQ (out[(size_t) i], aligned (in.left, i, latency)) << i;
    // The bypassed path leaves the input meters untouched.
    EXPECT_EQ (p.inputPeak[0].load(), 0.0f);
}

TEST (BrisalProcessor, BufferWithoutChannelsIsHarmless)
{
    BrisalProcessor p;
    prepare (p, kRate, kBlock);
    // No channels, then no samples: passing means neither call crashed.
    juce::AudioBuffer<float> empty (0, kBlock);
    juce::MidiBuffer midi;
    p.processBlock (empty, midi);
    p.processBlockBypassed (empty, midi);
    juce::AudioBuffer<float> noSamples (2, 0);
    p.processBlock (noSamples, midi);
    SUCCEED();
}

TEST (BrisalProcessor, AudioThreadDoesNotAllocate)
{
    // Skipped where allocations cannot be counted.
    if (! brisal::testing::canCountAllocations())
        GTEST_SKIP() << "the allocator cannot be observed in this build";

    BrisalProcessor p;
    setParameter (p, "lowGain", 6.0f);
    prepare (p, kRate, kBlock);

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    // The MIDI buffer is given room before any counting starts.
    midi.ensureSize (256);
    const char* moving[] = { "lowGain", "midFreq", "iron", "output", "mix", "stMode", "os", "bypass", "delta",
                             "autoGain", "hpf", "lpf2", "eqIn" };

    long allocations = 0;
    for (int block = 0; block < 400; ++block)
    {
        // Each block moves one parameter, cycling through the list, so that filter redesigns,
        // oversampling switches and crossfades all happen inside counted calls.
        const auto* id = moving[block % (int) std::size (moving)];
        auto* param = p.apvts.getParameter (id);
        // Steps the normalised value by 0.37 and wraps it into 0 to 1.
        param->setValueNotifyingHost (std::fmod (param->getValue() + 0.37f, 1.0f));
        for (int i = 0; i < kBlock; ++i)
            buffer.setSample (i % 2, i, 0.25f * std::sin (0.05f * (float) i));

        // Only allocations made during processBlock are counted.
        brisal::testing::AllocationCounter counter;
        p.processBlock (buffer, midi);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0);
}

TEST (BrisalProcessor, UnusableSampleRateStillGivesFiniteAudio)
{
    // A host that announces no usable rate must not get NaN back: that would poison everything after us.
    struct Case
    {
        const char* name;
        double rate;
    };
    // Rates a host could announce that cannot be used for design.
    const Case cases[] = { { "zero", 0.0 },
                           { "negative", -44100.0 },
                           { "NaN", std::numeric_limits<double>::quiet_NaN() },
                           { "infinite", std::numeric_limits<double>::infinity() } };

    for (const auto& c : cases)
    {
        BrisalProcessor p;
        setParameter (p, "lowGain", 6.0f);
        setParameter (p, "midGain", -6.0f);
        setParameter (p, "iron", 5.0f);
        prepare (p, c.rate, kBlock);
        p.soloRequest.store (1); // band listen designs its own filter from the rate

        const auto in = noise (kBlock * 16);
        // Each oversampling factor is switched into the same processor and run over the same
        // noise.
        for (int os = 0; os <= 2; ++os)
        {
            setParameter (p, "os", (float) os);
            const auto out = process (p, in, kBlock);
            bool finite = true;
            for (size_t i = 0; i < out.size(); ++i)
                finite = finite && std::isfinite (out.left[i]) && std::isfinite (out.right[i]);
            EXPECT_TRUE (finite) << c.name << ", oversampling " << os;
        }
    }
}
