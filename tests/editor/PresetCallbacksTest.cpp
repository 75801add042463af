// The browser's platform-side callbacks over a real processor with its own temporary home folder:
// current key, favourites, rename, chip colours, hiding, and the folder shown for "Show in folder".
#include "editor/PresetCallbacks.h"
#include "engine/BrisalProcessor.h"
#include "platform/FactoryPresets.h"
#include "platform/PresetLibrary.h"
#include "platform/PresetLists.h"
#include "platform/Settings.h"
#include "tests/platform/TemporaryUserFolders.h"
#include "tests/support/FakeDesktopOpener.h"

#include <gtest/gtest.h>

using Item = vemo::PresetBrowser::Item;

namespace
{
struct PresetCallbacks : ::testing::Test
{
    TemporaryUserFolders folders;
    BrisalProcessor processor;
    tessara::Platform& platform = processor.getPlatform();
    vemo::PresetBrowser::Callbacks callbacks = tessara::ui::presetCallbacks (processor);

    // Builds a browser row that names a user preset; every other field keeps its default, which is
    // all that renameItem, revealItem and removeItem need here.
    Item userRow (const juce::String& name)
    {
        Item item;
        item.source = Item::user;
        item.name = name;
        return item;
    }

    void saveUser (const juce::String& name)
    {
        // ASSERT_EQ inside a void helper ends only this helper on failure, not the calling test,
        // so later checks still run and fail on their own.
        ASSERT_EQ (platform.saveAsUserPreset (name, {}, false), 0);
    }
};
} // namespace

TEST_F (PresetCallbacks, CurrentKeyNamesFactoryAndUserPresetsAndNoFile)
{
    // A fresh processor reports the factory Init preset; factory keys carry the "F:" prefix and
    // user keys "U:".
    EXPECT_EQ (callbacks.currentKey(), "F:Init");

    saveUser ("bass");
    EXPECT_EQ (callbacks.currentKey(), "U:bass");

    // A preset exported outside the presets folder and loaded back from there belongs to neither
    // bank, so it has no key and currentKey is empty.
    const auto outside = folders.home.getChildFile ("elsewhere.brisal");
    ASSERT_TRUE (platform.exportPresetFile (outside, false).code == tessara::Platform::ExportResult::exported);
    ASSERT_TRUE (platform.loadFile (outside));
    EXPECT_EQ (callbacks.currentKey(), "");
}

TEST_F (PresetCallbacks, SetFavouritesDropsEmptyAndRepeatedKeys)
{
    // Empty and repeated keys are dropped and the first-seen order is kept: { "U:a", "U:a", "",
    // "F:Init" } becomes { "U:a", "F:Init" }.
    callbacks.setFavourites ({ "U:a", "U:a", "", "F:Init" });
    EXPECT_EQ (callbacks.favourites(), juce::StringArray ({ "U:a", "F:Init" }));
}

TEST_F (PresetCallbacks, RenameReturnsTheStoredNameOrNothing)
{
    saveUser ("bass");
    saveUser ("other");
    // A name that cannot be used as a file name is cleaned up, and the stored name comes back:
    // "Bass: Low" is stored as "Bass Low". A name already taken ("other") or one left unusable
    // ("...") gives an empty string, and nothing is renamed.
    EXPECT_EQ (callbacks.renameItem (userRow ("bass"), "Bass: Low"), "Bass Low");
    EXPECT_TRUE (tessara::userPresetFile ("Bass Low").existsAsFile());
    EXPECT_EQ (callbacks.renameItem (userRow ("Bass Low"), "other"), "");
    EXPECT_EQ (callbacks.renameItem (userRow ("Bass Low"), "..."), "");
}

TEST_F (PresetCallbacks, ChipColoursByStereoMode)
{
    Item row;
    row.chip = "M/S";
    auto look = callbacks.chipLook (row);
    // An "M/S" chip has its own fill and text colours; an empty chip and "ST" share a second pair.
    EXPECT_EQ (look.fill.getARGB(), 0xd95cc8e0u);
    EXPECT_EQ (look.text.getARGB(), 0xff0e1a20u);

    for (auto chip : { "", "ST" })
    {
        row.chip = chip;
        look = callbacks.chipLook (row);
        EXPECT_EQ (look.fill.getARGB(), 0xff3e5560u);
        EXPECT_EQ (look.text.getARGB(), 0xffe6eef0u);
    }
    EXPECT_EQ (callbacks.chipGroupLabel, "STEREO");
    EXPECT_EQ (callbacks.categories, tessara::presetCategories());
}

TEST_F (PresetCallbacks, HidingAFactoryPresetDropsItsRowUnlessHiddenOnesAreShown)
{
    // The number of rows before hiding, so the test checks one row fewer rather than a fixed
    // count.
    const auto count = callbacks.items().size();
    Item row;
    // Only the name is set on this row; setHidden finds the factory preset by that name.
    row.name = tessara::factoryPresets()[3].name;
    callbacks.setHidden (row, true);
    EXPECT_EQ (callbacks.items().size(), count - 1);

    // Once the flag is on, the hidden row comes back at its factory position, index 3, and is
    // marked hidden rather than left out.
    vemo::settings::writeFlag (vemo::settings::keys::showHiddenPresets, true);
    const auto rows = callbacks.items();
    ASSERT_EQ (rows.size(), count);
    EXPECT_TRUE (rows[3].hidden);
}

TEST_F (PresetCallbacks, ShowInFolderOpensThePresetsFolderWithoutAShell)
{
    saveUser ("bass");
    juce::StringArray opened;
    {
        // The fake opener records each path it is asked to open, but only while it is in scope.
        // The list is copied out before the block ends.
        testsupport::FakeDesktopOpener desktop;
        callbacks.revealItem (userRow ("bass"));
        opened = desktop.opened;
    }
    ASSERT_EQ (opened.size(), 1);
    // The presets folder itself is opened, not the preset file inside it.
    EXPECT_EQ (juce::File (opened[0]), tessara::presetsFolder());
}

TEST_F (PresetCallbacks, RemoveMovesTheFileAwayAndReportsIt)
{
    saveUser ("bass");
    EXPECT_TRUE (callbacks.removeItem (userRow ("bass")));
    EXPECT_FALSE (tessara::userPresetFile ("bass").exists());
    // The file has already been moved away, so a second removal has nothing to move and reports
    // false.
    EXPECT_FALSE (callbacks.removeItem (userRow ("bass")));
}
