/*
 * Exercises the user preset library inside temporary user folders: name sanitising, mapping a name
 * to a file, saving with its result codes, listing, renaming, deleting to the desktop trash, and
 * metadata edits. The fixture builds presets that differ only in name and iron and saves them
 * through saveUserPreset. It can also write raw text straight into the presets folder, bypassing
 * the save path, and it lists file names through listUserPresetFiles. Byte snapshots taken before
 * an operation show that a refused operation leaves files as they were. Favourites and recent
 * lists are checked alongside the files, because rename and delete also change their U: entries.
 */
#include "platform/PresetLibrary.h"
#include "platform/PresetLists.h"
#include "platform/Trash.h"
#include "tests/platform/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
    using tessara::Preset;

    // Reads the whole file into memory so a test can compare exact contents before and after an
    // operation.
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    // Every preset made here has category Bass, one tag and the values iron and lowGain, so only
    // the name and iron differ between saves. A changed iron therefore shows whether a later save
    // replaced the file.
    Preset presetNamed (const juce::String& name, double iron = 2.0)
    {
        Preset preset;
        preset.name = name;
        preset.meta.category = "Bass";
        preset.meta.tags = { "low" };
        preset.values.set ("iron", iron);
        preset.values.set ("lowGain", 3.0);
        return preset;
    }

    class PresetLibraryTest : public ::testing::Test
    {
    protected:
        // Presets folder under the temporary config folder. The tests compare the library's paths
        // against this one, so it has to be the same folder the library writes to.
        juce::File presets() const { return folders.config.getChildFile ("Vemo DSP/BRISAL/Presets"); }

        // Saves without replacing and adds a failed expectation, tagged with the name, on any
        // result other than saveOk. It returns the name the library actually saved under, which
        // after sanitising can differ from the name given.
        juce::String save (const juce::String& name, double iron = 2.0)
        {
            juce::String saved;
            EXPECT_EQ (tessara::saveUserPreset (presetNamed (name, iron), false, saved), tessara::saveOk) << name;
            return saved;
        }

        // Creates the presets folder if needed, then writes the text directly to a file of any
        // name, with no sanitising and no save logic. The default text is a minimal preset root
        // element.
        juce::File rawFile (const juce::String& fileName, const juce::String& text = "<BRISALPRESET iron=\"1.0\"/>") const
        {
            presets().createDirectory();
            auto file = presets().getChildFile (fileName);
            EXPECT_TRUE (file.replaceWithText (text));
            return file;
        }

        // File names only, in the order listUserPresetFiles gives them, so one comparison checks
        // both which files pass the filter and how they are sorted.
        juce::StringArray listedNames() const
        {
            juce::StringArray names;

            for (const auto& file : tessara::listUserPresetFiles())
                names.add (file.getFileName());

            return names;
        }

        // Temporary user folders: config holds the presets folder and data holds the Trash, as the
        // tests below use them.
        TemporaryUserFolders folders;
    };

    TEST_F (PresetLibraryTest, NamesAreMadeLegalFileNames)
    {
        // Each character of this name is three bytes in UTF-8, so a limit in bytes and a limit in
        // characters cut it at different points.
        const juce::String cjk = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe9\x9f\xb3"), 200);

        struct Case { juce::String name; juce::String expected; };
        // Traced cases: surrounding spaces and trailing dots are trimmed; slash and colon are
        // dropped; Con and lpt5 become empty while COM10 is kept; newline, tab and DEL are
        // removed; ordinary punctuation stays. 300 x's are cut to 128 characters. For the
        // three-byte name, 82 characters make 246 bytes, plus the 7 bytes of .brisal gives 253,
        // which fits; 83 characters would give 256.
        const Case cases[] = {
            { "  My Preset.  ", "My Preset" },
            { "a/b:c", "abc" },
            { "Con", "" },
            { "lpt5", "" },
            { "COM10", "COM10" },
            { "...", "" },
            { "Bass . .", "Bass" },
            { "Line\nFeed\tand\x7f" "del", "LineFeedanddel" },
            { "Warm & (wide) - 2", "Warm & (wide) - 2" },
            { juce::String::repeatedString ("x", 300), juce::String::repeatedString ("x", 128) },
            // 128 characters of three bytes each would not fit 255 bytes with ".brisal".
            { cjk, cjk.substring (0, 82) },
        };

        for (const auto& c : cases)
            EXPECT_EQ (tessara::sanitisePresetName (c.name), c.expected) << c.name;
    }

    TEST_F (PresetLibraryTest, NamesThatCouldLeaveTheFolderHaveNoUserFile)
    {
        // Empty names, dot names, separators of either kind and control characters each map to a
        // default-constructed File instead of any path.
        for (const char* name : { "", ".", "..", "a/b", "..\\x", "a\nb" })
            EXPECT_EQ (tessara::userPresetFile (name), juce::File()) << name;

        // JUCE's getChildFile would take "~root" for another user's home folder.
        EXPECT_EQ (tessara::userPresetFile ("~root").getParentDirectory(), presets());
        // A plain name maps straight to name plus .brisal in the presets folder.
        EXPECT_EQ (tessara::userPresetFile ("Bass"), presets().getChildFile ("Bass.brisal"));
    }

    TEST_F (PresetLibraryTest, SaveReportsEachResult)
    {
        juce::String saved;
        // Both names sanitise to empty, as the cases above show, so the save reports
        // saveNameEmpty. The check below also shows the presets folder is not even created.
        EXPECT_EQ (tessara::saveUserPreset (presetNamed ("Con"), false, saved), tessara::saveNameEmpty);
        EXPECT_EQ (tessara::saveUserPreset (presetNamed ("..."), false, saved), tessara::saveNameEmpty);
        EXPECT_TRUE (saved.isEmpty());
        EXPECT_FALSE (presets().exists()) << "nothing written for an unusable name";

        // Leading and trailing space and the trailing dot go away, and the same sanitised form is
        // used both for the file name and for the name stored inside the file.
        EXPECT_EQ (tessara::saveUserPreset (presetNamed (" My Preset. "), false, saved), tessara::saveOk);
        EXPECT_EQ (saved, "My Preset");
        EXPECT_EQ (tessara::readPresetFile (presets().getChildFile ("My Preset.brisal"))->name, "My Preset");

        // Snapshot taken before a non-replacing save to an existing name. Equal bytes afterwards
        // prove that saveNameExists wrote nothing, even though iron changed from 2 to 7.
        const auto before = bytesOf (presets().getChildFile ("My Preset.brisal"));
        EXPECT_EQ (tessara::saveUserPreset (presetNamed ("My Preset", 7.0), false, saved), tessara::saveNameExists);
        EXPECT_EQ (bytesOf (presets().getChildFile ("My Preset.brisal")), before);

        // With replace set, the same save succeeds and the file now holds iron 7.
        EXPECT_EQ (tessara::saveUserPreset (presetNamed ("My Preset", 7.0), true, saved), tessara::saveOk);
        EXPECT_DOUBLE_EQ ((double) tessara::readPresetFile (presets().getChildFile ("My Preset.brisal"))->values["iron"], 7.0);
    }

    TEST_F (PresetLibraryTest, SaveFailsWhenThePresetsFolderCannotBeMade)
    {
        presets().getParentDirectory().createDirectory();
        // A plain file sits where the presets folder must go, so creating the folder fails and the
        // save has to report saveFailed.
        ASSERT_TRUE (presets().replaceWithText ("a file in the way"));

        juce::String saved;
        EXPECT_EQ (tessara::saveUserPreset (presetNamed ("Bass"), false, saved), tessara::saveFailed);
    }

    TEST_F (PresetLibraryTest, LongCjkNameSavesListsAndReadsBack)
    {
        // 200 characters of three bytes each make 600 bytes, far beyond a single file name.
        const auto name = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe4\xb8\xad"), 200);
        const auto saved = save (name);

        ASSERT_TRUE (saved.isNotEmpty());
        // The saved name is cut so that the whole file name, extension included, fits in 255 UTF-8
        // bytes.
        EXPECT_LE (tessara::userPresetFile (saved).getFileName().getNumBytesAsUTF8(), 255u);

        const auto files = tessara::listUserPresetFiles();
        ASSERT_EQ (files.size(), 1);
        // The cut file still passes isUserPresetFile and reads back under the returned name, so
        // saving, listing, checking and reading all agree on where the name was cut.
        EXPECT_TRUE (tessara::isUserPresetFile (files[0]));
        EXPECT_EQ (tessara::readPresetFile (files[0])->name, saved);
    }

    TEST_F (PresetLibraryTest, ListingIsNaturallySortedAndKeepsOnlyExactBrisalNames)
    {
        // These four are saved through the library, so they are the only exact .brisal files in
        // the folder.
        for (const char* name : { "Bass 10", "bass 2", "Air", "X" })
            save (name);

        // Each of these must be left out of the list: an upper-case extension, a newline in the
        // name, another extension, an extension with no name, a folder, and a file one level down.
        rawFile ("X.BRISAL");
        rawFile ("Line\nFeed.brisal");
        rawFile ("notes.txt");
        rawFile (".brisal");
        presets().getChildFile ("Folder.brisal").createDirectory();
        presets().getChildFile ("Sub").getChildFile ("Deep.brisal").create();

        // Natural, case-insensitive order: Air first, then bass 2 before Bass 10 because the
        // numbers compare as 2 below 10, then X.
        EXPECT_EQ (listedNames(), juce::StringArray ({ "Air.brisal", "bass 2.brisal", "Bass 10.brisal", "X.brisal" }));

        EXPECT_TRUE (tessara::isUserPresetFile (presets().getChildFile ("X.brisal")));
        EXPECT_FALSE (tessara::isUserPresetFile (presets().getChildFile ("X.BRISAL")));
        EXPECT_FALSE (tessara::isUserPresetFile (presets().getChildFile ("Sub/Deep.brisal")));
        // A file with the same name outside the presets folder is not a user preset.
        EXPECT_FALSE (tessara::isUserPresetFile (folders.root.getChildFile ("X.brisal")));
    }

    TEST_F (PresetLibraryTest, UpperCaseExtensionIsNeverTakenForThePreset)
    {
        save ("X");
        // Iron 9 makes these bytes differ from the saved X.brisal, whose iron is 2.
        const auto upper = rawFile ("X.BRISAL", "<BRISALPRESET iron=\"9.0\"/>");
        const auto upperBytes = bytesOf (upper);

        // Delete by name removes only the exact lower-case file; the upper-case file keeps its
        // bytes.
        EXPECT_TRUE (tessara::deleteUserPreset ("X"));

        EXPECT_FALSE (presets().getChildFile ("X.brisal").exists());
        EXPECT_EQ (bytesOf (upper), upperBytes);
    }

    TEST_F (PresetLibraryTest, CaseOnlyRenameMovesTheFileAndItsListEntries)
    {
        save ("kick");
        // U: marks a user preset and F: a factory one; the F:Air entry must come through the
        // rename untouched.
        tessara::saveFavourites ({ "U:kick", "F:Air" });
        tessara::pushRecentPreset (true, "kick");

        // Rename returns the name now in use. Only the letter case changes here, yet the result is
        // a single Kick.brisal whose stored name is updated too.
        EXPECT_EQ (tessara::renameUserPreset ("kick", "Kick"), "Kick");

        EXPECT_EQ (listedNames(), juce::StringArray ({ "Kick.brisal" }));
        EXPECT_EQ (tessara::readPresetFile (presets().getChildFile ("Kick.brisal"))->name, "Kick");
        // Only the renamed user entry changes; the order and the factory entry stay the same.
        EXPECT_EQ (tessara::loadFavourites(), juce::StringArray ({ "U:Kick", "F:Air" }));
        EXPECT_EQ (tessara::loadRecentPresets(), juce::StringArray ({ "U:Kick" }));
    }

    TEST_F (PresetLibraryTest, RenameNeverReplacesAnotherPreset)
    {
        save ("kick", 1.0);
        save ("Kick", 2.0); // a different file on a case-sensitive file system
        save ("Snare", 3.0);
        const auto kickBytes = bytesOf (presets().getChildFile ("kick.brisal"));
        const auto otherBytes = bytesOf (presets().getChildFile ("Kick.brisal"));

        // An empty result means the rename was refused: Kick.brisal and Snare.brisal already
        // exist. Afterwards the source and the other file both keep their bytes.
        EXPECT_EQ (tessara::renameUserPreset ("kick", "Kick"), "");
        EXPECT_EQ (tessara::renameUserPreset ("kick", "Snare"), "");

        EXPECT_EQ (bytesOf (presets().getChildFile ("kick.brisal")), kickBytes);
        EXPECT_EQ (bytesOf (presets().getChildFile ("Kick.brisal")), otherBytes);
    }

    TEST_F (PresetLibraryTest, RenameToANameThatSanitisesToItselfKeepsTheListEntries)
    {
        save ("Bass");
        tessara::saveFavourites ({ "U:Bass" });
        tessara::pushRecentPreset (true, "Bass");

        // Bass. sanitises back to Bass, so the rename changes nothing on disk, still reports the
        // name, and leaves the list entries as they are.
        EXPECT_EQ (tessara::renameUserPreset ("Bass", "Bass."), "Bass");

        EXPECT_EQ (tessara::loadFavourites(), juce::StringArray ({ "U:Bass" }));
        EXPECT_EQ (tessara::loadRecentPresets(), juce::StringArray ({ "U:Bass" }));
        EXPECT_TRUE (presets().getChildFile ("Bass.brisal").existsAsFile());
    }

    TEST_F (PresetLibraryTest, RenameOfAnUnreadableFileFailsAndChangesNothing)
    {
        // A DOCTYPE comes before the expected root element, and the library treats such a file as
        // unreadable.
        const auto broken = rawFile ("Broken.brisal", "<!DOCTYPE x><BRISALPRESET/>");
        const auto before = bytesOf (broken);
        tessara::saveFavourites ({ "U:Broken" });

        // Three refusals in turn: the source is unreadable, the source is missing, and the target
        // name sanitises to empty.
        EXPECT_EQ (tessara::renameUserPreset ("Broken", "Fixed"), "");
        EXPECT_EQ (tessara::renameUserPreset ("Missing", "Fixed"), "");
        EXPECT_EQ (tessara::renameUserPreset ("Broken", "Con"), "");

        EXPECT_EQ (bytesOf (broken), before);
        EXPECT_FALSE (presets().getChildFile ("Fixed.brisal").exists());
        EXPECT_EQ (tessara::loadFavourites(), juce::StringArray ({ "U:Broken" }));
        // A metadata edit refuses the same file, and again its bytes are unchanged.
        EXPECT_FALSE (tessara::updatePresetFileMeta ("Broken", {}));
        EXPECT_EQ (bytesOf (broken), before);
    }

    TEST_F (PresetLibraryTest, DeletedPresetCanBeRestoredFromTheDesktopTrash)
    {
        save ("My Bass");
        const auto file = presets().getChildFile ("My Bass.brisal");
        const auto bytes = bytesOf (file);
        tessara::saveFavourites ({ "F:Air", "U:My Bass" });
        tessara::pushRecentPreset (true, "My Bass");

        EXPECT_TRUE (tessara::deleteUserPreset ("My Bass"));

        // The Trash sits under the temporary data folder, in the freedesktop layout with files and
        // info subfolders.
        const auto trash = folders.data.getChildFile ("Trash");
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (bytesOf (trash.getChildFile ("files/My Bass.brisal")), bytes);

        juce::StringArray info;
        info.addLines (trash.getChildFile ("info/My Bass.brisal.trashinfo").loadFileAsString());
        ASSERT_GE (info.size(), 3);
        EXPECT_EQ (info[0], "[Trash Info]");
        // Path holds the absolute original location, with each space written as %20.
        EXPECT_EQ (info[1], "Path=" + presets().getFullPathName().replace (" ", "%20") + "/My%20Bass.brisal");
        // Only the year prefix is compared with the current time. The length check below covers
        // the rest of the timestamp: 32 characters including the key.
        EXPECT_TRUE (info[2].startsWith ("DeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-")));
        EXPECT_EQ (info[2].length(), juce::String ("DeletionDate=2026-01-01T00:00:00").length());

        for (const char* folder : { "Trash", "Trash/files", "Trash/info" })
        {
            struct stat status {};
            ASSERT_EQ (::stat (folders.data.getChildFile (folder).getFullPathName().toRawUTF8(), &status), 0);
            // Each trash folder must be private to its owner, mode 0700, with the group and other
            // bits clear.
            EXPECT_EQ (status.st_mode & 0777, 0700u) << folder;
        }

        // Deleting removes the preset's U: entry from favourites and from the recent list, and
        // keeps F:Air.
        EXPECT_EQ (tessara::loadFavourites(), juce::StringArray ({ "F:Air" }));
        EXPECT_TRUE (tessara::loadRecentPresets().isEmpty());

        // A second preset of that name gets a name of its own in the Trash.
        save ("My Bass");
        // The first trashed copy already holds My Bass.brisal, so the second copy gets .2 before
        // the extension, both in files and in info.
        EXPECT_TRUE (tessara::deleteUserPreset ("My Bass"));
        EXPECT_TRUE (trash.getChildFile ("files/My Bass.2.brisal").existsAsFile());
        EXPECT_TRUE (trash.getChildFile ("info/My Bass.2.brisal.trashinfo").existsAsFile());
    }

    TEST_F (PresetLibraryTest, DeleteOfAMissingPresetReportsFalseAndKeepsTheLists)
    {
        tessara::saveFavourites ({ "U:Ghost" });

        // A missing preset and an empty name both report false, and the favourites entry naming
        // the missing preset stays.
        EXPECT_FALSE (tessara::deleteUserPreset ("Ghost"));
        EXPECT_FALSE (tessara::deleteUserPreset (""));
        EXPECT_EQ (tessara::loadFavourites(), juce::StringArray ({ "U:Ghost" }));
    }

    TEST_F (PresetLibraryTest, TrashingAMissingFileLeavesNoRecord)
    {
        // moveToTrash on a missing file fails and leaves no .trashinfo behind.
        EXPECT_FALSE (vemo::files::moveToTrash (presets().getChildFile ("None.brisal")));
        EXPECT_FALSE (folders.data.getChildFile ("Trash/info/None.brisal.trashinfo").exists());
    }

    TEST_F (PresetLibraryTest, MetadataEditKeepsNameAndValues)
    {
        save ("Pad");

        tessara::PresetMeta meta;
        meta.category = "Keys";
        // Tag cleaning drops the leading #, lowers the case, trims spaces and merges duplicates,
        // so these three inputs become soft and wide.
        meta.tags = { "#Soft", "soft", " WIDE " };
        meta.description = "Wide pad";

        ASSERT_TRUE (tessara::updatePresetFileMeta ("Pad", meta));

        const auto preset = tessara::readPresetFile (presets().getChildFile ("Pad.brisal"));
        ASSERT_TRUE (preset.has_value());
        // Only the metadata changes: the name and the values come from the file as it was, so iron
        // stays at presetNamed's default of 2.
        EXPECT_EQ (preset->name, "Pad");
        EXPECT_EQ (preset->meta.category, "Keys");
        EXPECT_EQ (preset->meta.tags, juce::StringArray ({ "soft", "wide" }));
        EXPECT_EQ (preset->meta.description, "Wide pad");
        EXPECT_DOUBLE_EQ ((double) preset->values["iron"], 2.0);
    }
}
