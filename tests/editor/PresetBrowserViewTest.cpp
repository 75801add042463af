// The preset browser bound to a real processor (temporary home folder), shown in a window and driven
// by presses, double clicks, wheel turns and keys through the window's peer; renders for a person to
// look at are written to tests/ui-renders.
#include "editor/PresetCallbacks.h"
#include "engine/BrisalProcessor.h"
#include "platform/FactoryPresets.h"
#include "platform/PresetLibrary.h"
#include "platform/PresetLists.h"
#include "platform/Settings.h"
#include "tests/editor/PointerDriver.h"
#include "tests/platform/TemporaryUserFolders.h"
#include "ui/PresetBrowser.h"

#include <gtest/gtest.h>

using vemo::PresetBrowser;
using Item = PresetBrowser::Item;

namespace
{
// The window the browser is shown over: a switch fills it, the way the panel's controls lie under the list.
struct Window : juce::Component
{
    // The switch under the browser stands for the panel's controls: tests read its toggle state to
    // tell whether a press got past the browser to the window beneath.
    Window()
    {
        beneath.setClickingTogglesState (true);
        addAndMakeVisible (beneath);
        setSize (1650, 620);
    }
    // The switch covers the whole window, so any point the browser does not cover hits it.
    void resized() override { beneath.setBounds (getLocalBounds()); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1b2433)); }

    juce::ToggleButton beneath;
};

// Each test calls open to build the browser. Its callbacks count loads and closes, record each
// loaded name and load the row into the real processor, so tests can check both the counts and
// platform.currentName().
struct BrowserView : ::testing::Test
{
    TemporaryUserFolders folders;
    BrisalProcessor processor;
    tessara::Platform& platform = processor.getPlatform();
    Window window;
    std::unique_ptr<PresetBrowser> browser;
    int loads = 0, closes = 0;
    juce::StringArray loaded;

    // The height decides how many rows show: 560 gives eight, as the first test checks.
    void open (int height = 560)
    {
        auto c = tessara::ui::presetCallbacks (processor);
        c.loadItem = [this] (const Item& row) {
            ++loads;
            loaded.add (row.name);
            if (row.isUser())
                platform.loadUser (row.name);
            else
                platform.loadFactory (row.index, true);
        };
        // Closing is posted, as the editor does it: the overlay goes after the press has been handled.
        c.close = [this] {
            ++closes;
            // Posted, so the browser is not destroyed while it is still handling the press or key
            // that closed it; tests pump messages before they expect browser to be null. The null
            // check covers a second close posted before the first has run.
            juce::MessageManager::callAsync ([this] {
                if (browser != nullptr)
                    window.removeChildComponent (browser.get());
                browser.reset();
            });
        };
        // Reads the stored flag on every call, so setKeepOpen before or after open takes effect on
        // the next press or key.
        c.keepOpen = [] { return vemo::settings::readFlag (vemo::settings::keys::presetKeepOpen); };
        c.setKeepOpen = [] (bool on) { vemo::settings::writeFlag (vemo::settings::keys::presetKeepOpen, on); };
        c.saveAs = [] {};
        browser = std::make_unique<PresetBrowser> (std::move (c));
        browser->setBounds (20, 30, 1610, height);
        window.addAndMakeVisible (*browser);
    }

    void setKeepOpen (bool on) { vemo::settings::writeFlag (vemo::settings::keys::presetKeepOpen, on); }

    // Row slot i spans y 140 + 40 i to 178 + 40 i, so its middle is 19 below the top: slot 2 gives
    // y 219.
    juce::Point<float> rowPoint (int slot, float x = 500.0f) const { return { x, 140.0f + 40.0f * (float) slot + 19.0f }; }

    void TearDown() override { pointer::dismissAllDialogs(); }
};
} // namespace

TEST_F (BrowserView, VisibleRowCountFollowsTheHeight)
{
    open (560);
    EXPECT_EQ (browser->visibleRowCount(), 8);
    browser->setSize (1610, 251);
    EXPECT_EQ (browser->visibleRowCount(), 1);
}

