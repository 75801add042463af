// Saving, renaming, removing and exporting presets through the platform: result codes, the files
// on disk, and the current identity and A/B slots following the files.
#include "engine/BrisalProcessor.h"
#include "platform/FactoryPresets.h"
#include "platform/Platform.h"
#include "platform/PresetLibrary.h"
#include "tests/platform/TemporaryUserFolders.h"

#include <gtest/gtest.h>

using tessara::Platform;
using tessara::PresetBank;

namespace
{
// Platform is a reference obtained from the processor, so it has to be declared after processor in
// order to be initialised from it.
struct PresetSaving : ::testing::Test
{
    TemporaryUserFolders folders;
    BrisalProcessor processor;
    Platform& platform = processor.getPlatform();

    // Moves a parameter to a real value the way a host edit does: inside a gesture, with the value
    // converted to the normalised 0 to 1 range.
    void set (const juce::String& id, float real)
    {
        auto* p = processor.apvts.getParameter (id);
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (real));
        p->endChangeGesture();
    }

    // Whole-file snapshot for before-and-after comparisons.
    static juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }
};
} // namespace

TEST_F (PresetSaving, PresetForSaveDescribesTheCurrentPreset)
{
    // With nothing loaded yet, the preset to save carries the default name and category, and its
    // values leave out bypass.
    auto preset = platform.presetForSave();
    EXPECT_EQ (preset.name, "My preset");
    EXPECT_EQ (preset.meta.category, "User");
    EXPECT_FALSE (preset.values.contains ("bypass"));
    EXPECT_TRUE (preset.values.contains ("lowGain"));

    // Factory preset 4 is loaded by index; its name and all of its meta carry over into the preset
    // to save.
    const auto& entry = tessara::factoryPresets()[4];
    ASSERT_TRUE (platform.loadFactory (4, false));
    preset = platform.presetForSave();
    EXPECT_EQ (preset.name, entry.name);
    EXPECT_EQ (preset.meta.category, entry.category);
    EXPECT_EQ (preset.meta.tags, entry.tags);
    EXPECT_EQ (preset.meta.description, entry.description);
}

TEST_F (PresetSaving, SaveAsWritesAReadableFileAndMakesItCurrent)
{
    set ("lowGain", 5.0f);
    tessara::PresetMeta meta;
    meta.category = "Drums";
    // saveAsUserPreset returns 0 for success; below, 1 means the name exists and 2 means the name
    // cannot be used.
    ASSERT_EQ (platform.saveAsUserPreset ("X", meta, false), 0);

    const auto stored = tessara::readPresetFile (tessara::userPresetFile ("X"));
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->meta.category, "Drums");
    EXPECT_DOUBLE_EQ ((double) stored->values["lowGain"], 5.0);
    EXPECT_EQ (platform.currentName(), "X");
    EXPECT_EQ (platform.currentBank(), PresetBank::user);

    // An existing name without replacing changes nothing.
    platform.loadInit();
    const auto before = bytesOf (tessara::userPresetFile ("X"));
    EXPECT_EQ (platform.saveAsUserPreset ("X", {}, false), 1);
    EXPECT_EQ (bytesOf (tessara::userPresetFile ("X")), before);
    EXPECT_EQ (platform.currentName(), "Init");
    EXPECT_EQ (platform.currentBank(), PresetBank::factory);

    // CON sanitises to empty, so the result is code 2.
    EXPECT_EQ (platform.saveAsUserPreset ("CON", {}, false), 2);
}

TEST_F (PresetSaving, OverwriteKeepsTheMetaAndTakesTheValues)
{
    tessara::PresetMeta meta;
    meta.description = "kept";
    ASSERT_EQ (platform.saveAsUserPreset ("Keep", meta, false), 0);
    set ("midGain", -3.0f);

    // Overwrite writes the current values into the current user preset's file and keeps its stored
    // description.
    ASSERT_EQ (platform.overwriteUserPreset(), 0);
    const auto stored = tessara::readPresetFile (tessara::userPresetFile ("Keep"));
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->meta.description, "kept");
    EXPECT_DOUBLE_EQ ((double) stored->values["midGain"], -3.0);

    platform.loadInit();
    // Init is a factory preset, so there is no user file to overwrite, and the result is code 2.
    EXPECT_EQ (platform.overwriteUserPreset(), 2) << "not a user preset";
}

