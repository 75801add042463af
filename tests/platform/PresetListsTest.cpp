/*
 * Tests the settings-backed preset lists: list keys, the ten-entry recent list, favourites, hidden
 * factory presets, the show-hidden flag and the replacement of a single entry. Each list is
 * written under a settings key in the temporary user folders and read back through its load
 * function, so every check sees what survives storage. Hiding is guarded by a factory-name
 * predicate, which the fixture supplies as a fixed set of three names.
 */
#include "platform/PresetLists.h"
#include "platform/Settings.h"
#include "tests/platform/TemporaryUserFolders.h"

#include <gtest/gtest.h>

namespace
{
    class PresetListsTest : public ::testing::Test
    {
    protected:
        // Only these three exact names count as factory presets, and the match is case-sensitive.
        static bool isFactoryName (const juce::String& name)
        {
            return juce::StringArray ({ "Init", "Air", "Warm Bus" }).contains (name);
        }

        TemporaryUserFolders folders;
    };

    TEST_F (PresetListsTest, ListKeysCarryTheSource)
    {
        EXPECT_EQ (tessara::presetListKey (true, "Bass"), "U:Bass");
        EXPECT_EQ (tessara::presetListKey (false, "Air"), "F:Air");
    }

    TEST_F (PresetListsTest, RecentListKeepsTheTenNewestWithoutDuplicates)
    {
        // Eleven pushes into a list of ten: the newest comes first, so P1 drops off and P2 ends up
        // last.
        for (int i = 1; i <= 11; ++i)
            tessara::pushRecentPreset (true, "P" + juce::String (i));

        auto recent = tessara::loadRecentPresets();
        ASSERT_EQ (recent.size(), 10);
        EXPECT_EQ (recent[0], "U:P11");
        EXPECT_EQ (recent[9], "U:P2");

        // Pushing an entry that is already listed moves it to the front instead of adding a copy;
        // searching from position 1 finds no second P5.
        tessara::pushRecentPreset (true, "P5");
        recent = tessara::loadRecentPresets();
        EXPECT_EQ (recent.size(), 10);
        EXPECT_EQ (recent[0], "U:P5");
        EXPECT_EQ (recent.indexOf ("U:P5", false, 1), -1);
    }

    TEST_F (PresetListsTest, FavouritesAreStoredWithoutEmptyOrRepeatedEntries)
    {
        // Empty entries, exact repeats and entries with a line break are dropped. u:a stays
        // because repeats are compared with case.
        tessara::saveFavourites ({ "U:A", "", "F:B", "U:A", "u:a", "U:two\nlines" });

        EXPECT_EQ (tessara::loadFavourites(), juce::StringArray ({ "U:A", "F:B", "u:a" }));
    }

    TEST_F (PresetListsTest, AnEntryWithALineBreakNeverSplitsAList)
    {
        tessara::pushRecentPreset (true, "A");
        tessara::pushRecentPreset (true, "two\nlines");
        // A replacement holding a carriage return is refused as well, so together with the refused
        // push the list still holds only U:A.
        tessara::replaceInSettingsList ("recentPresets", "U:A", "U:x\ry");

        EXPECT_EQ (tessara::loadRecentPresets(), juce::StringArray ({ "U:A" }));
    }

    TEST_F (PresetListsTest, OnlyFactoryPresetsOtherThanInitCanBeHidden)
    {
        // Init, a name the predicate rejects, and a factory name in the wrong case are all
        // refused.
        tessara::setFactoryPresetHidden ("Init", true, isFactoryName);
        tessara::setFactoryPresetHidden ("Not A Preset", true, isFactoryName);
        tessara::setFactoryPresetHidden ("air", true, isFactoryName);
        EXPECT_TRUE (tessara::loadHiddenPresets().isEmpty());

        tessara::setFactoryPresetHidden ("Air", true, isFactoryName);
        tessara::setFactoryPresetHidden ("Warm Bus", true, isFactoryName);
        // Hiding Air a second time keeps a single entry.
        tessara::setFactoryPresetHidden ("Air", true, isFactoryName);
        EXPECT_EQ (tessara::loadHiddenPresets(), juce::StringArray ({ "Air", "Warm Bus" }));

        tessara::setFactoryPresetHidden ("Air", false, isFactoryName);
        EXPECT_EQ (tessara::loadHiddenPresets(), juce::StringArray ({ "Warm Bus" }));
    }

    TEST_F (PresetListsTest, ShowHiddenPresetsIsOffUntilSet)
    {
        EXPECT_FALSE (tessara::getShowHiddenPresets());
        tessara::setShowHiddenPresets (true);
        EXPECT_TRUE (tessara::getShowHiddenPresets());
    }

    TEST_F (PresetListsTest, ReplacingAnEntry)
    {
        struct Case { const char* what; juce::StringArray before; const char* oldEntry; const char* newEntry; juce::StringArray after; };
        // When the new entry is already listed, the old one is removed instead of being
        // duplicated; otherwise only the first match is replaced, in place.
        const Case cases[] = {
            { "replaced in place", { "F:A", "U:x", "F:B" }, "U:x", "U:y", { "F:A", "U:y", "F:B" } },
            { "new entry already listed", { "U:x", "U:y" }, "U:x", "U:y", { "U:y" } },
            { "empty new entry removes", { "U:x", "F:A" }, "U:x", "", { "F:A" } },
            { "no such entry", { "F:A" }, "U:x", "U:y", { "F:A" } },
            { "equal entries change nothing", { "U:Bass", "F:A" }, "U:Bass", "U:Bass", { "U:Bass", "F:A" } },
            { "only the first equal entry", { "U:x", "U:x" }, "U:x", "U:z", { "U:z", "U:x" } },
        };

        for (const auto& c : cases)
        {
            // Each case writes favourites afresh, so no case sees what an earlier one left behind.
            vemo::settings::saveSettingsList ("favourites", c.before);
            tessara::replaceInSettingsList ("favourites", c.oldEntry, c.newEntry);
            EXPECT_EQ (tessara::loadFavourites(), c.after) << c.what;
        }
    }
}
