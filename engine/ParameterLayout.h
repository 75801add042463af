// The plug-in's 30 host parameters and the constant tables that the engine, platform and panel share.
#pragma once

#include "engine/StepTables.h"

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