TEST_F (BrowserView, FirstLayoutShowsTheCurrentPresetAsTheThirdRow)
{
    // Nine is loaded before opening: offset 7 leaves it in slot 9 - 7 = 2, the third row.
    ASSERT_TRUE (platform.loadFactory (9, false));
    open();
    EXPECT_EQ (browser->getSelectedKey(), "F:" + tessara::factoryPresets()[9].name);
    EXPECT_EQ (browser->getScrollOffset(), 7);
}

TEST_F (BrowserView, APressInARowGapDoesNothingAndAStarTogglesWithoutLoading)
{
    open();
    pointer::OnDesktop shown (window);
    const auto before = browser->getSelectedKey();

    // y 179 lies between row 0's bottom (178) and row 1's top (180).
    pointer::click (*browser, { 500.0f, 140.0f + 38.0f + 1.0f });
    EXPECT_EQ (loads, 0);
    EXPECT_EQ (browser->getSelectedKey(), before);

    // x 275 falls in the star at the left of row 2, which toggles the favourite without selecting
    // or loading.
    pointer::click (*browser, { 275.0f, rowPoint (2).y });
    EXPECT_EQ (loads, 0);
    EXPECT_EQ (closes, 0);
    const auto key = "F:" + tessara::factoryPresets()[2].name;
    EXPECT_TRUE (tessara::loadFavourites().contains (key));
    EXPECT_TRUE (browser->getFavouriteKeys().contains (key));
}

TEST_F (BrowserView, ArrowKeysSelectAndLoadWhileKeepOpenAndReturnLoadsAndCloses)
{
    // A preset from outside the presets folder: nothing is selected.
    const auto outside = folders.home.getChildFile ("outside.brisal");
    // Exported and loaded from a file outside the presets folder, so the current preset matches no
    // row and nothing starts selected.
    ASSERT_EQ (platform.exportPresetFile (outside, false).code, tessara::Platform::ExportResult::exported);
    ASSERT_TRUE (platform.loadFile (outside));
    setKeepOpen (true);
    open();
    pointer::OnDesktop shown (window);
    ASSERT_TRUE (pointer::focus (*browser));
    EXPECT_EQ (browser->getSelectedKey(), "");

    // With keep open on, Down from no selection selects the first row and loads it.
    EXPECT_TRUE (pointer::key (*browser, juce::KeyPress::downKey));
    EXPECT_EQ (browser->getSelectedKey(), "F:Init");
    EXPECT_EQ (loads, 1);

    // Up at the first row keeps Init selected but loads it again, so loads reaches 2.
    EXPECT_TRUE (pointer::key (*browser, juce::KeyPress::upKey));
    EXPECT_EQ (browser->getSelectedKey(), "F:Init");
    EXPECT_EQ (loads, 2);

    // Nine Downs from Init (index 0) reach index 9; with eight rows shown, offset 2 puts it in
    // slot 7, the last.
    for (int i = 0; i < 9; ++i)
        pointer::key (*browser, juce::KeyPress::downKey);
    EXPECT_EQ (browser->getSelectedKey(), "F:" + tessara::factoryPresets()[9].name);
    EXPECT_EQ (browser->getScrollOffset(), 2); // the ninth row down shows as the last of eight

    // Return loads the selection and closes even with keep open on.
    EXPECT_TRUE (pointer::key (*browser, juce::KeyPress::returnKey));
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (platform.currentName(), tessara::factoryPresets()[9].name);
}

TEST_F (BrowserView, ArrowKeysWithKeepOpenOffOnlySelect)
{
    open();
    pointer::OnDesktop shown (window);
    ASSERT_TRUE (pointer::focus (*browser));
    EXPECT_EQ (browser->getSelectedKey(), "F:Init");
    pointer::key (*browser, juce::KeyPress::downKey);
    EXPECT_EQ (browser->getSelectedKey(), "F:" + tessara::factoryPresets()[1].name);
    EXPECT_EQ (loads, 0);
    // Left is not a key the browser uses, so the peer reports it unused.
    EXPECT_FALSE (pointer::key (*browser, juce::KeyPress::leftKey));
}

