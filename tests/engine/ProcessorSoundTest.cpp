// The sound through the whole processor: null tests, click-free changes and an allocation-free block.
#include "tests/support/AllocationCounter.h"

#include "engine/BrisalProcessor.h"
#include "engine/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
// Every test below runs at 48 kHz with host blocks of at most 512 samples.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

using Settings = std::vector<std::pair<const char*, float>>;

// Both channels are always built with the same length, so size() reads only the left one.
struct Signal
{
    std::vector<float> left, right;
    size_t size() const { return left.size(); }
};

// Each channel is a sum of (frequency, amplitude) sines. The right channel is offset by 0.7 rad,
// so even equal parts give two different channels.
Signal tones (int numSamples, std::vector<std::pair<double, double>> leftParts, std::vector<std::pair<double, double>> rightParts)
{
    Signal s { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };
    for (int i = 0; i < numSamples; ++i)
    {
        double l = 0.0, r = 0.0;
        for (auto [f, a] : leftParts)
            l += a * std::sin (2.0 * pi * f * i / rate);
        for (auto [f, a] : rightParts)
            r += a * std::sin (2.0 * pi * f * i / rate + 0.7);
        s.left[(size_t) i] = (float) l;
        s.right[(size_t) i] = (float) r;
    }
    return s;
}

Signal sine (int numSamples, double frequency, double amplitude)
{
    return tones (numSamples, { { frequency, amplitude } }, { { frequency, amplitude } });
}

struct Rig
{
    BrisalProcessor processor;
    juce::MidiBuffer midi;

    // Parameters are set before prepareToPlay, so preparation already sees them, for example the
    // oversampling choice and its latency.
    explicit Rig (const Settings& settings)
    {
        set (settings);
        processor.prepareToPlay (rate, blockSize);
    }

    void set (const Settings& settings)
    {
        for (const auto& [id, value] : settings)
        {
            auto* p = processor.apvts.getParameter (id);
            // setValueNotifyingHost takes a normalised value, hence the conversion from the plain
            // value.
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }
    }

    // Processes [from, to) of the signal in host blocks, in place.
    void run (Signal& s, size_t from, size_t to)
    {
        for (size_t start = from; start < to; start += blockSize)
        {
            // The last block may be short: 9000 samples run as 17 blocks of 512 and one of 296.
            const int n = (int) std::min ((size_t) blockSize, to - start);
            float* channels[] = { s.left.data() + start, s.right.data() + start };
            // The buffer refers to the signal's own channel memory, so processBlock writes its
            // result straight into s.
            juce::AudioBuffer<float> buffer (channels, 2, n);
            processor.processBlock (buffer, midi);
        }
    }

    void run (Signal& s) { run (s, 0, s.size()); }
};

// Only iron is zeroed; every other parameter keeps its default, which the next test expects to
// pass the signal unchanged.
const Settings neutral = { { "iron", 0.0f } };

double largestStep (const std::vector<float>& x, size_t from = 1)
{
    double largest = 0.0;
    // The start is raised to at least 1 because each step reads the previous sample.
    for (size_t i = std::max<size_t> (from, 1); i < x.size(); ++i)
        largest = std::max (largest, (double) std::abs (x[i] - x[i - 1]));
    return largest;
}

double peak (const std::vector<float>& x, size_t from = 0)
{
    double p = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}
} // namespace

TEST (ProcessorSound, NeutralChainGivesTheLatencyAlignedInputExactly)
{
    // os 0 must report zero latency and the oversampled choices must not. After that latency, each
    // output sample must equal the delayed input bit for bit.
    for (const float os : { 0.0f, 1.0f, 2.0f })
    {
        Settings settings = neutral;
        settings.push_back ({ "os", os });
        Rig rig (settings);
        const int latency = rig.processor.getLatencySamples();
        EXPECT_EQ (latency == 0, os == 0.0f);

        const auto input = tones (9000, { { 97.0, 0.4 }, { 3100.0, 0.2 } }, { { 440.0, 0.5 } });
        auto s = input;
        rig.run (s);
        for (size_t i = (size_t) latency; i < s.size(); ++i)
        {
            ASSERT_EQ (s.left[i], input.left[i - (size_t) latency]) << "os " << os << " sample " << i;
            ASSERT_EQ (s.right[i], input.right[i - (size_t) latency]) << "os " << os << " sample " << i;
        }
    }
}

