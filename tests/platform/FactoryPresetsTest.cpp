// The factory list against the preset sheet: every value, name, text and tag, and the lookups.
#include "platform/FactoryPresets.h"

#include <gtest/gtest.h>

#include <map>

using namespace tessara;

namespace
{
// One row of the preset sheet, in the sheet's own notation: "low f / g", "mid f / g / q",
// "high f / g", HPF and LPF indices, stereo mode, IRON, auto gain.
struct SheetRow
{
    // Position of the preset in factoryPresets(); it starts at 1 because entry 0 is Init, and the
    // tests index the list with it directly.
    int index;
    const char* category;
    const char* name;
    // Each cell holds numbers separated by "/", which numbersIn splits: low and high cells need
    // two numbers (frequency, gain) and mid cells need three (frequency, gain, Q), because addSide
    // reads exactly those positions.
    const char* low;
    const char* mid;
    const char* high;
    int hpf, lpf;
    // "ST" maps to stMode 0, "L/R" to 1 and anything else to 2 in expectedValues; the sheet itself
    // only uses "ST" and "M/S".
    const char* stereo;
    // Expected "iron" value, copied unchanged into the value map.
    float iron;
    bool autoGain;
};

// Twenty-three rows with indices 1 to 23 in list order; rows with a second side differing from the
// first are listed again in sideBSheet.
const SheetRow sheet[] = {
    { 1, "Mastering", "Master - Open Top", "60 / 0", "1000 / 0 / 1", "14000 / 1.5", 0, 0, "ST", 5, false },
    { 2, "Mastering", "Master - Side Air", "60 / 0", "1000 / 0 / 1", "14000 / 0", 0, 0, "M/S", 5, false },
    { 3, "Mastering", "Master - Low Weight", "40 / 1", "1000 / 0 / 1", "10000 / 0", 1, 0, "ST", 5, false },
    { 4, "Mastering", "Master - Gentle Smile", "60 / 1", "1000 / 0 / 1", "10000 / 1", 0, 0, "ST", 5, false },
    { 5, "Mastering", "Master - Mid Focus", "60 / 0", "2800 / 1 / 0.5", "10000 / 0", 0, 0, "M/S", 5, false },
    { 6, "Mastering", "Master - Vinyl Ready", "100 / 0", "1000 / 0 / 1", "10000 / 0", 0, 2, "M/S", 5, false },
    { 7, "Mix Bus", "Bus - Glue Shine", "60 / 0", "1000 / 0 / 1", "10000 / 2", 0, 0, "ST", 6, false },
    { 8, "Mix Bus", "Bus - Wide Pads", "60 / 0", "1000 / 0 / 1", "7000 / 0", 0, 0, "M/S", 5, true },
    { 9, "Mix Bus", "Bus - Tidy Low Mids", "60 / 0", "250 / -2 / 1", "10000 / 0", 0, 0, "ST", 5, false },
    { 10, "Vocals", "Vocal - Presence", "60 / 0", "4000 / 2 / 0.5", "10000 / 0", 0, 0, "ST", 5, false },
    { 11, "Vocals", "Vocal - Air Lift", "60 / 0", "1000 / 0 / 1", "14000 / 3", 4, 0, "ST", 5, true },
    { 12, "Vocals", "Vocal - De-Box", "60 / 0", "500 / -3 / 1", "10000 / 0", 0, 0, "ST", 5, false },
    { 13, "Vocals", "Vocal - Warm Body", "150 / 2", "1000 / 0 / 1", "10000 / 0", 0, 0, "ST", 7, false },
    { 14, "Drums", "Drums - Overhead Sheen", "60 / 0", "1000 / 0 / 1", "10000 / 3", 0, 0, "ST", 5, true },
    { 15, "Drums", "Drums - Kick Weight", "60 / 3", "350 / -2 / 1", "10000 / 0", 0, 0, "ST", 5, true },
    { 16, "Drums", "Drums - Room Width", "60 / 0", "1400 / 0 / 1", "7000 / 0", 0, 0, "M/S", 5, false },
    { 17, "Bass", "Bass - Solid Low", "60 / 2", "1000 / 0 / 1", "10000 / 0", 2, 0, "ST", 5, false },
    { 18, "Bass", "Bass - Growl", "60 / 0", "700 / 2 / 2", "10000 / 0", 0, 0, "ST", 5, false },
    { 19, "Guitar & Keys", "Piano - Wide Air", "60 / 0", "1000 / 0 / 1", "14000 / 0", 0, 0, "M/S", 5, false },
    { 20, "Guitar & Keys", "Guitar - Bite", "60 / 0", "2000 / 2 / 1", "10000 / 0", 0, 0, "ST", 5, false },
    { 21, "Acoustic", "Acoustic - Sparkle", "60 / 0", "250 / -1 / 1", "10000 / 2", 0, 0, "ST", 5, false },
    { 22, "Width", "Width - Side Lift", "60 / 0", "2800 / 0 / 1", "10000 / 0", 0, 0, "M/S", 5, false },
    { 23, "Width", "Width - Mono Lows", "100 / 0", "1000 / 0 / 1", "10000 / 0", 0, 0, "M/S", 5, false },
};

// The second side of the eight M/S presets.
struct SideBRow
{
    // Index of the sheet row whose second side ("...2" ids) this row replaces.
    int index;
    const char* low;
    const char* mid;
    const char* high;
    int hpf, lpf;
};

// One row for each of the eight "M/S" rows in the sheet (2, 5, 6, 8, 16, 19, 22, 23); rows without
// an entry here expect side B to repeat side A.
const SideBRow sideBSheet[] = {
    { 2, "60 / 0", "1000 / 0 / 1", "14000 / 2.5", 0, 0 },
    { 5, "60 / 0", "2800 / 0 / 0.5", "10000 / 0", 0, 0 },
    { 6, "100 / -3", "1000 / 0 / 1", "10000 / 0", 0, 2 },
    { 8, "60 / 0", "1000 / 0 / 1", "7000 / 3", 0, 0 },
    { 16, "60 / 0", "1400 / 2 / 1", "7000 / 2", 0, 0 },
    { 19, "60 / 0", "1000 / 0 / 1", "14000 / 2", 0, 0 },
    { 22, "60 / 0", "2800 / 2 / 1", "10000 / 2", 0, 0 },
    { 23, "100 / -6", "1000 / 0 / 1", "10000 / 0", 0, 0 },
};

// Expected description and tag text of one list entry, keyed by its list index.
struct TextRow
{
    int index;
    const char* description;
    // Tags as one string joined with single spaces, compared against entry.tags joined the same
    // way.
    const char* tagText;
};

// Twenty-four rows covering indices 0 to 23, so Init's text and tags are checked as well.
const TextRow texts[] = {
    { 0, "Every band at 0 dB, IRON 5, filters off.", "default init flat" },
    { 1, "A wide high shelf that opens the top without edge.", "master air" },
    { 2, "Air on the sides only: width that keeps the centre still.", "master width air" },
    { 3, "A touch of weight with the sub rumble filtered.", "master low" },
    { 4, "The classic broadcast smile, two decibels at most.", "master" },
    { 5, "Brings the centre forward a little, sides untouched.", "master vocal" },
    { 6, "Mono-ish lows and a soft top for a lacquer cut.", "master vinyl mono" },
    { 7, "Bright and a little thick, for the mix bus.", "bus" },
    { 8, "Sides lifted from 7 kHz up.", "bus width" },
    { 9, "Clears the boxy low mids of a busy mix.", "bus mud" },
    { 10, "Forward and clear, no sibilant bite.", "vocal lead" },
    { 11, "Breath and air on a lead vocal.", "vocal air" },
    { 12, "Takes the cardboard out of a small room.", "vocal" },
    { 13, "Chest and warmth for thin voices.", "vocal warm" },
    { 14, "Cymbals open without getting harsh.", "drums cymbals" },
    { 15, "Round low end, less mud.", "drums kick" },
    { 16, "A wider room mic, centre kept.", "drums room width" },
    { 17, "Firm bottom, rumble gone.", "bass" },
    { 18, "Brings the string growl forward.", "bass" },
    { 19, "A wider top on a stereo piano.", "piano keys width" },
    { 20, "Pick attack and bite.", "guitar" },
    { 21, "Bright strings, less boom.", "acoustic guitar" },
    { 22, "The sides lift from the upper mids up.", "width" },
    { 23, "Tightens the low end toward mono.", "width mono low" },
};

// Splits on "/" with no quote characters, trims each part and parses it as a float; for example
// "2800 / 1 / 0.5" gives {2800, 1, 0.5}.
std::vector<float> numbersIn (const char* cell)
{
    juce::StringArray parts;
    parts.addTokens (cell, "/", "");
    std::vector<float> numbers;
    for (const auto& part : parts)
        numbers.push_back (part.trim().getFloatValue());
    return numbers;
}

using ValueMap = std::map<juce::String, float>;

// Writes the nine per-side ids with the given suffix, "" for side A and "2" for side B; the filter
// indices are stored as floats because every expected value is a float.
void addSide (ValueMap& values, const char* low, const char* mid, const char* high, int hpf, int lpf, const juce::String& suffix)
{
    const auto l = numbersIn (low), m = numbersIn (mid), h = numbersIn (high);
    values["lowFreq" + suffix] = l[0];
    values["lowGain" + suffix] = l[1];
    values["midFreq" + suffix] = m[0];
    values["midGain" + suffix] = m[1];
    values["midQ" + suffix] = m[2];
    values["highFreq" + suffix] = h[0];
    values["highGain" + suffix] = h[1];
    values["hpf" + suffix] = (float) hpf;
    values["lpf" + suffix] = (float) lpf;
}

// Builds the full 26-value expectation for one row: side B first copies side A, then a matching
// sideBSheet row overwrites it. For row 23, lowGain stays 0 while lowGain2 becomes -6.
ValueMap expectedValues (const SheetRow& row)
{
    ValueMap values;
    addSide (values, row.low, row.mid, row.high, row.hpf, row.lpf, "");
    addSide (values, row.low, row.mid, row.high, row.hpf, row.lpf, "2");

    // At most one sideBSheet row matches, since each index appears there once.
    for (const auto& b : sideBSheet)
        if (b.index == row.index)
            addSide (values, b.low, b.mid, b.high, b.hpf, b.lpf, "2");

    const juce::String stereo (row.stereo);
    // The eqIn, step, range, output and mix values are the same for every preset; only stMode,
    // iron and autoGain come from the row.
    values["eqIn"] = 1;
    values["step"] = 1;
    values["range"] = 0;
    // "M/S" reaches the last branch and becomes 2.
    values["stMode"] = stereo == "ST" ? 0.0f : stereo == "L/R" ? 1.0f : 2.0f;
    values["iron"] = row.iron;
    values["output"] = 0;
    values["autoGain"] = row.autoGain ? 1.0f : 0.0f;
    values["mix"] = 100;
    return values;
}
} // namespace

