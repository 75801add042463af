// The CLAP module's preset file chooser in a host that holds two editors, as a user meets it, with real X
// input: the host rebuilding an editor while the chooser's New Folder question is open lives on and leaves
// no window behind, and one editor's closing neither closes nor repaints the other editor's questions,
// which stay answerable; their own editor's closing closes them.
#include "platform/PresetLibrary.h"
#include "tests/clap/ClapTestHost.h"
#include "tests/clap/XWindowGrab.h"
#include "tests/support/XInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace brisal::clap;
using namespace brisal::clap::test;

namespace
{
constexpr int topBarHeight = 40;

// The main menu's row that opens the save chooser (third, when no update is waiting).
constexpr int savePresetFileRow = 2;

struct ClapChooserWindowsTest : ::testing::Test
{
    TestHost host;
    std::unique_ptr<ClapInstance> plugins[2] = { std::make_unique<ClapInstance> (module(), host),
                                                 std::make_unique<ClapInstance> (module(), host) };
    std::unique_ptr<XParentWindow> parents[2];
    bool guiCreated[2] {};
    juce::var layout = juce::JSON::parse (juce::File (BRISAL_LAYOUT_JSON));
    testx::XInput input { [this] (int ms) { runFor (ms); } };

    const Plugin& plugin (int i) const { return plugins[i]->plugin(); }
    const PluginGui* gui (int i) const { return plugins[i]->extension<PluginGui> (guiId); }

    void SetUp() override
    {
        ASSERT_TRUE (layout.isObject()) << BRISAL_LAYOUT_JSON;
        ASSERT_TRUE (input.isOpen());
        ASSERT_NE (gui (0), nullptr);
        tessara::presetsFolder().createDirectory();
        runFor (20);
    }

    void TearDown() override
    {
        for (int i : { 1, 0 })
            if (guiCreated[i])
                closeView (i);
        runFor (100);
    }

    void runFor (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

        do
        {
            for (auto& p : plugins)
                host.runMainLoopOnce (p->plugin());
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        } while (std::chrono::steady_clock::now() < end);
    }

    int layoutWidth() const { return (int) layout["size"][0]; }
    int layoutHeight() const { return (int) layout["size"][1]; }

    void createView (int i)
    {
        ASSERT_TRUE (gui (i)->create (&plugin (i), windowApiX11, false));
        guiCreated[i] = true;
        Window window {};
        window.api = windowApiX11;
        window.x11 = parents[i]->id();
        ASSERT_TRUE (gui (i)->setParent (&plugin (i), &window));
        ASSERT_TRUE (gui (i)->show (&plugin (i)));
    }

    void openView (int i)
    {
        parents[i] = std::make_unique<XParentWindow> ((unsigned int) layoutWidth(), (unsigned int) (layoutHeight() + topBarHeight));
        ASSERT_TRUE (parents[i]->isOpen());
        createView (i);
        ASSERT_TRUE (input.waitUntil ([this, i] { return ! input.screenBounds (parents[i]->id()).isEmpty(); }));
        runFor (400);
    }

    void closeView (int i)
    {
        gui (i)->hide (&plugin (i));
        gui (i)->destroy (&plugin (i));
        guiCreated[i] = false;
    }

    // The host's window goes too, so that nothing of it covers what lies below.
    void closeViewAndWindow (int i)
    {
        closeView (i);
        parents[i].reset();
        runFor (200);
    }

    // The menu key follows the bar's right edge: the bar is laid out for 900 units plus the layout's excess.
    juce::Point<int> menuKey (int i) const
    {
        return input.screenBounds (parents[i]->id()).getPosition()
               + juce::Point<float> (859.2f + 14.5f + (float) (layoutWidth() - 900), 7.0f + 12.5f).roundToInt();
    }

    // Main menu, then "Save preset file…" with the keys: the chooser's window, or 0.
    unsigned long openSaveChooser (int i)
    {
        auto known = input.topLevelWindows();
        input.click (menuKey (i));
        const auto menu = input.waitForNewTopLevel (known);
        EXPECT_NE (menu, 0ul) << "the main menu did not open";
        if (menu == 0)
            return 0;

        for (int row = 0; row <= savePresetFileRow; ++row)
            input.key ("Down");
        known = input.topLevelWindows();
        input.key ("Return");
        const auto chooser = input.waitForNewTopLevel (known);
        EXPECT_NE (chooser, 0ul) << "no save chooser";
        return chooser;
    }

    // The chooser's keys sit on its bottom edge, 26 units high and 10 above it, inside a one-unit frame:
    // NEW FOLDER from 16 units in on the left, SAVE at the right.
    static juce::Point<int> newFolderKey (juce::Rectangle<int> chooser) { return { chooser.getX() + 40, chooser.getBottom() - 24 }; }
    static juce::Point<int> saveKey (juce::Rectangle<int> chooser) { return { chooser.getRight() - 40, chooser.getBottom() - 24 }; }

    // Presses a key of the chooser; the question's window it opens, or 0.
    unsigned long ask (unsigned long chooser, bool newFolder)
    {
        const auto area = input.screenBounds (chooser);
        const auto known = input.topLevelWindows();
        input.click (newFolder ? newFolderKey (area) : saveKey (area));
        const auto question = input.waitForNewTopLevel (known);
        EXPECT_NE (question, 0ul) << (newFolder ? "NEW FOLDER" : "SAVE") << " asked nothing";
        return question;
    }