TEST (ProcessorSound, DeltaOfANeutralChainIsSilent)
{
    Settings settings = neutral;
    // Delta of a chain that changes nothing must be exact zeros on both channels.
    settings.push_back ({ "delta", 1.0f });
    Rig rig (settings);
    auto s = tones (6000, { { 97.0, 0.4 } }, { { 5000.0, 0.5 } });
    rig.run (s);
    EXPECT_EQ (peak (s.left), 0.0);
    EXPECT_EQ (peak (s.right), 0.0);
}

TEST (ProcessorSound, ListeningToSideBMidInMidSideGivesPlusMinusTheBandPassedSide)
{
    Rig rig ({ { "iron", 0.0f }, { "stMode", 2.0f }, { "midFreq2", 2000.0f }, { "midQ2", 2.0f }, { "os", 0.0f } });
    // Per the test's name, request 4 listens to the second side's mid band. In M/S the side
    // (L−R)/2 is band-passed and sent as +y left and −y right.
    rig.processor.soloRequest.store (4);
    const auto input = tones (9600, { { 2000.0, 0.5 }, { 200.0, 0.3 } }, { { 2000.0, 0.2 }, { 200.0, 0.3 } });
    auto s = input;
    rig.run (s);

    const auto bandPass = brisal::designBandPass (rate, 2000.0, 2.0);
    brisal::BiquadState state;
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double y = brisal::processBiquad (bandPass, state, ((double) input.left[i] - input.right[i]) / 2.0);
        // 1024 samples is two host blocks.
        if (i < 1024) // the 10 ms fade-in
            continue;
        ASSERT_NEAR (s.left[i], y, 1e-6) << i;
        ASSERT_NEAR (s.right[i], -y, 1e-6) << i;
    }
}

TEST (ProcessorSound, ListeningInOrigFollowsTheSteppedFrequency)
{
    // A raw 2300 Hz plays at the 2000 Hz console step: a 2000 Hz tone passes the listen band-pass whole.
    Rig rig ({ { "iron", 0.0f }, { "step", 0.0f }, { "midFreq", 2300.0f }, { "os", 0.0f } });
    rig.processor.soloRequest.store (1);
    auto s = sine (9600, 2000.0, 0.5);
    rig.run (s);
    // From sample 4800 (100 ms) the filter has settled, so the 0.5 tone must come through within
    // 1%.
    EXPECT_NEAR (peak (s.left, 4800), 0.5, 0.005);
}

