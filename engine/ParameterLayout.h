// The plug-in's 30 host parameters and the constant tables that the engine, platform and panel share.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace brisal
{
inline constexpr int numParameters = 30;

/** Parameter IDs in host order; the index is the parameter's slot in the processor's raw-value table. */
inline constexpr std::array<const char*, numParameters> paramIds {
    "lowFreq",  "lowGain",  "midFreq",  "midGain",  "midQ",  "highFreq",  "highGain",  "hpf",  "lpf",
    "lowFreq2", "lowGain2", "midFreq2", "midGain2", "midQ2", "highFreq2", "highGain2", "hpf2", "lpf2",
    "eqIn", "step", "range", "stMode", "stereoEdit", "iron", "output", "autoGain", "delta", "mix", "os", "bypass"
};

struct BandParamPair
{
    const char* sideA;
    const char* sideB;
};

/** Each side-A band ID and its side-B twin. */
inline constexpr std::array<BandParamPair, 9> bandParamPairs { {
    { "lowFreq", "lowFreq2" }, { "lowGain", "lowGain2" }, { "midFreq", "midFreq2" },
    { "midGain", "midGain2" }, { "midQ", "midQ2" },       { "highFreq", "highFreq2" },
    { "highGain", "highGain2" }, { "hpf", "hpf2" },       { "lpf", "lpf2" },
} };

/** Filter corner frequencies by choice index; index 0 is "Off" and never used as a frequency. */
inline constexpr std::array<float, 6> hpfFrequencies { 0.0f, 20.0f, 30.0f, 45.0f, 70.0f, 100.0f };
inline constexpr std::array<float, 5> lpfFrequencies { 0.0f, 30000.0f, 20000.0f, 14000.0f, 10000.0f };

/** Console steps of the stepped ("Orig") controls. */
inline constexpr std::array<float, 6> lowFreqSteps { 30.0f, 40.0f, 60.0f, 100.0f, 150.0f, 220.0f };
inline constexpr std::array<float, 11> midFreqSteps { 175.0f, 250.0f, 350.0f, 500.0f, 700.0f, 1000.0f,
                                                       1400.0f, 2000.0f, 2800.0f, 4000.0f, 5600.0f };
inline constexpr std::array<float, 6> highFreqSteps { 5000.0f, 7000.0f, 10000.0f, 14000.0f, 20000.0f, 28000.0f };
inline constexpr std::array<float, 3> qSteps { 0.5f, 1.0f, 2.0f };

/** The slot of an ID in paramIds, evaluated at compile time where the ID is a literal; -1 when unknown. */
constexpr int slotOf (std::string_view id) noexcept
{
    for (int i = 0; i < numParameters; ++i)
        if (id == paramIds[(size_t) i])
            return i;
    return -1;
}

/** The side-B twin of a side-A band ID (exact, case-sensitive), or nullptr for any other ID. */
const char* secondChannelParamId (const juce::String& id) noexcept;

/** The slot of an ID in paramIds, or -1. */
int paramIndex (const juce::String& id) noexcept;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** Logarithmic mapping: min * (max / min)^v, clamped to [min, max], no snapping. */
juce::NormalisableRange<float> logRange (float min, float max);

/** Text-to-value: the leading number of the text, 0 when there is none (NaN is treated as no number). */
std::function<float (const juce::String&)> number();

/** Adapts a one-argument value-to-text function to JUCE's (value, maximumLength) form. */
std::function<juce::String (float, int)> text (std::function<juce::String (float)> fn);

/** `scaled` holds value * 10^decimals; zero never carries a sign. */
juce::String fixedText (std::int64_t scaled, int decimals, bool plusSign);

juce::String frequencyToText (float value);
float frequencyFromText (const juce::String& text);

/** Nearest integer, ties to even, computed in double. */
std::int64_t nearestEven (double x) noexcept;

juce::AudioParameterFloatAttributes signedOne (const juce::String& label);
} // namespace brisal
