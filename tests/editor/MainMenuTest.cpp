// The main menu read as data (rows walked with JUCE's item iterator) on fresh and changed settings, with
// and without an update, with learning armed and controllers mapped; and its actions: settings written,
// one host gesture per oversampling choice, the tooltip window, and folders handed to the opener.
#include "platform/PresetLibrary.h"
#include "online/LogFolder.h"
#include "tests/editor/EditorFixture.h"
#include "tests/online/TestSigning.h"
#include "tests/support/FakeDesktopOpener.h"
#include "tests/support/HostGestureLog.h"

#include <list>

using editortest::describe;
using editortest::EditorFixture;
using editortest::rowNamed;
using editortest::rowsOf;

namespace
{
// Suffix that the expected texts of the load, save and update entries carry; it is kept as one
// constant so each expected string matches the menu's text byte for byte.
const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

// Fixture that reads the editor's main menu as rows and runs their actions. Each menu it builds is
// kept in `menus` until the test ends, because rows and sub-menu pointers taken from a menu point
// into it.
struct MainMenuTest : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        markTourSeen();
    }

    void TearDown() override
    {
        // Leaves the checker with a feed whose latest is 1.0.2, the version the About row shows,
        // so no "Update available" entry stays after a test that served a newer version.
        serveFeed ("1.0.2");
        EditorFixture::TearDown();
    }

    // Signs a feed naming `latest`, lets one check fetch it, then makes every later fetch return
    // an empty string. For example, serveFeed ("1.1.0") makes the menu gain "Update available:
    // 1.1.0" as its second row.
    void serveFeed (const juce::String& latest)
    {
        // The public half of the test keys, so the text that signedText produces passes the
        // checker's signature test.
        checker.feedKey = testKeys().publicKey;
        const auto text = signedText ("{\"product\": \"BRISAL\", \"latest\": \"" + latest + "\"}");
        checker.fetch = [text] (const juce::URL&, const juce::String&, int) { return text; };
        checker.checkFeed (true);
        // Swapped after the check, so only that one check saw the feed.
        checker.fetch = [] (const juce::URL&, const juce::String&, int) { return juce::String(); };
    }

    // Arms learning for the parameter `id`, then feeds a controller message on channel 1 with
    // value 64. applyPending turns the learned controller into a mapping, and the pump lets
    // message-thread work finish. For example, mapController ("midGain", 12) leads the Learn list
    // to show "CC 12" beside midGain.
    void mapController (const juce::String& id, int controller)
    {
        platform.midiMap.startLearn (id);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, 64), 0);
        platform.midiMap.processMidi (midi);
        platform.midiMap.applyPending();
        pumpMessagesFor (10);
    }

    // Builds a fresh main menu and stores it in `menus`, then returns the rows of the named
    // entry's sub-menu. It returns an empty vector when that row has no sub-menu, so a missing
    // sub-menu fails the comparison instead of crashing.
    std::vector<editortest::MenuRow> subMenu (BrisalEditor& editor, const juce::String& name)
    {
        menus.push_back (editor.buildMainMenu());
        const auto rows = rowsOf (menus.back());
        const auto& row = rowNamed (rows, name);
        return row.subMenu != nullptr ? rowsOf (*row.subMenu) : std::vector<editortest::MenuRow> {};
    }

    // A std::list, so pushing a new menu never moves the ones already stored and their rows'
    // pointers stay valid.
    std::list<juce::PopupMenu> menus;
};
} // namespace