// Audible changes glide. The yardstick is the largest sample-to-sample step that a steady signal of the
// case's content can make at the level it reaches: a switch under a running filter or a gain jump
// shows up as a step far beyond it.
TEST (ProcessorSound, ChangesWhileAudioRunsNeverClick)
{
    struct Case
    {
        const char* name;
        Settings before, after;
        // A value of -1 means no listen, as in the "solo ends" case going from 1 to -1.
        int soloBefore, soloAfter;
        std::function<Signal (int)> signal;
        std::function<double (const Signal& input, const Signal& output)> yardstick;
    };

    auto sineStepAtOutputPeak = [] (double frequency)
    {
        return [frequency] (const Signal&, const Signal& out)
        {
            // A sine of amplitude A moves at most 2A·sin(πf/rate) per sample. At 1000 Hz that is
            // 2·sin(π/48) ≈ 0.131 per unit of amplitude, scaled here by the output's own peak.
            return 2.0 * std::sin (pi * frequency / rate) * std::max (peak (out.left), peak (out.right));
        };
    };
    // For mixed 60 Hz and 10 kHz content the input's own largest step is used, since no single
    // frequency gives the bound.
    auto inputsOwnStep = [] (const Signal& in, const Signal&) { return std::max (largestStep (in.left), largestStep (in.right)); };

    const std::vector<Case> cases = {
        { "mid gain steps by 15 dB",
          { { "midGain", -5.0f }, { "midFreq", 1000.0f } }, { { "midGain", 10.0f } }, -1, -1,
          [] (int n) { return sine (n, 1000.0, 0.2); }, sineStepAtOutputPeak (1000.0) },
        { "low gain steps by 15 dB",
          { { "lowGain", 0.0f }, { "lowFreq", 100.0f } }, { { "lowGain", 15.0f } }, -1, -1,
          [] (int n) { return sine (n, 100.0, 0.1); }, sineStepAtOutputPeak (100.0) },
        // Both sides alike: the offset stays put, so the hold after the switch runs with no ramp moving.
        { "stereo mode switch with auto gain and a large offset",
          { { "lowGain", 15.0f }, { "highGain", 15.0f }, { "midGain", 10.0f }, { "midQ", 0.35f },
            { "lowGain2", 15.0f }, { "highGain2", 15.0f }, { "midGain2", 10.0f }, { "midQ2", 0.35f }, { "autoGain", 1.0f } },
          { { "stMode", 1.0f } }, -1, -1,
          [] (int n) { return tones (n, { { 1000.0, 0.3 } }, { { 1000.0, 0.1 } }); }, sineStepAtOutputPeak (1000.0) },
        { "stereo mode switch to M/S with auto gain",
          { { "lowGain", 15.0f }, { "highGain", 15.0f }, { "autoGain", 1.0f } }, { { "stMode", 2.0f } }, -1, -1,
          [] (int n) { return tones (n, { { 1000.0, 0.3 } }, { { 1000.0, 0.1 } }); }, sineStepAtOutputPeak (1000.0) },
        { "solo moves from the low band to the high band",
          { { "lowFreq", 60.0f }, { "highFreq", 10000.0f } }, {}, 0, 2,
          [] (int n) { return tones (n, { { 60.0, 0.5 }, { 10000.0, 0.05 } }, { { 60.0, 0.5 }, { 10000.0, 0.05 } }); },
          inputsOwnStep },
        { "solo ends",
          { { "midFreq", 1000.0f } }, {}, 1, -1,
          [] (int n) { return sine (n, 1000.0, 0.3); }, sineStepAtOutputPeak (1000.0) },
    };

    for (const auto& c : cases)
    {
        Rig rig (c.before);
        rig.processor.soloRequest.store (c.soloBefore);
        const auto input = c.signal (48000);
        auto s = input;

        // Half a second runs before the change at sample 24000. The check below starts at 12000,
        // skipping the start-up settling.
        rig.run (s, 0, 24000);
        rig.set (c.after);
        rig.processor.soloRequest.store (c.soloAfter);
        rig.run (s, 24000, s.size());

        const double allowed = 1.05 * c.yardstick (input, s);
        EXPECT_LE (largestStep (s.left, 12000), allowed) << c.name;
        EXPECT_LE (largestStep (s.right, 12000), allowed) << c.name;
    }
}

