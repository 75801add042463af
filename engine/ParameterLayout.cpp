/*
 * Builds the plug-in's host parameters and the text each one shows and parses. addBandParameters
 * adds the nine band controls once for side A and once for side B, taking the side-B IDs from
 * secondChannelParamId. createParameterLayout then adds the twelve global controls, in the order
 * of paramIds. Values become text by rounding the scaled value with nearestEven and formatting
 * that integer with fixedText, so no floating-point formatting decides the digits. Text becomes a
 * value through its leading number, with NaN read as 0.
 */
#include "engine/ParameterLayout.h"

#include <cmath>

namespace brisal
{
namespace
{
    constexpr int parameterVersionHint = 2;

    // JUCE 7 parses "nan" as a number; a NaN value would reach the audio path unchecked.
    float finiteOrZero (double v) noexcept
    {
        return std::isnan (v) ? 0.0f : static_cast<float> (v);
    }

    float leadingNumber (const juce::String& s)
    {
        // getDoubleValue reads the number at the start of the text; text that starts with no
        // number gives 0.
        return finiteOrZero (s.getDoubleValue());
    }

    std::unique_ptr<juce::AudioParameterBool> boolParam (const char* id, const juce::String& name, bool defaultValue)
    {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, parameterVersionHint }, name, defaultValue);
    }

    std::unique_ptr<juce::AudioParameterChoice> choiceParam (const char* id, const juce::String& name,
                                                             const juce::StringArray& choices, int defaultIndex)
    {
        return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, parameterVersionHint }, name,
                                                             choices, defaultIndex);
    }

    std::unique_ptr<juce::AudioParameterFloat> floatParam (const char* id, const juce::String& name,
                                                           juce::NormalisableRange<float> range, float defaultValue,
                                                           juce::AudioParameterFloatAttributes attributes)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, parameterVersionHint }, name,
                                                            range, defaultValue, std::move (attributes));
    }

    std::unique_ptr<juce::AudioParameterFloat> freqParam (const char* id, const juce::String& name,
                                                          float min, float max, float defaultValue)
    {
        // Frequencies move logarithmically between min and max and show as Hz or kHz, as
        // frequencyToText decides.
        return floatParam (id, name, logRange (min, max), defaultValue,
                           juce::AudioParameterFloatAttributes()
                               .withLabel ("Hz")
                               .withStringFromValueFunction (text (frequencyToText))
                               .withValueFromStringFunction (frequencyFromText));
    }

    std::unique_ptr<juce::AudioParameterFloat> qParam (const char* id, const juce::String& name)
    {
        return floatParam (id, name, logRange (0.35f, 4.0f), 1.0f,
                           juce::AudioParameterFloatAttributes()
                               .withStringFromValueFunction (text ([] (float v) {
                                   // Q shows two decimals: 1.234 scales to 123.4, rounds to 123
                                   // and reads 1.23.
                                   return fixedText (nearestEven (100.0 * (double) v), 2, false);
                               }))
                               .withValueFromStringFunction (number()));
    }

    juce::NormalisableRange<float> linear (float min, float max)
    {
        // An interval of 0 keeps the value continuous, and a skew of 1 keeps the mapping linear.
        return { min, max, 0.0f, 1.0f };
    }

    const char* sideId (const char* id, bool sideB)
    {
        if (! sideB)
            return id;
        // Every ID passed here is a side-A ID of bandParamPairs, so the lookup finds its twin
        // rather than nullptr.
        return secondChannelParamId (id);
    }

    void addBandParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, bool sideB)
    {
        const juce::String suffix = sideB ? " B" : "";
        // One attribute set serves all three gains: one decimal, a plus sign and a dB label.
        const auto gain = signedOne ("dB");

        layout.add (freqParam (sideId ("lowFreq", sideB), "Low Freq" + suffix, 30.0f, 220.0f, 60.0f));
        layout.add (floatParam (sideId ("lowGain", sideB), "Low Gain" + suffix, linear (-15.0f, 15.0f), 0.0f, gain));
        layout.add (freqParam (sideId ("midFreq", sideB), "Mid Freq" + suffix, 175.0f, 5600.0f, 1000.0f));
        layout.add (floatParam (sideId ("midGain", sideB), "Mid Gain" + suffix, linear (-10.0f, 10.0f), 0.0f, gain));
        layout.add (qParam (sideId ("midQ", sideB), "Mid Q" + suffix));
        layout.add (freqParam (sideId ("highFreq", sideB), "High Freq" + suffix, 5000.0f, 28000.0f, 10000.0f));
        layout.add (floatParam (sideId ("highGain", sideB), "High Gain" + suffix, linear (-15.0f, 15.0f), 0.0f, gain));
        layout.add (choiceParam (sideId ("hpf", sideB), "HPF" + suffix,
                                 { "Off", "20 Hz", "30 Hz", "45 Hz", "70 Hz", "100 Hz" }, 0));
        layout.add (choiceParam (sideId ("lpf", sideB), "LPF" + suffix,
                                 { "Off", "30 kHz", "20 kHz", "14 kHz", "10 kHz" }, 0));
    }
} // namespace

const char* secondChannelParamId (const juce::String& id) noexcept
{
    // Searches the nine pairs linearly with an exact comparison, so a side-B ID also gives
    // nullptr.
    for (const auto& pair : bandParamPairs)
        if (id == pair.sideA)
            return pair.sideB;
    return nullptr;
}

int paramIndex (const juce::String& id) noexcept
{
    // Searches all 30 slots linearly; the constexpr slotOf does the same for literals.
    for (int i = 0; i < numParameters; ++i)
        if (id == paramIds[(size_t) i])
            return i;
    return -1;
}

