// The compiled-in factory presets: Init and 23 presets in eight categories, in the order
// the host's program list, preset stepping and the browser all use.
#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace tessara
{
/** One side's band settings as a preset author writes them (Hz, dB, Q, choice indices). */
struct FactoryChannelBands
{
    float lowFreq = 60.0f, lowGain = 0.0f;
    float midFreq = 1000.0f, midGain = 0.0f, midQ = 1.0f;
    float highFreq = 10000.0f, highGain = 0.0f;
    int hpf = 0, lpf = 0;
};

/** The compact record a factory preset is authored in; expandFactoryPreset turns it into values. */
struct FactoryPresetSettings
{
    FactoryChannelBands sideA;
    FactoryChannelBands sideB;
    bool sideBDiffers = false;
    int stMode = 0;
    float iron = 5.0f;
    float output = 0.0f;
    bool autoGain = false;
    float mix = 100.0f;
};

using FactoryPresetValueList = std::vector<std::pair<juce::String, float>>;

struct FactoryPreset
{
    juce::String category;
    juce::String name;
    FactoryPresetValueList values; // real parameter values; empty for Init
    juce::String description;
    juce::StringArray tags;
};

/** The 26 (parameter ID, real value) pairs of an authored preset, in their fixed order. */
FactoryPresetValueList expandFactoryPreset (const FactoryPresetSettings& settings);

/** The ordered list: Init first, then every category in category order. Built once, never changes. */
const std::vector<FactoryPreset>& factoryPresets();

/** The eight category names in their display order. */
const juce::StringArray& presetCategories();

/** Index of the entry with exactly this name (case-sensitive), or -1. */
int indexOfFactoryPreset (const juce::String& name);

/** The entry's values as parameter ID -> real value; empty for Init (every parameter then takes its default). */
juce::NamedValueSet factoryPresetValues (const FactoryPreset& preset);

/** The distinct tags of all entries, sorted ignoring case. */
juce::StringArray allFactoryTags();
} // namespace tessara