// "Kick #2" would be saved as "Kick 2": saving must not write over that other preset.
TEST_F (PresetSaving, SaveOnANameTheSanitiserChangesAsksForANewName)
{
    ASSERT_TRUE (tessara::presetsFolder().createDirectory().wasOk());
    tessara::Preset one, two;
    one.name = "Kick #2";
    two.name = "Kick 2";
    two.values.set ("lowGain", 9.0);
    const auto hashFile = tessara::presetsFolder().getChildFile ("Kick #2.brisal");
    const auto plainFile = tessara::presetsFolder().getChildFile ("Kick 2.brisal");
    ASSERT_TRUE (tessara::writePresetFile (hashFile, one));
    ASSERT_TRUE (tessara::writePresetFile (plainFile, two));
    // Confirms that the sanitiser really changes this name, since the test depends on that.
    ASSERT_NE (tessara::sanitisePresetName ("Kick #2"), "Kick #2");

    ASSERT_TRUE (platform.loadUser ("Kick #2"));
    set ("lowGain", -6.0f);
    const auto hashBytes = bytesOf (hashFile);
    const auto plainBytes = bytesOf (plainFile);

    // The refusal returns code 2, leaves both files' bytes unchanged, and keeps Kick #2 as the
    // current name.
    EXPECT_EQ (platform.overwriteUserPreset(), 2);
    EXPECT_EQ (bytesOf (hashFile), hashBytes);
    EXPECT_EQ (bytesOf (plainFile), plainBytes);
    EXPECT_EQ (platform.currentName(), "Kick #2");
}

TEST_F (PresetSaving, ExportIntoThePresetsFolderMakesAUserPreset)
{
    ASSERT_TRUE (tessara::presetsFolder().createDirectory().wasOk());
    // Exporting into the presets folder itself makes the new file the current user preset, named
    // after the file without its extension.
    const auto result = platform.exportPresetFile (tessara::presetsFolder().getChildFile ("Exported.brisal"), false);
    EXPECT_EQ (result.code, Platform::ExportResult::exported);
    EXPECT_EQ (platform.currentName(), "Exported");
    EXPECT_EQ (platform.currentBank(), PresetBank::user);
}

TEST_F (PresetSaving, ExportNeverReplacesAFileTheUserWasNotAskedAbout)
{
    const auto chosen = folders.root.getChildFile ("Mix.txt");
    const auto written = folders.root.getChildFile ("Mix.brisal");

    // The chosen .txt path becomes Mix.brisal, which is reported as the written file, and the
    // chosen path itself is never created.
    auto result = platform.exportPresetFile (chosen, true);
    EXPECT_EQ (result.code, Platform::ExportResult::exported);
    EXPECT_EQ (result.file, written);
    EXPECT_FALSE (chosen.exists());
    const auto stored = tessara::readPresetFile (written);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->name, "Mix");
    EXPECT_EQ (platform.currentName(), "Init") << "exporting elsewhere keeps the identity";

    // The user confirmed replacing "Mix.txt"; "Mix.brisal" is another file and needs its own answer.
    set ("iron", 8.0f);
    const auto before = bytesOf (written);
    // Even with replace true, this asks first, reports the .brisal path it would write, and leaves
    // that file's bytes as the first export wrote them.
    result = platform.exportPresetFile (chosen, true);
    EXPECT_EQ (result.code, Platform::ExportResult::askToReplace);
    EXPECT_EQ (result.file, written);
    EXPECT_EQ (bytesOf (written), before);

    // Naming the .brisal file directly: without replace it asks, and with replace it writes the
    // new iron of 8.
    EXPECT_EQ (platform.exportPresetFile (written, false).code, Platform::ExportResult::askToReplace);
    EXPECT_EQ (platform.exportPresetFile (written, true).code, Platform::ExportResult::exported);
    EXPECT_NE (bytesOf (written), before);

    // Case matters on Linux: ".BRISAL" becomes exactly ".brisal".
    EXPECT_EQ (Platform::withPresetExtension (folders.root.getChildFile ("a.BRISAL")).getFileName(), "a.brisal");
    // A name with no extension gets .brisal added.
    EXPECT_EQ (Platform::withPresetExtension (folders.root.getChildFile ("b")).getFileName(), "b.brisal");
}

