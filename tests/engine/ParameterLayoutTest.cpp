// The host-visible parameter set: order, names, value texts and typed-text parsing.
#include "engine/BrisalProcessor.h"
#include "engine/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct Fixture : ::testing::Test
{
    BrisalProcessor processor;

    // Dereferences without a check, so every id passed to the helpers below must be a registered
    // parameter id.
    juce::RangedAudioParameter& param (const char* id) { return *processor.apvts.getParameter (id); }

    // Goes plain value to normalised to text, which is the path a host takes when it shows a
    // value; 64 is the maximum text length.
    juce::String textOf (const char* id, float value)
    {
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (value), 64);
    }

    // The reverse of textOf: text to normalised through getValueForText, then back to the plain
    // range, as when a user types a value into the host.
    float valueOfText (const char* id, const juce::String& text)
    {
        auto& p = param (id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }
};
} // namespace

TEST_F (Fixture, HostSeesThirtyParametersInTableOrderWithNames)
{
    const char* names[] = { "Low Freq", "Low Gain", "Mid Freq", "Mid Gain", "Mid Q", "High Freq", "High Gain",
                            "HPF", "LPF", "Low Freq B", "Low Gain B", "Mid Freq B", "Mid Gain B", "Mid Q B",
                            "High Freq B", "High Gain B", "HPF B", "LPF B", "EQ In", "Step", "Range", "Stereo",
                            "Edit", "Iron", "Level", "Auto Gain", "Delta", "Mix", "Oversampling", "Bypass" };
    // The processor's list is the host's view, so its order must follow brisal::paramIds.
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 30);
    for (int i = 0; i < 30; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String (brisal::paramIds[(size_t) i])) << i;
        EXPECT_EQ (p->getName (64), juce::String (names[i])) << i;
    }
    // The bypass parameter must be the last entry and also the one the processor reports to the
    // host as its bypass.
    EXPECT_EQ (processor.getBypassParameter(), params[29]);
}

