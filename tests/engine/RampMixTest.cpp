// The mix while ramps move against a plain per-sample walk: every ramp advanced by getNextValue, the
// formula applied sample by sample. The two must agree to the bit, ramps and audio alike.
#include "engine/RampMix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

using namespace brisal;

namespace
{
struct RampSet
{
    // Initial values match a processor at rest: fully engaged, full mix, no delta, no bypass, no
    // listen, fade open.
    LinearRamp engage { 1.0f }, mix { 1.0f }, delta { 0.0f }, bypass { 0.0f }, listen { 0.0f }, fade { 1.0f };
    GainRamp autoGain { 1.0f }, output { 1.0f };

    RampSet()
    {
        // At 48 kHz, 10 ms is 480 samples, 5 ms is 240 and 3 ms is 144.
        for (auto* ramp : { &engage, &mix, &delta, &bypass, &listen, &fade })
            ramp->reset (48000.0, 0.01);
        autoGain.reset (48000.0, 0.005);
        output.reset (48000.0, 0.003);
    }
};

struct Case
{
    const char* name;
    float engage, autoGain, mix, delta, output, bypass, listen, fade; // targets; the ramps start at rest
    bool listening;
    int blockSize;
};

// The formula as the processor states it, one sample at a time. The fade counts only in a block that
// starts with it moving: the silence after a fade-out is the processor's own.
void mixSampleBySample (RampSet& r, bool listening, std::vector<float>& left, std::vector<float>& right,
                        const std::vector<float>& dryLeft, const std::vector<float>& dryRight,
                        const std::vector<float>& listenLeft, const std::vector<float>& listenRight, size_t start,
                        size_t end)
{
    // Read once before the loop: when the fade ends mid-block, the rest of that block keeps the
    // fade ramp's target.
    const bool fading = r.fade.isSmoothing();
    for (size_t i = start; i < end; ++i)
    {
        const float e = r.engage.getNextValue(), g = r.autoGain.getNextValue(), m = r.mix.getNextValue();
        const float t = r.delta.getNextValue(), v = r.output.getNextValue();
        // The bypass ramp is shaped by raisedCosine before use: a = 0 keeps the processed y, and a
        // = 1 gives the dry d.
        const float a = raisedCosine (r.bypass.getNextValue());
        // The listen ramp advances only while listening, matching the null listen pointer given to
        // mixWithRamps.
        const float h = listening ? r.listen.getNextValue() : 0.0f;
        const float f = fading ? r.fade.getNextValue() : 1.0f;
        for (auto [io, d, l] : { std::tuple { &left[i], dryLeft[i], listenLeft[i] }, std::tuple { &right[i], dryRight[i], listenRight[i] } })
        {
            // Engage blends wet with dry, auto gain scales, mix blends back toward dry, delta
            // subtracts the dry, and output scales the result. With every factor at 1 this leaves
            // io − d, the pure difference.
            float y = ((((*io - d) * e + d) * g - d) * m + d - d * t) * v;
            if (listening)
                y = y + (l - y) * h;
            *io = ((d - y) * a + y) * f;
        }
    }
}

// A fixed seed makes each buffer reproducible; values lie in [-0.5, 0.5).
std::vector<float> noise (size_t n, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> x (n);
    for (auto& s : x)
        s = random.nextFloat() - 0.5f;
    return x;
}
} // namespace

