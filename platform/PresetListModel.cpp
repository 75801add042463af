/*
 * Builds the rows of the preset browser, factory presets first and then user preset files, each
 * with its parameter values filled to a complete set. collectPresetItems gathers the PresetEntry
 * records, and buildBrowserEntries turns each record into a browser item through
 * presetEntryToItem. Each item carries a summary line from summaryTags and a stereo-mode chip from
 * stereoModeLabel. The summary reads the filled values, so a parameter missing from a file shows
 * its default, and bandSummary looks up the second channel's IDs through secondChannelParamId.
 */
#include "platform/PresetListModel.h"

#include "engine/ParameterLayout.h"
#include "platform/FactoryPresets.h"
#include "platform/PresetLibrary.h"
#include "platform/PresetLists.h"
#include "platform/PresetValues.h"

#include <cmath>

namespace tessara
{
namespace
{
// Gains smaller than this in magnitude count as zero, so a band at 0.02 gets no tag. The same
// threshold decides when iron counts as moved away from neutral.
constexpr float kMinShownGain = 0.05f;
constexpr float kNeutralIron = 5.0f;

int stereoMode (const PresetEntry& entry)
{
    // The stored value is a double, so it is rounded to the nearest whole mode; a missing stMode
    // gives 0, which is stereo.
    return (int) brisal::nearestEven ((double) presetParamValue (entry, "stMode", 0.0f));
}

juce::String oneDecimal (float value)
{
    return juce::String ((double) value, 1);
}

juce::String sideId (const char* sideA, int side)
{
    if (side == 0)
        return sideA;
    // When the parameter has no second-channel twin, both sides read the same ID.
    const auto* twin = brisal::secondChannelParamId (sideA);
    return twin != nullptr ? juce::String (twin) : juce::String (sideA);
}
} // namespace

std::vector<PresetEntry> collectPresetItems (juce::AudioProcessorValueTreeState& tree)
{
    auto& processor = tree.processor;
    const auto hiddenNames = loadHiddenPresets();
    const auto showHidden = getShowHiddenPresets();

    std::vector<PresetEntry> entries;
    const auto& factory = factoryPresets();

    for (size_t i = 0; i < factory.size(); ++i)
    {
        const auto& preset = factory[i];
        const auto hidden = hiddenNames.contains (preset.name);

        if (hidden && ! showHidden)
            continue;

        PresetEntry entry;
        entry.kind = PresetEntry::factory;
        entry.index = (int) i;
        entry.name = preset.name;
        entry.category = preset.category;
        entry.description = preset.description;
        entry.tags = preset.tags;
        entry.hidden = hidden;
        entry.values = fillPresetDefaults (processor, factoryPresetValues (preset));
        entries.push_back (std::move (entry));
    }

    const auto files = listUserPresetFiles();

    for (int i = 0; i < files.size(); ++i)
    {
        const auto preset = readPresetFile (files.getReference (i));

        if (! preset.has_value())
            continue;

        PresetEntry entry;
        entry.kind = PresetEntry::user;
        // i is the file's position in the sorted listing and is kept even when an earlier file
        // failed to read, so user indices can have gaps.
        entry.index = i;
        // The row shows the file name, not the name stored inside the file, so a file renamed by
        // hand shows its new name.
        entry.name = files.getReference (i).getFileNameWithoutExtension();
        entry.category = preset->meta.category;
        entry.description = preset->meta.description;
        entry.tags = preset->meta.tags;
        entry.values = fillPresetDefaults (processor, preset->values);
        entries.push_back (std::move (entry));
    }

    return entries;
}

vemo::PresetBrowser::Item presetEntryToItem (const PresetEntry& entry)
{
    vemo::PresetBrowser::Item item;
    item.source = entry.kind == PresetEntry::user ? vemo::PresetBrowser::Item::user : vemo::PresetBrowser::Item::factory;
    item.index = entry.index;
    item.name = entry.name;
    item.category = entry.category;
    item.description = entry.description;
    item.tags = entry.tags;
    item.hidden = entry.hidden;
    item.summary = summaryTags (entry);
    item.chip = stereoModeLabel (entry);
    return item;
}

std::vector<vemo::PresetBrowser::Item> buildBrowserEntries (const std::vector<PresetEntry>& entries)
{
    std::vector<vemo::PresetBrowser::Item> items;
    items.reserve (entries.size());
    for (const auto& entry : entries)
        items.push_back (presetEntryToItem (entry));
    return items;
}

float presetParamValue (const PresetEntry& entry, const juce::String& parameterId, float defaultValue)
{
    // A value that is present is cast through double to float, and the default is used only when
    // the ID is absent.
    if (const auto* value = entry.values.getVarPointer (juce::Identifier (parameterId)))
        return (float) (double) *value;
    return defaultValue;
}

juce::String formatFrequency (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz));

    const auto k = (double) hz / 1000.0;
    const auto nearest = std::round (k);

    // Values within 0.05 kHz of a whole number show without a decimal: 1020 gives k = 1.02,
    // nearest 1, difference 0.02, so "1K". 2800 gives a difference of 0.2, so "2.8K".
    if (std::abs (k - nearest) < 0.05)
        return juce::String ((juce::int64) nearest) + "K";

    return juce::String (k, 1) + "K";
}