    // The question's panel beside its title, as the screen shows it.
    juce::Colour panelOf (unsigned long question) const
    {
        const auto area = input.screenBounds (question);
        const auto image = input.grabScreen ({ area.getX() + 12, area.getY() + 16, 1, 1 });
        return image.isValid() ? image.getPixelAt (0, 0) : juce::Colour();
    }

    static bool isTheProductsPanel (juce::Colour c)
    {
        // The menus' slate: dark, its red well under its green, green close to blue.
        return c.getBrightness() < 0.3f && c.getRed() < c.getGreen() && std::abs (c.getGreen() - c.getBlue()) <= 14;
    }
};

std::string hex (juce::Colour c) { return c.toDisplayString (false).toStdString(); }
} // namespace

TEST_F (ClapChooserWindowsTest, AViewRebuiltWhileNewFolderAsksLeavesNoWindowAndTakesAClick)
{
    struct Case
    {
        const char* name;
        bool anotherEditorOpen;
    };

    for (const auto& c : { Case { "the only editor", false }, Case { "another editor open", true } })
    {
        SCOPED_TRACE (c.name);
        openView (0);
        const auto chooser = openSaveChooser (0);
        ASSERT_NE (chooser, 0ul);
        const auto question = ask (chooser, true);
        ASSERT_NE (question, 0ul);
        if (c.anotherEditorOpen)
            openView (1);

        // The host rebuilds its editor window in one go, as a host's "recreate window" does.
        closeView (0);
        createView (0);

        EXPECT_TRUE (input.waitUntilGone (question, 10000)) << "the question stayed on screen";
        EXPECT_TRUE (input.waitUntilGone (chooser, 10000)) << "the chooser stayed on screen";
        runFor (400);

        const auto known = input.topLevelWindows();
        input.click (menuKey (0));
        const auto menu = input.waitForNewTopLevel (known);
        EXPECT_NE (menu, 0ul) << "the rebuilt editor did not take a click on its menu key";
        input.key ("Escape");

        if (c.anotherEditorOpen)
            closeViewAndWindow (1);
        closeViewAndWindow (0);
    }
}

TEST_F (ClapChooserWindowsTest, ClosingTheOtherEditorLeavesTheQuestionsOpenAndAnswerable)
{
    const auto existing = tessara::presetsFolder().getChildFile ("Init.brisal");

    for (bool newFolder : { true, false })
    {
        SCOPED_TRACE (newFolder ? "New Folder" : "File already exists");
        // The save chooser proposes the current preset's name: a file by that name is there to replace.
        ASSERT_TRUE (existing.replaceWithText ("stale"));
        openView (0);
        const auto chooser = openSaveChooser (0);
        ASSERT_NE (chooser, 0ul);
        const auto question = ask (chooser, newFolder);
        ASSERT_NE (question, 0ul);
        const auto panelBefore = panelOf (question);
        EXPECT_TRUE (isTheProductsPanel (panelBefore)) << hex (panelBefore);

        openView (1);
        closeViewAndWindow (1);

        ASSERT_FALSE (input.screenBounds (question).isEmpty()) << "closing the other editor closed the question";
        const auto panelAfter = panelOf (question);
        EXPECT_TRUE (isTheProductsPanel (panelAfter)) << "the question lost the product's look: " << hex (panelAfter);

        // Answered with the keyboard, after a click on its title.
        const auto area = input.screenBounds (question);
        input.click ({ area.getCentreX(), area.getY() + 16 });

        if (newFolder)
        {
            input.type ("Fresh");
            input.key ("Return");
            EXPECT_TRUE (input.waitUntil ([] { return tessara::presetsFolder().getChildFile ("Fresh").isDirectory(); }, 10000))
                << "the answer made no folder";
            EXPECT_TRUE (input.waitUntilGone (question, 10000));
            EXPECT_FALSE (input.screenBounds (chooser).isEmpty()) << "the chooser did not stay open";
            input.key ("Escape");
        }
        else
        {
            input.key ("Return");
            EXPECT_TRUE (input.waitUntil ([&] { return existing.loadFileAsString() != "stale"; }, 10000))
                << "the answer wrote no preset file";
        }

        EXPECT_TRUE (input.waitUntilGone (chooser, 10000));
        closeViewAndWindow (0);
    }
}

TEST_F (ClapChooserWindowsTest, TheirOwnEditorClosingClosesTheQuestionsAndTheChooser)
{
    for (bool newFolder : { true, false })
    {
        SCOPED_TRACE (newFolder ? "New Folder" : "File already exists");
        ASSERT_TRUE (tessara::presetsFolder().getChildFile ("Init.brisal").replaceWithText ("stale"));
        openView (0);
        const auto chooser = openSaveChooser (0);
        ASSERT_NE (chooser, 0ul);
        const auto question = ask (chooser, newFolder);
        ASSERT_NE (question, 0ul);
        openView (1);

        closeViewAndWindow (0);
        EXPECT_TRUE (input.waitUntilGone (question, 10000)) << "the question stayed after its editor closed";
        EXPECT_TRUE (input.waitUntilGone (chooser, 10000)) << "the chooser stayed after its editor closed";

        // The other editor still takes a click.
        const auto known = input.topLevelWindows();
        input.click (menuKey (1));
        const auto menu = input.waitForNewTopLevel (known);
        EXPECT_NE (menu, 0ul) << "the other editor did not take a click on its menu key";
        input.key ("Escape");
        closeViewAndWindow (1);
    }
}