// The list holds 24 entries: Init with no values at index 0, then the sheet's rows at their own
// indices.
TEST (FactoryPresets, ListHoldsInitAndTheTwentyThreePresetsInSheetOrder)
{
    const auto& list = factoryPresets();
    ASSERT_EQ (list.size(), 24u);
    EXPECT_EQ (list[0].category, "Init");
    EXPECT_EQ (list[0].name, "Init");
    EXPECT_TRUE (list[0].values.empty());

    for (const auto& row : sheet)
    {
        SCOPED_TRACE (row.name);
        // The cast is valid because every sheet index lies between 1 and 23 and the size was
        // asserted as 24 above.
        const auto& entry = list[(size_t) row.index];
        EXPECT_EQ (entry.category, row.category);
        EXPECT_EQ (entry.name, row.name);
    }
}

TEST (FactoryPresets, ExpandedValuesMatchTheSheetInTheFixedOrder)
{
    // Twenty-six ids: nine for side A, the same nine with suffix "2", then eight global ids. The
    // stored pairs must follow exactly this order.
    const char* order[] = { "lowFreq", "lowGain", "midFreq", "midGain", "midQ", "highFreq", "highGain", "hpf", "lpf",
                            "lowFreq2", "lowGain2", "midFreq2", "midGain2", "midQ2", "highFreq2", "highGain2", "hpf2", "lpf2",
                            "eqIn", "step", "range", "stMode", "iron", "output", "autoGain", "mix" };

    for (const auto& row : sheet)
    {
        SCOPED_TRACE (row.name);
        const auto& entry = factoryPresets()[(size_t) row.index];
        const auto expected = expectedValues (row);

        // ASSERT rather than EXPECT, so the loop below never reads order[] past its 26 entries.
        ASSERT_EQ (entry.values.size(), 26u);
        for (size_t i = 0; i < entry.values.size(); ++i)
        {
            EXPECT_EQ (entry.values[i].first, order[i]);
            // The comparison is exact, so each stored float must equal the float parsed from the
            // sheet's text.
            EXPECT_EQ (entry.values[i].second, expected.at (order[i])) << order[i];
        }
    }
}