juce::String stereoModeLabel (const PresetEntry& entry)
{
    const auto mode = stereoMode (entry);
    if (mode == 1)
        return "L/R";
    if (mode >= 2)
        return "M/S";
    return "ST";
}

void bandSummary (const PresetEntry& entry, int side, const juce::String& suffix, juce::StringArray& tags)
{
    struct Band
    {
        const char* word;
        const char* freqId;
        const char* gainId;
        float defaultFreq;
    };
    static constexpr Band bands[] = {
        { "LOW", "lowFreq", "lowGain", 60.0f },
        { "MID", "midFreq", "midGain", 1000.0f },
        { "HIGH", "highFreq", "highGain", 10000.0f },
    };

    for (const auto& band : bands)
    {
        const auto gain = presetParamValue (entry, sideId (band.gainId, side), 0.0f);

        if (std::abs (gain) < kMinShownGain)
            continue;

        const auto freq = presetParamValue (entry, sideId (band.freqId, side), band.defaultFreq);
        // A positive gain gets an explicit "+", while a negative one brings its own "-" from
        // oneDecimal, for example "MID 1K L -2.0".
        tags.add (juce::String (band.word) + " " + formatFrequency (freq) + suffix + " " + (gain > 0.0f ? "+" : "")
                  + oneDecimal (gain));
    }

    // A filter index of 0 means the filter is off. Higher indices are clamped (to 5 for HPF and 4
    // for LPF) before the table lookup, so a larger stored value shows the highest table entry.
    const auto hpf = (int) brisal::nearestEven ((double) presetParamValue (entry, sideId ("hpf", side), 0.0f));
    if (hpf >= 1)
        tags.add ("HPF " + juce::String (juce::roundToInt (brisal::hpfFrequencies[(size_t) juce::jmin (hpf, 5)])) + suffix);

    const auto lpf = (int) brisal::nearestEven ((double) presetParamValue (entry, sideId ("lpf", side), 0.0f));
    if (lpf >= 1)
        tags.add ("LPF " + formatFrequency (brisal::lpfFrequencies[(size_t) juce::jmin (lpf, 4)]) + suffix);
}

juce::String summaryTags (const PresetEntry& entry)
{
    juce::StringArray tags;
    const auto mode = stereoMode (entry);

    if (mode <= 0)
    {
        bandSummary (entry, 0, {}, tags);
    }
    else
    {
        const juce::String sideA = mode == 1 ? " L" : " M";
        const juce::String sideB = mode == 1 ? " R" : " S";
        // aMarked and bMarked are built by the same calls as a and b with only the suffix added,
        // so aMarked[i] is a[i] with its side mark. That is what lets a match on the unmarked text
        // pick the marked tag.
        juce::StringArray a, b, aMarked, bMarked;
        bandSummary (entry, 0, {}, a);
        bandSummary (entry, 1, {}, b);
        bandSummary (entry, 0, sideA, aMarked);
        bandSummary (entry, 1, sideB, bMarked);

        // A setting both sides share is shown once, without a side mark.
        for (int i = 0; i < a.size(); ++i)
            tags.add (b.contains (a[i]) ? a[i] : aMarked[i]);
        for (int j = 0; j < b.size(); ++j)
            if (! a.contains (b[j]))
                tags.add (bMarked[j]);
    }

    // Iron shows only when it differs from the neutral 5.0 by at least 0.05, so a preset at 5.0
    // adds no IRON tag.
    if (const auto iron = presetParamValue (entry, "iron", kNeutralIron); std::abs (iron - kNeutralIron) >= kMinShownGain)
        tags.add ("IRON " + oneDecimal (iron));

    if (entry.values.contains ("autoGain") && presetParamValue (entry, "autoGain", 0.0f) >= 0.5f)
        tags.add ("AUTO");

    // An entry with no band, filter, iron or auto-gain tag reads "flat"; otherwise the tags are
    // joined with the separator between them.
    return tags.isEmpty() ? juce::String ("flat") : tags.joinIntoString (juce::String::fromUTF8 (" \xc2\xb7 "));
}
} // namespace tessara