std::int64_t nearestEven (double x) noexcept
{
    if (! std::isfinite (x))
        return 0;
    // nearbyint follows the current rounding mode, which by default rounds to nearest with ties to
    // even: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::int64_t> (std::nearbyint (x));
}

juce::String fixedText (std::int64_t scaled, int decimals, bool plusSign)
{
    // Takes the magnitude in unsigned arithmetic as −(scaled + 1) + 1, so the most negative int64
    // is never negated directly; −5 gives 4 + 1 = 5.
    const auto m = scaled < 0 ? static_cast<std::uint64_t> (-(scaled + 1)) + 1u : static_cast<std::uint64_t> (scaled);
    juce::String digits;

    if (decimals == 0)
    {
        digits = juce::String (m);
    }
    else
    {
        // p = 10^decimals splits the integer part from the fraction, and the fraction is padded
        // with leading zeros. Scaled −123 with 2 decimals gives 1 and 23, so "−1.23"; scaled 5
        // gives "0.05".
        std::uint64_t p = 1;
        for (int i = 0; i < decimals; ++i)
            p *= 10;
        digits = juce::String (m / p) + "." + juce::String (m % p).paddedLeft ('0', decimals);
    }

    if (scaled < 0)
        return "-" + digits;
    if (plusSign && scaled != 0)
        return "+" + digits;
    return digits;
}

juce::String frequencyToText (float value)
{
    // Below 999.5 Hz the reading is whole hertz, so 440.4 gives "440 Hz".
    const auto c = nearestEven ((double) value);
    if (c <= 999)
        return juce::String (c) + " Hz";

    const double k = (double) value / 1000.0;
    // Below 10 kHz the reading has two decimals and above it one. 999.6 rounds to 1000 and reads
    // "1.00 kHz". 9999 gives e = 1000, so it falls through to 10 × 9.999 = 99.99, which rounds to
    // 100 and reads "10.0 kHz".
    const auto e = nearestEven (100.0 * k);
    if (e <= 999)
        return fixedText (e, 2, false) + " kHz";
    return fixedText (nearestEven (10.0 * k), 1, false) + " kHz";
}

float frequencyFromText (const juce::String& t)
{
    // A k anywhere in the text scales the number by 1000, so "2.5 kHz" and "2.5k" both give 2500;
    // without a k the number is taken as hertz.
    const auto lower = t.trim().toLowerCase();
    auto value = leadingNumber (lower);
    if (lower.containsChar ('k'))
        value *= 1000.0f;
    return value;
}

juce::NormalisableRange<float> logRange (float min, float max)
{
    // For 30 to 220 Hz, v = 0.5 maps to 30 × √(220/30), about 81.2 Hz. The third function clamps
    // values from the host or from text into [min, max].
    return { min, max,
             [] (float start, float end, float v) { return start * std::pow (end / start, v); },
             [] (float start, float end, float x) { return std::log (x / start) / std::log (end / start); },
             [] (float start, float end, float x) {
                 if (! (x >= start)) // NaN falls here too
                     return start;
                 return std::min (x, end);
             } };
}

std::function<float (const juce::String&)> number()
{
    return [] (const juce::String& s) { return leadingNumber (s); };
}

std::function<juce::String (float, int)> text (std::function<juce::String (float)> fn)
{
    // The maximum length JUCE passes is ignored, so the text is never shortened.
    return [fn = std::move (fn)] (float v, int) { return fn (v); };
}

juce::AudioParameterFloatAttributes signedOne (const juce::String& label)
{
    return juce::AudioParameterFloatAttributes()
        .withLabel (label)
        .withStringFromValueFunction (text ([label] (float v) {
            // One decimal with a sign: 3.04 reads "+3.0 dB", while −0.04 rounds to 0 and reads
            // "0.0 dB".
            return fixedText (nearestEven (10.0 * (double) v), 1, true) + " " + label;
        }))
        .withValueFromStringFunction (number());
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Side A comes before side B, matching paramIds: slots 0 to 8 first, then 9 to 17.
    addBandParameters (layout, false);
    addBandParameters (layout, true);

    layout.add (boolParam ("eqIn", "EQ In", true));
    layout.add (choiceParam ("step", "Step", { "Orig", "Fine" }, 1));
    layout.add (choiceParam ("range", "Range", { "15 dB", "5 dB" }, 0));
    layout.add (choiceParam ("stMode", "Stereo", { "ST", "L/R", "M/S" }, 0));
    layout.add (choiceParam ("stereoEdit", "Edit", { "A", "=", "B" }, 0));
    layout.add (floatParam ("iron", "Iron", linear (0.0f, 10.0f), 5.0f,
                            juce::AudioParameterFloatAttributes()
                                .withStringFromValueFunction (text ([] (float v) {
                                    return fixedText (nearestEven (10.0 * (double) v), 1, false);
                                }))
                                .withValueFromStringFunction (number())));
    layout.add (floatParam ("output", "Level", linear (-12.0f, 12.0f), 0.0f, signedOne ("dB")));
    layout.add (boolParam ("autoGain", "Auto Gain", false));
    layout.add (boolParam ("delta", "Delta", false));
    layout.add (floatParam ("mix", "Mix", linear (0.0f, 100.0f), 100.0f,
                            juce::AudioParameterFloatAttributes()
                                .withLabel ("%")
                                .withStringFromValueFunction (text ([] (float v) {
                                    return fixedText (nearestEven ((double) v), 0, false) + " %";
                                }))
                                .withValueFromStringFunction (number())));
    // Default index 1 is 2x oversampling.
    layout.add (choiceParam ("os", "Oversampling", { "1x", "2x", "4x" }, 1));
    layout.add (boolParam ("bypass", "Bypass", false));
    return layout;
}
} // namespace brisal