TEST_F (MainMenuTest, ListsItsItemsInOrderWithTheUpdateEntryOnlyWhileOneIsAvailable)
{
    auto editor = open();

    // One string per row in describe's form. "-" is a separator, "#ADVANCED" is the section
    // header, and text after "|" is the row's right-hand column.
    const juce::StringArray expected {
        "Init preset", "Load preset file" + ellipsis, "Save preset file" + ellipsis, "Open presets folder", "Show hidden presets|OFF", "-",
        "UI size|100 %", "Keep preset list open|OFF", "Tooltips|ON", "Analyzer|Post", "Quick tour", "-",
        "#ADVANCED", "Oversampling|2x", "-",
        "MIDI learn", "-",
        "Check for updates|ON", "Check now", "-",
        "User manual", "Copy system info", "Open log folder", "About BRISAL EQ|v1.0.2",
    };

    EXPECT_EQ (describe (rowsOf (editor->buildMainMenu())).joinIntoString ("\n"), expected.joinIntoString ("\n"));

    serveFeed ("1.1.0");
    auto withUpdate = expected;
    // Index 1 places the update entry right after "Init preset", ahead of every other row.
    withUpdate.insert (1, "Update available: 1.1.0" + ellipsis);
    EXPECT_EQ (describe (rowsOf (editor->buildMainMenu())).joinIntoString ("\n"), withUpdate.joinIntoString ("\n"));

    // Every top-level entry but the header carries a tooltip row.
    const auto menu = editor->buildMainMenu();
    // Built without recursion, the iterator visits only top-level rows. Each of those rows must be
    // drawn by a custom component that can take a tooltip.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator && ! item.isSectionHeader)
            EXPECT_NE (dynamic_cast<juce::SettableTooltipClient*> (item.customComponent.get()), nullptr) << item.text;
    }
}

TEST_F (MainMenuTest, UiSizeShowsTheScaleAndTicksOnlyAStep)
{
    auto editor = open();

    struct Case
    {
        float scale;
        const char* entry;
        const char* ticked;
    };

    // 1.25 and 0.75 are steps of the list, so their row is ticked. 1.1 is not a step: the right
    // column still reads "110 %", but no row is ticked.
    for (const auto& c : { Case { 1.25f, "125 %", "125 %" }, Case { 1.1f, "110 %", "" }, Case { 0.75f, "75 %", "75 %" } })
    {
        editor->setScale (c.scale, false);
        // Stored so `entry.subMenu` stays valid while its rows are read below.
        menus.push_back (editor->buildMainMenu());
        const auto rows = rowsOf (menus.back());
        const auto& entry = rowNamed (rows, "UI size");
        EXPECT_EQ (entry.right, c.entry);

        juce::StringArray ticked, texts;
        for (const auto& row : rowsOf (*entry.subMenu))
        {
            texts.add (row.text);
            if (row.isTicked)
                ticked.add (row.text);
        }

        // The steps are the same five whatever the current scale.
        EXPECT_EQ (texts.joinIntoString (","), "75 %,100 %,125 %,150 %,200 %");
        EXPECT_EQ (ticked.joinIntoString (","), c.ticked) << c.scale;
    }

    // One choice sets both the open editor's scale and the saved UI size.
    rowNamed (subMenu (*editor, "UI size"), "150 %").action();
    EXPECT_FLOAT_EQ (editor->getScale(), 1.5f);
    EXPECT_FLOAT_EQ (platform.getUiSize(), 1.5f);
}

TEST_F (MainMenuTest, SubMenusOfAFreshInstallation)
{
    auto editor = open();

    // On fresh settings, Post is the analyzer's default and 2x is the oversampling default.
    EXPECT_EQ (describe (subMenu (*editor, "Analyzer")).joinIntoString (","), "Off,Pre,Post|default*");
    EXPECT_EQ (describe (subMenu (*editor, "Oversampling")).joinIntoString (","), "1x,2x|default*,4x");
    EXPECT_EQ (describe (subMenu (*editor, "MIDI learn")).joinIntoString (","),
               "Learn,-,No mappings yet|Right-click a control(off),-,Clear all(off)");

    // Pre is the second of Off, Pre and Post, and it is stored as 1 both in the setting and in the
    // processor's analyser tap.
    rowNamed (subMenu (*editor, "Analyzer"), "Pre").action();
    EXPECT_EQ (vemo::settings::analyzerMode(), 1);
    EXPECT_EQ (processor.analyserTap.load(), 1);
    EXPECT_EQ (rowNamed (rowsOf (editor->buildMainMenu()), "Analyzer").right, "Pre");
}

