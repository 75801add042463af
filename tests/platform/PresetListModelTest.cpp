// The preset browser's rows: factory summaries and chips, user files read from a temporary presets
// folder, unreadable files, hidden factory presets and the rounding of the summary's numbers.
#include "engine/BrisalProcessor.h"
#include "platform/FactoryPresets.h"
#include "platform/PresetLibrary.h"
#include "platform/PresetListModel.h"
#include "platform/PresetLists.h"
#include "tests/platform/TemporaryUserFolders.h"

#include <gtest/gtest.h>

using tessara::PresetEntry;

namespace
{
// Each test gets fresh temporary folders and a new processor. items collects preset entries from
// the processor's parameter state and builds browser rows from them.
struct PresetListModel : ::testing::Test
{
    TemporaryUserFolders folders;
    BrisalProcessor processor;

    std::vector<vemo::PresetBrowser::Item> items() { return tessara::buildBrowserEntries (tessara::collectPresetItems (processor.apvts)); }

    // Returns a pointer into rows, valid only while that vector lives, or null when no row has
    // exactly this name.
    static const vemo::PresetBrowser::Item* find (const std::vector<vemo::PresetBrowser::Item>& rows, const juce::String& name)
    {
        for (const auto& row : rows)
            if (row.name == name)
                return &row;
        return nullptr;
    }

    // Writes a single-element file whose attributes are the given text, bypassing save, so a test
    // sets the stored name, meta and values directly.
    void writeUserPreset (const juce::String& fileName, const juce::String& attributes)
    {
        tessara::presetsFolder().createDirectory();
        tessara::presetsFolder().getChildFile (fileName).replaceWithText ("<BRISALPRESET " + attributes + "/>");
    }
};

// The separator placed between summary tags: two spaces around a character given as UTF-8 bytes.
juce::String dot() { return juce::String::fromUTF8 (" \xc2\xb7 "); }
} // namespace

TEST_F (PresetListModel, FactorySummariesAndChips)
{
    struct Case
    {
        const char* name;
        juce::String summary;
        const char* chip;
    };
    // Each summary lists a band name, its frequency in the short form tested below, an optional M
    // or S marker and a signed gain with one decimal. Filters show only their frequency, and AUTO
    // and IRON add tags. In every case here the chip is M/S exactly when the summary carries an M
    // or S marker.
    const Case cases[] = {
        { "Init", "flat", "ST" },
        { "Master - Open Top", "HIGH 14K +1.5", "ST" },
        { "Master - Low Weight", "LOW 40 +1.0" + dot() + "HPF 20", "ST" },
        { "Master - Mid Focus", "MID 2.8K M +1.0", "M/S" },
        { "Master - Vinyl Ready", "LPF 20K" + dot() + "LOW 100 S -3.0", "M/S" },
        { "Bus - Glue Shine", "HIGH 10K +2.0" + dot() + "IRON 6.0", "ST" },
        { "Bus - Wide Pads", "HIGH 7K S +3.0" + dot() + "AUTO", "M/S" },
        { "Vocal - Air Lift", "HIGH 14K +3.0" + dot() + "HPF 70" + dot() + "AUTO", "ST" },
        { "Drums - Kick Weight", "LOW 60 +3.0" + dot() + "MID 350 -2.0" + dot() + "AUTO", "ST" },
        { "Drums - Room Width", "MID 1.4K S +2.0" + dot() + "HIGH 7K S +2.0", "M/S" },
        { "Width - Mono Lows", "LOW 100 S -6.0", "M/S" },
    };

    const auto rows = items();
    // Every factory preset gets a row and none is hidden by default; Init comes first.
    ASSERT_EQ (rows.size(), tessara::factoryPresets().size());
    EXPECT_EQ (rows.front().name, "Init");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto* row = find (rows, c.name);
        ASSERT_NE (row, nullptr);
        EXPECT_EQ (row->summary, c.summary);
        EXPECT_EQ (row->chip, c.chip);
        EXPECT_EQ (row->source, vemo::PresetBrowser::Item::factory);
        // The row index is the preset's position in the factory list, looked up by name.
        EXPECT_EQ (row->index, tessara::indexOfFactoryPreset (c.name));
    }
}