TEST_F (BrowserView, WithKeepOpenAClickLoadsAndTheDoubleClickCloses)
{
    setKeepOpen (true);
    open();
    pointer::OnDesktop shown (window);

    pointer::click (*browser, rowPoint (3));
    pumpMessagesFor (20);
    EXPECT_EQ (loads, 1);
    EXPECT_EQ (closes, 0);
    ASSERT_NE (browser, nullptr);

    // The first press loads row 4 (loads becomes 2); the second closes without loading again.
    pointer::doubleClick (*browser, rowPoint (4));
    pumpMessagesFor (20);
    EXPECT_EQ (loads, 2);
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (platform.currentName(), tessara::factoryPresets()[4].name);
    EXPECT_FALSE (window.beneath.getToggleState());
}

TEST_F (BrowserView, WithKeepOpenOffTheSecondPressOfADoubleClickNeverReachesTheWindowBeneath)
{
    open();
    pointer::OnDesktop shown (window);
    // Taken in window coordinates before the browser goes, since the second press must be sent to
    // the window after the first press has closed it.
    const auto at = window.getLocalPoint (browser.get(), rowPoint (5));

    // Keep open is off, so the first press loads and closes; the toggle staying off shows the
    // second press, inside the double-click time, was not handed to the switch.
    pointer::doubleClickInWindow (window, at);
    pumpMessagesFor (20);
    EXPECT_EQ (loads, 1);
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (browser, nullptr);
    EXPECT_FALSE (window.beneath.getToggleState());
    EXPECT_EQ (platform.currentName(), tessara::factoryPresets()[5].name);

    // Once the double-click time has passed, the window beneath takes presses again.
    pumpMessagesFor (juce::MouseEvent::getDoubleClickTimeout() + 100);
    // A plain press at the same point now flips the switch.
    pointer::click (window, at);
    EXPECT_TRUE (window.beneath.getToggleState());
}

TEST_F (BrowserView, WheelScrollsOnlyOnAVerticalTurn)
{
    open();
    pointer::OnDesktop shown (window);
    const auto p = rowPoint (2);

    // A downward turn of 0.2 moves one row down; an upward one moves one back.
    pointer::wheel (*browser, p, 0.0f, -0.2f);
    EXPECT_EQ (browser->getScrollOffset(), 1);
    pointer::wheel (*browser, p, 0.0f, -0.2f);
    EXPECT_EQ (browser->getScrollOffset(), 2);
    pointer::wheel (*browser, p, 0.3f, 0.0f); // sideways
    EXPECT_EQ (browser->getScrollOffset(), 2);
    pointer::wheel (*browser, p, 0.0f, 0.2f);
    EXPECT_EQ (browser->getScrollOffset(), 1);
    // Five upward turns from offset 1 stop at 0, not below.
    for (int i = 0; i < 5; ++i)
        pointer::wheel (*browser, p, 0.0f, 0.2f);
    EXPECT_EQ (browser->getScrollOffset(), 0);
    for (int i = 0; i < 40; ++i)
        pointer::wheel (*browser, p, 0.0f, -0.2f);
    // Forty downward turns stop where the last eight rows fill the list.
    EXPECT_EQ (browser->getScrollOffset(), (int) browser->rebuildVisible().size() - 8);
}

TEST_F (BrowserView, SectionClickFiltersAndTheTooltipIsTheHoveredDescription)
{
    open();
    pointer::OnDesktop shown (window);
    const auto drums = browser->getSections().indexOf ("Drums");
    ASSERT_GE (drums, 0);
    pointer::click (*browser, browser->sectionBounds (drums).getCentre().toFloat());
    EXPECT_EQ (browser->getSelectedSection(), "Drums");
    const auto rows = browser->rebuildVisible();
    ASSERT_FALSE (rows.empty());
    for (const auto& r : rows)
        EXPECT_EQ (r.category, "Drums");

    // The tooltip follows the row under the mouse and clears over a point outside the rows.
    pointer::hover (*browser, rowPoint (0));
    EXPECT_EQ (browser->getTooltip(), rows[0].description);
    pointer::hover (*browser, { 100.0f, 500.0f });
    EXPECT_EQ (browser->getTooltip(), "");
}
