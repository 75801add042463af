// The rows of the preset browser: every listed factory preset and every readable user preset file,
// with a one-line summary of its main settings and its stereo-mode chip. Built afresh on each call.
#pragma once

#include "ui/PresetBrowser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace tessara
{
struct PresetEntry
{
    enum Kind : juce::uint8
    {
        factory = 0,
        user = 1
    };

    Kind kind = factory;
    int index = 0; // position in the factory list, or of the file in the sorted user file list
    juce::String name;
    juce::String category;
    juce::String description;
    juce::StringArray tags;
    bool hidden = false;         // a factory preset on the hidden list
    juce::NamedValueSet values;  // every preset-stored parameter, defaults filled in
};

/** The listed factory presets (hidden ones only while they are shown), then the readable user presets. */
std::vector<PresetEntry> collectPresetItems (juce::AudioProcessorValueTreeState& tree);

std::vector<vemo::PresetBrowser::Item> buildBrowserEntries (const std::vector<PresetEntry>& entries);
vemo::PresetBrowser::Item presetEntryToItem (const PresetEntry& entry);

float presetParamValue (const PresetEntry& entry, const juce::String& parameterId, float defaultValue);

/** "LOW 60 +3.0 · MID 350 -2.0 · AUTO", or "flat". */
juce::String summaryTags (const PresetEntry& entry);

/** Appends one side's band and filter tags, each ending in `suffix` (" L", " S" ...). */
void bandSummary (const PresetEntry& entry, int side, const juce::String& suffix, juce::StringArray& tags);

/** 60 -> "60", 2800 -> "2.8K", 14000 -> "14K". */
juce::String formatFrequency (float hz);

/** "ST", "L/R" or "M/S". */
juce::String stereoModeLabel (const PresetEntry& entry);
} // namespace tessara