TEST_F (PresetListModel, FrequencyTexts)
{
    // Below 1000 the value is rounded to a whole number, so 999.4 gives 999. From 1000 up it is
    // shown in K with one decimal, which is dropped when it is zero: 1400 gives 1.4K and 10000
    // gives 10K.
    const std::pair<float, const char*> cases[] = { { 60.0f, "60" },   { 250.0f, "250" },   { 1000.0f, "1K" },   { 1400.0f, "1.4K" },
                                                     { 2800.0f, "2.8K" }, { 10000.0f, "10K" }, { 14000.0f, "14K" }, { 999.4f, "999" } };
    for (const auto& [hz, text] : cases)
        EXPECT_EQ (tessara::formatFrequency (hz), text) << hz;
}

TEST_F (PresetListModel, SmallGainsRoundFromTheStoredValue)
{
    PresetEntry entry;
    // Only lowGain is set, so the low band shows with its frequency left at 60. 0.04 rounds to
    // nothing and the entry counts as flat, while -0.05 and 2.45 show as -0.1 and +2.5.
    entry.values.set ("lowGain", 0.04f);
    EXPECT_EQ (tessara::summaryTags (entry), "flat");

    entry.values.set ("lowGain", -0.05f);
    EXPECT_EQ (tessara::summaryTags (entry), "LOW 60 -0.1");

    entry.values.set ("lowGain", 2.45f);
    EXPECT_EQ (tessara::summaryTags (entry), "LOW 60 +2.5");
}

TEST_F (PresetListModel, UserFilesFollowTheFactoryRowsWithTheirFilePositions)
{
    writeUserPreset ("A broken.brisal", "lowGain=\"3\""); // no closing root: not one of ours
    // Because this file is skipped, it adds no row of its own.
    tessara::presetsFolder().getChildFile ("A broken.brisal").replaceWithText ("<BRISALPRESET lowGain=\"3\"");
    writeUserPreset ("Bass 2.brisal", "lowGain=\"2\" presetName=\"Something else\" presetCategory=\"Bass\" "
                                      "presetTags=\"warm, deep\" presetDescription=\"Round\" iron=\"20\"");
    writeUserPreset ("Clean.brisal", "midGain=\"0\"");

    const auto rows = items();
    const auto factoryCount = tessara::factoryPresets().size();
    ASSERT_EQ (rows.size(), factoryCount + 2);

    const auto& bass = rows[factoryCount];
    // The row name comes from the file name, not from the stored presetName attribute.
    EXPECT_EQ (bass.name, "Bass 2");
    EXPECT_EQ (bass.source, vemo::PresetBrowser::Item::user);
    // Index 1, not 0: user indices are positions in the folder's file list, where A broken.brisal
    // holds position 0 even though it produces no row.
    EXPECT_EQ (bass.index, 1);
    EXPECT_EQ (bass.category, "Bass");
    EXPECT_EQ (bass.description, "Round");
    EXPECT_EQ (bass.tags, juce::StringArray ({ "warm", "deep" }));
    EXPECT_FALSE (bass.hidden);
    // The stored iron of 20 shows as IRON 10.0, so the summary does not repeat the raw attribute.
    EXPECT_EQ (bass.summary, "LOW 60 +2.0" + dot() + "IRON 10.0");
    EXPECT_EQ (bass.listKey(), "U:Bass 2");

    const auto& clean = rows[factoryCount + 1];
    EXPECT_EQ (clean.index, 2);
    // With no presetCategory stored, the row falls back to User.
    EXPECT_EQ (clean.category, "User");
    EXPECT_EQ (clean.summary, "flat"); // iron missing: no IRON tag
}

TEST_F (PresetListModel, HiddenFactoryPresetsAreListedOnlyWhileShown)
{
    const juce::String name = "Master - Open Top";
    tessara::setFactoryPresetHidden (name, true);

    auto rows = items();
    EXPECT_EQ (find (rows, name), nullptr);
    // Hiding a preset removes exactly one row.
    EXPECT_EQ (rows.size(), tessara::factoryPresets().size() - 1);

    // Once showing is on, the hidden row returns marked as hidden, and the other rows stay
    // unmarked.
    tessara::setShowHiddenPresets (true);
    rows = items();
    ASSERT_NE (find (rows, name), nullptr);
    EXPECT_TRUE (find (rows, name)->hidden);
    EXPECT_FALSE (find (rows, "Init")->hidden);
}