TEST_F (Fixture, DefaultsMatchTheConsoleStartingPoint)
{
    struct Case { const char* id; float value; };
    // Reads the raw atomic values straight from the tree, so the test does not depend on any text
    // or normalised conversion.
    const Case cases[] = { { "lowFreq", 60.0f }, { "midFreq", 1000.0f }, { "midQ", 1.0f }, { "highFreq", 10000.0f },
                           { "lowGain2", 0.0f }, { "eqIn", 1.0f }, { "step", 1.0f }, { "range", 0.0f },
                           { "iron", 5.0f }, { "output", 0.0f }, { "mix", 100.0f }, { "os", 1.0f },
                           { "bypass", 0.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (c.id)->load(), c.value) << c.id;
}

TEST_F (Fixture, ValueTexts)
{
    struct Case { const char* id; float value; const char* text; };
    // Choice parameters such as hpf, lpf, stMode and os show the text of their entry at that
    // index. Gains carry an explicit plus sign, and small negatives round to "0.0 dB" rather than
    // "-0.0 dB".
    const Case cases[] = {
        { "lowFreq", 60.0f, "60 Hz" },         { "midFreq", 1234.0f, "1.23 kHz" },
        { "highFreq", 10000.0f, "10.0 kHz" },  { "highFreq", 12549.0f, "12.5 kHz" },
        { "lowGain", 3.0f, "+3.0 dB" },        { "lowGain", -1.25f, "-1.2 dB" },
        { "lowGain", 0.0f, "0.0 dB" },         { "lowGain", -0.04f, "0.0 dB" },
        { "output", 12.0f, "+12.0 dB" },       { "midQ", 4.0f, "4.00" },
        { "midQ", 0.35f, "0.35" },             { "iron", 10.0f, "10.0" },
        { "iron", 5.0f, "5.0" },               { "mix", 100.0f, "100 %" },
        { "hpf", 3.0f, "45 Hz" },              { "lpf", 4.0f, "10 kHz" },
        { "stMode", 2.0f, "M/S" },             { "os", 0.0f, "1x" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textOf (c.id, c.value), juce::String (c.text)) << c.id << " " << c.value;
}

TEST (ParameterTables, FrequencyTextSwitchesToKilohertzAtTheRoundingEdge)
{
    // Exact values: the host's normalised round trip would blur the edge.
    EXPECT_EQ (brisal::frequencyToText (999.4f), "999 Hz");
    // 999.5 Hz would round to "1000 Hz", so the switch to kHz happens at the rounding edge rather
    // than at 1000 itself.
    EXPECT_EQ (brisal::frequencyToText (999.5f), "1.00 kHz");
    // 9994 Hz stays at two decimals, and from 10 kHz one decimal is shown, as 28000 gives "28.0
    // kHz".
    EXPECT_EQ (brisal::frequencyToText (9994.0f), "9.99 kHz");
    EXPECT_EQ (brisal::frequencyToText (28000.0f), "28.0 kHz");
}

TEST_F (Fixture, TypedTextToValue)
{
    struct Case { const char* id; const char* text; float value; };
    // Out-of-range text clamps to the range edge: 99 dB on lowGain gives 15, and 0.1 on midQ gives
    // 0.35. Unparsable text, NaN and infinities give finite values, which the isnan check guards.
    const Case cases[] = {
        { "midFreq", "1.5k", 1500.0f },    { "midFreq", "1.5 KHZ", 1500.0f }, { "midFreq", "2 kHz", 2000.0f },
        { "midFreq", "2000", 2000.0f },    { "midFreq", "abc", 175.0f },      { "lowGain", " -3.5 dB", -3.5f },
        { "lowGain", "99", 15.0f },        { "lowGain", "+3.0 dB", 3.0f },   { "midQ", "1.00", 1.0f },        { "midQ", "0.1", 0.35f },          { "mix", "50 %", 50.0f },
        { "midFreq", "nan", 175.0f },      { "lowGain", "nan", 0.0f },        { "output", "-inf", -12.0f },
        { "iron", "inf", 10.0f },          { "lpf", "20 kHz", 2.0f },
    };
    for (const auto& c : cases)
    {
        const float v = valueOfText (c.id, c.text);
        EXPECT_FALSE (std::isnan (v)) << c.id << " " << c.text;
        EXPECT_NEAR (v, c.value, 1e-3f) << c.id << " '" << c.text << "'";
    }
}

TEST_F (Fixture, LogFrequencyMapsMidTravelToGeometricMiddle)
{
    auto& p = param ("lowFreq");
    // A log map from 30 to 220 Hz puts normalised 0.5 at the geometric mean, sqrt(30 · 220) ≈
    // 81.24 Hz, which the next line checks in reverse.
    EXPECT_NEAR (p.convertFrom0to1 (0.5f), 30.0f * std::sqrt (220.0f / 30.0f), 0.01f);
    EXPECT_NEAR (p.convertTo0to1 (81.24f), 0.5f, 1e-4f);
}

TEST (ParameterTables, SecondChannelTwinIsExactAndCaseSensitive)
{
    // The twin is the id with "2" appended. An id that is already a twin, that has no twin, or
    // that is spelled in another case gives nullptr.
    EXPECT_STREQ (brisal::secondChannelParamId ("midQ"), "midQ2");
    EXPECT_STREQ (brisal::secondChannelParamId ("lpf"), "lpf2");
    EXPECT_EQ (brisal::secondChannelParamId ("midQ2"), nullptr);
    EXPECT_EQ (brisal::secondChannelParamId ("eqIn"), nullptr);
    EXPECT_EQ (brisal::secondChannelParamId ("MIDQ"), nullptr);
}

TEST (ParameterTables, FixedTextNeverSignsZero)
{
    // Takes an integer mantissa and a count of decimals: (-5, 2) is -0.05. With the sign flag set,
    // zero still shows no plus sign.
    EXPECT_EQ (brisal::fixedText (0, 1, true), "0.0");
    EXPECT_EQ (brisal::fixedText (-5, 2, false), "-0.05");
    EXPECT_EQ (brisal::fixedText (123, 0, true), "+123");
    // The smallest int64 prints in full, so its magnitude is formed without overflowing on
    // negation.
    EXPECT_EQ (brisal::fixedText (std::numeric_limits<std::int64_t>::min(), 0, false), "-9223372036854775808");
}

TEST_F (Fixture, EveryShownTextReadsBackAsTheSameText)
{
    // What a host shows must be typeable back: the text of the value read from a text is that text.
    for (auto* base : processor.getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (base);
        ASSERT_NE (p, nullptr);
        for (int step = 0; step <= 20; ++step)
        {
            // 21 evenly spaced normalised points per parameter, 0, 0.05 and so on up to 1.
            const auto text = p->getText ((float) step / 20.0f, 64);
            EXPECT_EQ (p->getText (p->getValueForText (text), 64), text) << p->getParameterID() << " " << step;
        }
    }
}