TEST (FactoryPresets, DescriptionsAndTagsMatchTheSheet)
{
    for (const auto& row : texts)
    {
        const auto& entry = factoryPresets()[(size_t) row.index];
        SCOPED_TRACE (entry.name);
        EXPECT_EQ (entry.description, row.description);
        EXPECT_EQ (entry.tags.joinIntoString (" "), row.tagText);
    }
}

// Session-level ids must never appear among a preset's values; Init passes trivially because it
// has no values.
TEST (FactoryPresets, NoPresetStoresSessionParameters)
{
    for (const auto& entry : factoryPresets())
        for (const auto& [id, value] : entry.values)
            EXPECT_TRUE (id != "bypass" && id != "delta" && id != "os" && id != "stereoEdit") << entry.name;
}

// The lookup returns -1 on a miss, including for a different letter case, an empty name and a
// trailing space.
TEST (FactoryPresets, LookupByNameIsExactAndCaseSensitive)
{
    struct Case
    {
        const char* name;
        int index;
    };
    const Case cases[] = { { "Init", 0 }, { "Master - Open Top", 1 }, { "master - open top", -1 },
                           { "Acoustic - Sparkle", 21 }, { "Piano - Wide Air", 19 }, { "Width - Mono Lows", 23 },
                           { "", -1 }, { "Master - Open Top ", -1 } };

    for (const auto& c : cases)
        EXPECT_EQ (indexOfFactoryPreset (c.name), c.index) << c.name;
}