TEST_F (MainMenuTest, LearnListsEveryParameterInOrderAndMappingsInControllerOrder)
{
    auto editor = open();

    const auto learn = [&]
    {
        const auto midi = subMenu (*editor, "MIDI learn");
        const auto* learnMenu = rowNamed (midi, "Learn").subMenu;
        return learnMenu != nullptr ? rowsOf (*learnMenu) : std::vector<editortest::MenuRow> {};
    };

    auto rows = learn();
    const auto& parameters = processor.getParameters();
    // One Learn row per parameter, in the processor's order. Each row's name is cut to 32
    // characters, as getName (32) does.
    ASSERT_EQ (rows.size(), 30u);
    ASSERT_EQ (parameters.size(), 30);

    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (rows[(size_t) i].text, parameters[i]->getName (32)) << i;

    // CC 12 is mapped before CC 7, so the "Forget" rows below are ordered by controller number and
    // not by the order of mapping.
    mapController ("midGain", 12);
    mapController ("lowFreq", 7);
    // Learning is left armed with no controller. This adds "Cancel learn" with iron's name and
    // ticks iron in the Learn list, and it does not count as a mapping.
    platform.midiMap.startLearn ("iron");

    const auto midGainName = processor.apvts.getParameter ("midGain")->getName (32);
    const auto lowFreqName = processor.apvts.getParameter ("lowFreq")->getName (32);
    const auto ironName = processor.apvts.getParameter ("iron")->getName (32);

    menus.push_back (editor->buildMainMenu());
    // The count covers the two mappings only; the armed learn for iron adds nothing.
    EXPECT_EQ (rowNamed (rowsOf (menus.back()), "MIDI learn").right, "2 CC");
    EXPECT_EQ (describe (subMenu (*editor, "MIDI learn")).joinIntoString (","),
               "Learn,Cancel learn|" + ironName + ",-,Forget CC 7  " + lowFreqName + ",Forget CC 12  " + midGainName + ",-,Clear all");

    rows = learn();
    EXPECT_TRUE (rowNamed (rows, ironName).isTicked);
    EXPECT_EQ (rowNamed (rows, midGainName).right, "CC 12");
    EXPECT_EQ (rowNamed (rows, lowFreqName).right, "CC 7");

    rowNamed (subMenu (*editor, "MIDI learn"), "Forget CC 7  " + lowFreqName).action();
    // ccOfParam gives -1 for a parameter that has no controller.
    EXPECT_EQ (platform.midiMap.ccOfParam ("lowFreq"), -1);

    rowNamed (subMenu (*editor, "MIDI learn"), "Cancel learn").action();
    EXPECT_TRUE (platform.midiMap.learnTarget().isEmpty());

    rowNamed (subMenu (*editor, "MIDI learn"), "Clear all").action();
    EXPECT_TRUE (platform.midiMap.mappings().empty());
    menus.push_back (editor->buildMainMenu());
    EXPECT_EQ (rowNamed (rowsOf (menus.back()), "MIDI learn").right, "");
    EXPECT_EQ (describe (subMenu (*editor, "MIDI learn")).joinIntoString (","),
               "Learn,-,No mappings yet|Right-click a control(off),-,Clear all(off)");

    // Choosing a parameter's row in the Learn list arms learning for that parameter's id.
    rowNamed (learn(), midGainName).action();
    EXPECT_EQ (platform.midiMap.learnTarget(), "midGain");
}

TEST_F (MainMenuTest, AnOversamplingChoiceIsOneHostGesture)
{
    auto editor = open();
    auto* os = processor.apvts.getParameter ("os");
    // The log records begin, set and end events for the oversampling parameter's index.
    testsupport::HostGestureLog log (os->getParameterIndex(), 2);
    processor.addListener (&log);

    rowNamed (subMenu (*editor, "Oversampling"), "4x").action();
    // Removed before `log` goes out of scope, because the fixture's processor outlives it and
    // would otherwise keep a dangling listener.
    processor.removeListener (&log);

    // A single gesture around a single set. 4x is the last of three choices, so its normalised
    // value is 1.00.
    EXPECT_EQ (log.events.joinIntoString (" "), "begin set(1.00) end");
    EXPECT_EQ (rowNamed (rowsOf (editor->buildMainMenu()), "Oversampling").right, "4x");
}