// An oversampling change moves the dry path's alignment and restarts the oversampler: it must fade the
// output out, switch in silence and fade back in, never step, and report the new latency.
TEST (ProcessorSound, SwitchingOversamplingMidSineNeverClicks)
{
    struct Case
    {
        float from, to;
    };

    // An empty Settings keeps iron at its default, labelled "with IRON"; neutral zeroes it.
    for (const Settings& base : { neutral, Settings {} })
    {
        for (const Case c : { Case { 0.0f, 2.0f }, Case { 2.0f, 0.0f }, Case { 1.0f, 2.0f } })
        {
            Settings before = base;
            before.push_back ({ "os", c.from });
            Rig rig (before);
            const auto input = sine (48000, 100.0, 0.5);
            auto s = input;

            rig.run (s, 0, 24000);
            rig.set ({ { "os", c.to } });
            rig.run (s, 24000, s.size());

            const auto label = "os " + std::to_string ((int) c.from) + " -> " + std::to_string ((int) c.to)
                               + (base.empty() ? " with IRON" : " neutral");
            // The yardstick: the largest step the sine itself makes at the level the output reaches.
            const double allowed = 1.05 * 2.0 * std::sin (pi * 100.0 / rate) * std::max (peak (s.left), peak (s.right));
            EXPECT_LE (largestStep (s.left, 12000), allowed) << label;
            EXPECT_LE (largestStep (s.right, 12000), allowed) << label;

            // A fresh rig prepared directly with the target choice gives the latency the switched
            // rig must now report.
            Rig reference ({ { "os", c.to } });
            EXPECT_EQ (rig.processor.getLatencySamples(), reference.processor.getLatencySamples()) << label;
            // The input peak is 0.5, so more than 0.45 after sample 40000 shows the fade-in has
            // finished.
            EXPECT_GT (peak (s.left, 40000), 0.45) << label; // and it plays again
        }
    }
}

TEST (ProcessorSound, AllocationCounterSeesAllocations)
{
    if (! brisal::testing::canCountAllocations())
        GTEST_SKIP() << "allocator not observable in this build";

    brisal::testing::AllocationCounter counter;
    // The vector object and its 100-float storage are separate allocations, so a working counter
    // reaches at least 2.
    auto* block = new std::vector<float> (100);
    delete block;
    EXPECT_GE (counter.count(), 2);
}

TEST (ProcessorSound, ProcessBlockNeverAllocates)
{
    if (! brisal::testing::canCountAllocations())
        GTEST_SKIP() << "allocator not observable in this build";

    // A bare processor: no host listeners, so a latency change notifies nobody.
    Rig rig ({ { "lowGain", 6.0f }, { "midGain", -4.0f }, { "highGain", 3.0f }, { "hpf", 2.0f }, { "lpf", 2.0f },
               { "autoGain", 1.0f }, { "mix", 80.0f } });
    // A non-zero tap keeps the analyser path inside the measured blocks.
    rig.processor.analyserTap.store (2);
    auto s = tones (blockSize * 40, { { 100.0, 0.3 }, { 3000.0, 0.2 } }, { { 700.0, 0.3 } });

    // Each change is followed by four measured blocks, covering gain, stereo mode, iron,
    // oversampling, delta and bypass switches. Seven changes use 28 of the 40 blocks.
    const Settings changes[] = {
        { { "midGain", 8.0f } }, { { "stMode", 1.0f } }, { { "lowGain2", -9.0f }, { "iron", 10.0f } },
        { { "os", 2.0f } },      { { "delta", 1.0f } },  { { "bypass", 1.0f } },
        { { "os", 0.0f }, { "bypass", 0.0f }, { "stMode", 2.0f } },
    };

    long allocations = 0;
    size_t start = 0;
    for (const auto& change : changes)
    {
        rig.set (change);
        // Block indices 0, 4, 8 and so on give listen requests -1, 3, 0, 4, 1, 5, 2 across the
        // seven changes.
        rig.processor.soloRequest.store ((int) (start / blockSize) % 7 - 1);
        {
            // The counter covers only processing; rig.set runs outside it, so parameter
            // notification is not counted.
            brisal::testing::AllocationCounter counter;
            rig.run (s, start, start + (size_t) blockSize * 4);
            allocations += counter.count();
        }
        start += (size_t) blockSize * 4;
    }
    EXPECT_EQ (allocations, 0);
}