TEST (RampMix, MatchesTheSampleBySampleFormulaToTheBit)
{
    // Ramps of 480, 240 and 144 samples over 1200 samples: each ends inside a block, and blocks of
    // odd sizes end inside the mix's own chunks.
    const Case cases[] = {
        { "auto gain alone", 1.0f, 1.6f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, false, 512 },
        { "auto gain, mix and output", 1.0f, 0.5f, 0.3f, 0.0f, 0.25f, 0.0f, 0.0f, 1.0f, false, 100 },
        { "engage and delta", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, false, 37 },
        { "every ramp, band listen on", 0.2f, 2.0f, 0.6f, 1.0f, 0.5f, 1.0f, 1.0f, 0.0f, true, 512 },
        { "band listen fading in alone", 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, true, 1 },
        { "bypass crossfade and fade", 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, false, 333 },
    };
    constexpr size_t total = 1200;

    for (const auto& c : cases)
    {
        // Two identical sets, so the tested mix and the reference walk advance their ramps
        // separately from the same start.
        RampSet actual, expected;
        for (auto* set : { &actual, &expected })
        {
            set->engage.setTargetValue (c.engage);
            set->autoGain.setTargetValue (c.autoGain);
            set->mix.setTargetValue (c.mix);
            set->delta.setTargetValue (c.delta);
            set->output.setTargetValue (c.output);
            set->bypass.setTargetValue (c.bypass);
            set->listen.setTargetValue (c.listen);
            set->fade.setTargetValue (c.fade);
        }

        const auto dryLeft = noise (total, 1), dryRight = noise (total, 2);
        const auto listenLeft = noise (total, 3), listenRight = noise (total, 4);
        auto left = noise (total, 5), right = noise (total, 6);
        auto expectedLeft = left, expectedRight = right;

        for (size_t start = 0; start < total; start += (size_t) c.blockSize)
        {
            const int n = (int) std::min ((size_t) c.blockSize, total - start);
            // The ramps are rebuilt for every block, with a null listen ramp when not listening.
            // State carries over only through the ramps themselves.
            const MixRamps ramps { actual.engage, actual.autoGain, actual.mix, actual.delta, actual.output, actual.bypass,
                                   c.listening ? &actual.listen : nullptr, actual.fade };
            // Only this block's slice is passed, n samples from start on every pointer.
            mixWithRamps (ramps, { left.data() + start, right.data() + start, dryLeft.data() + start, dryRight.data() + start,
                                   listenLeft.data() + start, listenRight.data() + start }, n);
            mixSampleBySample (expected, c.listening, expectedLeft, expectedRight, dryLeft, dryRight, listenLeft,
                               listenRight, start, start + (size_t) n);
        }

        for (size_t i = 0; i < total; ++i)
        {
            // Exact equality: any reordering of the floating-point steps would change a bit and
            // fail here.
            ASSERT_EQ (left[i], expectedLeft[i]) << c.name << ", left sample " << i;
            ASSERT_EQ (right[i], expectedRight[i]) << c.name << ", right sample " << i;
        }
        // 1200 samples outlast the longest 480-sample ramp, so each has landed exactly on its
        // target and stopped.
        EXPECT_EQ (actual.autoGain.getCurrentValue(), c.autoGain) << c.name;
        EXPECT_EQ (actual.output.getCurrentValue(), c.output) << c.name;
        EXPECT_EQ (actual.bypass.getCurrentValue(), c.bypass) << c.name;
        EXPECT_FALSE (actual.engage.isSmoothing() || actual.autoGain.isSmoothing() || actual.mix.isSmoothing()
                      || actual.fade.isSmoothing()) << c.name;
    }
}

TEST (RampMix, FilledValuesAreTheRampsOwnValues)
{
    // Multiplicative and linear ramps retargeted three times, each ending inside a fill, fills running past the end.
    GainRamp gain (0.3f), gainCopy (0.3f);
    LinearRamp linear (-1.0f), linearCopy (-1.0f);
    for (auto* ramp : { &gain, &gainCopy })
        ramp->reset (1000);
    for (auto* ramp : { &linear, &linearCopy })
        ramp->reset (777);

    const float gainTargets[] = { 3.7f, 0.01f, 1.0f };
    const float linearTargets[] = { 2.5f, -0.125f, 0.0f };
    // Sized to hold the largest single fill.
    std::vector<float> values (2100);
    for (int round = 0; round < 3; ++round)
    {
        gain.setTargetValue (gainTargets[round]);
        gainCopy.setTargetValue (gainTargets[round]);
        linear.setTargetValue (linearTargets[round]);
        linearCopy.setTargetValue (linearTargets[round]);
        for (int count : { 1, 333, 500, 1266 })
        {
            fillNextValues (gain, values.data(), count);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ (values[(size_t) i], gainCopy.getNextValue()) << "gain, round " << round << ", value " << i;
            fillNextValues (linear, values.data(), count);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ (values[(size_t) i], linearCopy.getNextValue()) << "linear, round " << round << ", value " << i;
        }
        // Each round fills 2100 values, past either ramp's length, so both must rest on their
        // targets before the next retarget.
        EXPECT_EQ (gain.getCurrentValue(), gainTargets[round]);
        EXPECT_EQ (linear.getCurrentValue(), linearTargets[round]);
    }
}
