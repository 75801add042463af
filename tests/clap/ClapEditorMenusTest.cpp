// The CLAP module's menus in a host's X11 window, driven with real X input: a menu open when the host
// hides and destroys the view closes with it, and a menu row's tip shows while the pointer rests on it.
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
// The top bar sits above the layout's area, so the host window is made this much taller than the
// layout and every knob centre read from the layout is moved down by it.
constexpr int topBarHeight = 40;

// Members are set up in declaration order: the host comes before the instance, and the instance
// comes before gui and p, which are both read from it. A failed fetch of the GUI extension leaves
// gui null, and SetUp stops on that.
struct ClapEditorMenusTest : ::testing::Test
{
    TestHost host;
    std::unique_ptr<ClapInstance> plugin = std::make_unique<ClapInstance> (module(), host);
    const PluginGui* gui = plugin->extension<PluginGui> (guiId);
    const Plugin* p = &plugin->plugin();
    juce::var layout = juce::JSON::parse (juce::File (BRISAL_LAYOUT_JSON));
    std::unique_ptr<XParentWindow> parent;
    // The waits inside XInput call back into runFor, so the host's main loop keeps running X
    // events and JUCE messages while they poll.
    testx::XInput input { [this] (int ms) { runFor (ms); } };
    // This is true only between openView and closeView, so TearDown destroys a view only when a
    // test left one open and never destroys it twice.
    bool guiCreated = false;

    void SetUp() override
    {
        ASSERT_NE (gui, nullptr);
        ASSERT_TRUE (layout.isObject()) << BRISAL_LAYOUT_JSON;
        ASSERT_TRUE (input.isOpen());
        // One main-loop pass before any test step, so work the instance queued on creation has run
        // before a view is made.
        host.runMainLoopOnce (*p);
    }

    void TearDown() override
    {
        if (guiCreated)
            gui->destroy (p);
        // Runs after any destroy so that work queued by it can run while the instance and host
        // still exist.
        runFor (50);
    }

    void runFor (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

        // A do-while makes at least one pass even for 0 ms, and each pass sleeps 2 ms, so runFor
        // (400) makes up to about 200 passes.
        do
        {
            host.runMainLoopOnce (*p);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        } while (std::chrono::steady_clock::now() < end);
    }

    // The layout's "size" array holds width then height, in layout units.
    int layoutWidth() const { return (int) layout["size"][0]; }
    int layoutHeight() const { return (int) layout["size"][1]; }

    void openView()
    {
        // A layout W units wide and H high gets a host window of W by H + 40 pixels, leaving room
        // for the top bar.
        parent = std::make_unique<XParentWindow> ((unsigned int) layoutWidth(), (unsigned int) (layoutHeight() + topBarHeight));
        ASSERT_TRUE (parent->isOpen());
        // The CLAP calls go in this order: create, then setParent, then show. guiCreated is set
        // right after create, so TearDown cleans up even if a later assertion stops the test.
        ASSERT_TRUE (gui->create (p, windowApiX11, false));
        guiCreated = true;
        Window window {};
        window.api = windowApiX11;
        window.x11 = parent->id();
        ASSERT_TRUE (gui->setParent (p, &window));
        ASSERT_TRUE (gui->show (p));
        // The parent's screen bounds stay empty until the X server has placed it; the 400 ms after
        // that gives the editor time to paint before any input.
        ASSERT_TRUE (input.waitUntil ([this] { return ! input.screenBounds (parent->id()).isEmpty(); }));
        runFor (400);
    }

    void closeView()
    {
        // Hide comes before destroy, as a host closing the view would do; clearing guiCreated
        // stops TearDown from destroying it again.
        gui->hide (p);
        gui->destroy (p);
        guiCreated = false;
    }

    // A point of the view (layout units, the top bar included) on the screen, at scale 1.
    juce::Point<int> onScreen (float x, float y) const
    {
        // At scale 1 one layout unit is one pixel, so a point is the window's screen origin plus
        // the rounded offset.
        return input.screenBounds (parent->id()).getPosition() + juce::Point<float> (x, y).roundToInt();
    }

    juce::Point<int> knob (const char* part) const
    {
        // Layout centres do not count the top bar, so y is moved down by topBarHeight to land on
        // the knob in the window.
        const auto centre = layout["parts"][part]["centre"];
        return onScreen ((float) centre[0], (float) centre[1] + (float) topBarHeight);
    }

    // The menu key follows the bar's right edge: the bar is laid out for 900 units plus the layout's excess.
    juce::Point<int> menuKey() const { return onScreen (859.2f + 14.5f + (float) (layoutWidth() - 900), 7.0f + 12.5f); }
};
} // namespace

TEST_F (ClapEditorMenusTest, AMenuOpenWhenTheHostClosesTheViewClosesWithIt)
{
    struct Case
    {
        const char* name;
        bool rightClickOnHighGain;
    };

    // Each case opens its own view, so the two menus are tested against separate windows.
    for (const auto& c : { Case { "control menu of HIGH GAIN", true }, Case { "main menu", false } })
    {
        SCOPED_TRACE (c.name);
        openView();
        // The top-level windows are listed before the click, so the menu is the one window that
        // appears after it.
        const auto known = input.topLevelWindows();

        if (c.rightClickOnHighGain)
            input.rightClick (knob ("high_gain"));
        else
            input.click (menuKey());

        // A result of 0 means no new top-level window appeared in time.
        const auto menu = input.waitForNewTopLevel (known);
        ASSERT_NE (menu, 0ul) << "the menu did not open";

        // The view is closed while the menu is still open; the menu's window must then go within
        // 10 s.
        closeView();
        EXPECT_TRUE (input.waitUntilGone (menu, 10000)) << "the menu's window stayed mapped after the view went";
        // Dropping the parent and running the loop for 100 ms lets its X window go before the next
        // case's openView makes a new one.
        parent.reset();
        runFor (100);
    }
}

TEST_F (ClapEditorMenusTest, ARowsTipShowsWhileThePointerRestsOnIt)
{
    openView();
    auto known = input.topLevelWindows();
    input.click (menuKey());
    const auto menu = input.waitForNewTopLevel (known);
    ASSERT_NE (menu, 0ul) << "the main menu did not open";

    // "Init preset" is the first row: below the menu's 10-pixel border, 21 pixels high.
    const auto area = input.screenBounds (menu);
    // The listing is taken again after the menu opened, so the next new window can only be the
    // tip.
    known = input.topLevelWindows();
    // Ten pixels of border plus ten more puts the pointer near the middle of the 21-pixel first
    // row, at the menu's horizontal centre.
    input.moveTo ({ area.getCentreX(), area.getY() + 10 + 10 });

    // The longer 15 s deadline covers the time the tip waits for the pointer to rest.
    const auto tip = input.waitForNewTopLevel (known, 15000);
    ASSERT_NE (tip, 0ul) << "no tip appeared over the menu";
    const auto tipArea = input.screenBounds (tip);
    // The tip must sit over or beside the menu it belongs to; both rectangles are printed if it
    // does not.
    EXPECT_TRUE (tipArea.intersects (area)) << tipArea.toString() << " " << area.toString();

    // The saved image covers both the menu and its tip, for a person to look at.
    const auto grab = input.grabScreen (area.getUnion (tipArea));
    ASSERT_TRUE (grab.isValid());
    EXPECT_TRUE (saveGrab (grab, "clap_menu_tip.png"));

    closeView();
    // Both the menu and its tip must go with the view.
    EXPECT_TRUE (input.waitUntilGone (menu, 10000));
    EXPECT_TRUE (input.waitUntilGone (tip, 10000));
}