TEST_F (MainMenuTest, SettingItemsWriteTheirSettingAtOnce)
{
    auto editor = open();
    // Tooltips are on in fresh settings, so the editor starts with a tooltip window.
    ASSERT_NE (editor->getTooltipWindow(), nullptr);

    rowNamed (rowsOf (editor->buildMainMenu()), "Tooltips").action();
    EXPECT_EQ (editor->getTooltipWindow(), nullptr);
    EXPECT_FALSE (vemo::settings::readFlag (vemo::settings::keys::tooltips));
    EXPECT_EQ (rowNamed (rowsOf (editor->buildMainMenu()), "Tooltips").right, "OFF");

    rowNamed (rowsOf (editor->buildMainMenu()), "Tooltips").action();
    ASSERT_NE (editor->getTooltipWindow(), nullptr);
    // The window that comes back with "Tooltips" stays always on top.
    EXPECT_TRUE (editor->getTooltipWindow()->isAlwaysOnTop());

    // Each toggle flips the row's right column between ON and OFF.
    for (const auto* item : { "Show hidden presets", "Keep preset list open", "Check for updates" })
    {
        const auto before = rowNamed (rowsOf (editor->buildMainMenu()), item).right;
        rowNamed (rowsOf (editor->buildMainMenu()), item).action();
        EXPECT_NE (rowNamed (rowsOf (editor->buildMainMenu()), item).right, before) << item;
    }

    // Saved to the file at once, as another editor or the next session reads it.
    const auto saved = vemo::settings::settingsFilePath().loadFileAsString();
    EXPECT_TRUE (saved.contains ("showHiddenPresets")) << saved;
    EXPECT_TRUE (saved.contains ("presetKeepOpen")) << saved;
    EXPECT_TRUE (saved.contains ("checkForUpdates")) << saved;
    EXPECT_TRUE (BrisalEditor::presetKeepOpenSetting());

    // Actions that need the editor do nothing once it has gone.
    auto quickTour = rowNamed (rowsOf (editor->buildMainMenu()), "Quick tour").action;
    auto about = rowNamed (rowsOf (editor->buildMainMenu()), "About BRISAL EQ").action;
    about();
    EXPECT_NE (editor->getAboutCard(), nullptr);
    editor.reset();
    quickTour();
    about();
}

TEST_F (MainMenuTest, FolderItemsCreateTheFolderAndOpenOnlyAFolder)
{
    auto editor = open();
    // Records the paths it is asked to open, so nothing opens on the desktop.
    testsupport::FakeDesktopOpener desktop;
    auto& opened = desktop.opened;

    struct Case
    {
        const char* item;
        juce::File folder;
    };

    for (const auto& c : { Case { "Open presets folder", tessara::presetsFolder() }, Case { "Open log folder", vemo::online::logFolder() } })
    {
        opened.clear();
        // Deleted first, so the action must create the folder itself.
        c.folder.deleteRecursively();
        rowNamed (rowsOf (editor->buildMainMenu()), c.item).action();
        // Lets any message posted by the action run before the checks.
        pumpMessagesFor (10);
        EXPECT_TRUE (c.folder.isDirectory()) << c.item;
        // Exactly one path is opened, and it is the folder's own full path.
        EXPECT_EQ (opened.joinIntoString ("|"), c.folder.getFullPathName()) << c.item;

        // A file in the folder's place is neither replaced nor opened.
        opened.clear();
        c.folder.deleteRecursively();
        // A plain file now stands at the folder's path.
        ASSERT_TRUE (c.folder.replaceWithText ("not a folder"));
        rowNamed (rowsOf (editor->buildMainMenu()), c.item).action();
        pumpMessagesFor (10);
        EXPECT_TRUE (opened.isEmpty()) << c.item;
        EXPECT_TRUE (c.folder.existsAsFile());
        // Removed so the path is free for the next case and later tests.
        c.folder.deleteFile();
    }
}