TEST (FactoryPresets, ValueSetKeepsPairOrderAndInitIsEmpty)
{
    // Init's empty pair list gives an empty set.
    EXPECT_EQ (factoryPresetValues (factoryPresets()[0]).size(), 0);

    const auto& monoLows = factoryPresets()[23];
    const auto values = factoryPresetValues (monoLows);
    // The set keeps the pair order: the first name is lowFreq and the 26th is mix.
    ASSERT_EQ (values.size(), 26);
    EXPECT_EQ (values.getName (0).toString(), "lowFreq");
    EXPECT_EQ (values.getName (25).toString(), "mix");
    EXPECT_EQ ((double) values["lowGain"], 0.0);
    // -6 comes from sideBSheet row 23 ("100 / -6"), while side A's lowGain is 0.
    EXPECT_EQ ((double) values["lowGain2"], -6.0);
    // Preset 23 is "M/S" in the sheet, which maps to 2.
    EXPECT_EQ ((double) values["stMode"], 2.0);
}

TEST (FactoryPresets, CategoriesAndTagSuggestions)
{
    // Categories appear in the order they first occur in the sheet. Tags are sorted alphabetically
    // and each appears once, even "master", which six presets carry.
    EXPECT_EQ (presetCategories().joinIntoString ("|"), "Mastering|Mix Bus|Vocals|Drums|Bass|Guitar & Keys|Acoustic|Width");
    EXPECT_EQ (allFactoryTags().joinIntoString (" "),
               "acoustic air bass bus cymbals default drums flat guitar init keys kick lead low master mono mud "
               "piano room vinyl vocal warm width");
}

TEST (FactoryPresets, ExpansionRepeatsSideAWhenTheSecondSideDoesNotDiffer)
{
    // A default-constructed settings object, changed only on the high gain of each side.
    FactoryPresetSettings settings;
    settings.sideA.highGain = 1.5f;
    settings.sideB.highGain = -9.0f; // ignored: sideBDiffers is false
    const auto values = expandFactoryPreset (settings);

    ASSERT_EQ (values.size(), 26u);
    // Index 15 is highGain2: nine side-A ids, then lowFreq2 at 9 through highGain2 at 15.
    EXPECT_EQ (values[15].first, "highGain2");
    EXPECT_EQ (values[15].second, 1.5f);
}