TEST_F (PresetSaving, RenameAndRemoveCarryTheIdentityAndTheSlots)
{
    ASSERT_EQ (platform.saveAsUserPreset ("Old", {}, false), 0);
    platform.selectSlot (1); // both slots now hold "Old"
    ASSERT_TRUE (platform.loadInit());

    // The rename succeeds with Init current; selecting slot A then gives New as a user preset, so
    // the slot followed the file.
    ASSERT_TRUE (platform.renamePreset ("Old", "New"));
    platform.selectSlot (0);
    EXPECT_EQ (platform.currentName(), "New");
    EXPECT_EQ (platform.currentBank(), PresetBank::user);

    // Slot A keeps "New" while B is current; removing it makes that slot a file preset too.
    platform.selectSlot (1);
    ASSERT_TRUE (platform.removePreset ("New"));
    // Removing a preset held only by the other slot leaves the current Init alone.
    EXPECT_EQ (platform.currentName(), "Init");
    EXPECT_FALSE (tessara::userPresetFile ("New").exists());
    platform.selectSlot (0);
    EXPECT_EQ (platform.currentName(), "New");
    EXPECT_EQ (platform.currentBank(), PresetBank::file);

    // Removing the current preset keeps the settings under a file identity.
    ASSERT_EQ (platform.saveAsUserPreset ("Current", {}, false), 0);
    ASSERT_TRUE (platform.removePreset ("Current"));
    EXPECT_EQ (platform.currentName(), "Current");
    EXPECT_EQ (platform.currentBank(), PresetBank::file);

    // A missing name makes both rename and remove fail.
    EXPECT_FALSE (platform.renamePreset ("Missing", "Other"));
    EXPECT_FALSE (platform.removePreset ("Missing"));
}

TEST_F (PresetSaving, EditedTagsAreCleanedAsTypedTags)
{
    ASSERT_EQ (platform.saveAsUserPreset ("Tagged", {}, false), 0);
    tessara::PresetMeta meta;
    meta.tags = { "#Warm", " warm ", "Bright" };
    // Edited tags drop the #, lower the case, trim spaces and merge duplicates; updatePresetMeta
    // reports false for a name that has no file.
    EXPECT_TRUE (platform.updatePresetMeta ("Tagged", meta));

    const auto stored = tessara::readPresetFile (tessara::userPresetFile ("Tagged"));
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->meta.tags, juce::StringArray ({ "warm", "bright" }));
    EXPECT_FALSE (platform.updatePresetMeta ("Missing", meta));
}

// The file's tag list keeps everything after an opening double quote together: no tag may hold one.
TEST_F (PresetSaving, EditedTagsHoldingADoubleQuoteAllReadBackFromTheFile)
{
    struct Case
    {
        juce::StringArray tags;
        juce::StringArray expected;
    };

    // Quotes are stripped wherever they sit in a tag. A bare quote leaves nothing and is dropped,
    // and #"deep loses both marks.
    const Case cases[] = {
        { { "\"warm", "bright", "air" }, { "warm", "bright", "air" } },
        { { "warm\"", "bright\"\"", "air" }, { "warm", "bright", "air" } },
        { { "\"", "#\"deep", "wide" }, { "deep", "wide" } },
    };

    // The same saved file is edited by each case in turn, so each read checks only that case's
    // tags.
    ASSERT_EQ (platform.saveAsUserPreset ("Tagged", {}, false), 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tags.joinIntoString ("|"));
        tessara::PresetMeta meta;
        meta.tags = c.tags;
        ASSERT_TRUE (platform.updatePresetMeta ("Tagged", meta));

        const auto stored = tessara::readPresetFile (tessara::userPresetFile ("Tagged"));
        ASSERT_TRUE (stored.has_value());
        // Joined with | so that a failure prints the whole tag list on one line.
        EXPECT_EQ (stored->meta.tags.joinIntoString ("|"), c.expected.joinIntoString ("|"));
    }
}
