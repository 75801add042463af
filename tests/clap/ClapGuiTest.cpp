// The editor of the CLAP module in a host's X11 window: the API it offers, sizes in physical pixels,
// resize hints and adjusted sizes, the host setting a size and moving the view to another window, both
// read back from the X server, create and destroy while audio runs on another thread, keys typed after
// a click on the top bar, and what the X server shows of the window at scale 1 and 2.
#include "tests/clap/ClapTestHost.h"
#include "tests/clap/XWindowGrab.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/XInput.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <thread>

using namespace brisal::clap;
using namespace brisal::clap::test;

namespace
{
constexpr std::uint32_t blockSize = 256;

struct ClapGuiTest : ::testing::Test
{
    TestHost host;
    std::unique_ptr<ClapInstance> plugin = std::make_unique<ClapInstance> (module(), host);
    const PluginGui* gui = plugin->extension<PluginGui> (guiId);
    const Plugin* p = &plugin->plugin();

    void SetUp() override
    {
        ASSERT_NE (gui, nullptr);
        host.runMainLoopOnce (*p);
    }

    // The host's main loop for a while: X events, JUCE's messages and timers.
    void runFor (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

        while (std::chrono::steady_clock::now() < end)
        {
            host.runMainLoopOnce (*p);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    // Runs the host's main loop until the condition holds; false when it did not within the deadline.
    bool waitFor (const std::function<bool()>& condition, int milliseconds = 8000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

        while (! condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;

            runFor (10);
        }

        return true;
    }

    bool setParent (const XParentWindow& parent)
    {
        Window window {};
        window.api = windowApiX11;
        window.x11 = parent.id();
        return gui->setParent (p, &window);
    }

    // Gives the view the host window as its parent and shows it.
    bool embedIn (const XParentWindow& parent)
    {
        return setParent (parent) && gui->show (p);
    }

    juce::Point<std::uint32_t> size() const
    {
        std::uint32_t w = 0, h = 0;
        EXPECT_TRUE (gui->getSize (p, &w, &h));
        return { w, h };
    }

    juce::Point<std::uint32_t> adjusted (std::uint32_t w, std::uint32_t h) const
    {
        EXPECT_TRUE (gui->adjustSize (p, &w, &h));
        return { w, h };
    }
};
} // namespace

TEST_F (ClapGuiTest, OffersEmbeddedX11Only)
{
    EXPECT_TRUE (gui->isApiSupported (p, windowApiX11, false));
    EXPECT_FALSE (gui->isApiSupported (p, windowApiX11, true));
    EXPECT_FALSE (gui->isApiSupported (p, "win32", false));
    EXPECT_FALSE (gui->isApiSupported (p, "wayland", false));

    const char* api = nullptr;
    bool isFloating = true;
    ASSERT_TRUE (gui->getPreferredApi (p, &api, &isFloating));
    EXPECT_STREQ (api, windowApiX11);
    EXPECT_FALSE (isFloating);

    EXPECT_FALSE (gui->create (p, windowApiX11, true));
    EXPECT_FALSE (gui->create (p, "cocoa", false));
    std::uint32_t w = 0, h = 0;
    EXPECT_FALSE (gui->getSize (p, &w, &h)) << "no window before create";
}

TEST_F (ClapGuiTest, SizesHintsAndAdjustedSizesInPhysicalPixels)
{
    ASSERT_TRUE (gui->create (p, windowApiX11, false));
    EXPECT_FALSE (gui->setScale (p, 2.0)) << "the display's own scale applies";
    EXPECT_EQ (size(), (juce::Point<std::uint32_t> (1092, 565)));

    EXPECT_TRUE (gui->canResize (p));
    GuiResizeHints hints {};
    ASSERT_TRUE (gui->getResizeHints (p, &hints));
    EXPECT_TRUE (hints.canResizeHorizontally);
    EXPECT_TRUE (hints.canResizeVertically);
    EXPECT_TRUE (hints.preserveAspectRatio);
    EXPECT_EQ (hints.aspectRatioWidth, 1092u);
    EXPECT_EQ (hints.aspectRatioHeight, 565u);

    EXPECT_EQ (adjusted (100, 100), (juce::Point<std::uint32_t> (819, 424)));
    EXPECT_EQ (adjusted (5000, 5000), (juce::Point<std::uint32_t> (2184, 1130)));

    for (auto [w, h] : { std::pair<std::uint32_t, std::uint32_t> { 1500, 1500 }, { 2000, 700 }, { 1300, 900 } })
    {
        const auto a = adjusted (w, h);
        EXPECT_NEAR ((double) a.x / (double) a.y, 1092.0 / 565.0, 0.004) << w << " x " << h;
        EXPECT_GE (a.x, 819u);
        EXPECT_LE (a.x, 2184u);
    }

    XParentWindow parent (1400, 900);
    ASSERT_TRUE (parent.isOpen());
    ASSERT_TRUE (embedIn (parent));
    runFor (300);

    ASSERT_TRUE (gui->setSize (p, 1638, 848));
    runFor (100);
    EXPECT_EQ (size(), (juce::Point<std::uint32_t> (1638, 848)));
    EXPECT_TRUE (host.resizeRequests.empty()) << "a size the host set is not asked for again";

    EXPECT_TRUE (gui->hide (p));
    gui->destroy (p);
}

TEST_F (ClapGuiTest, CreatedAndDestroyedWhileAudioRuns)
{
    ASSERT_TRUE (plugin->activate (48000.0, blockSize));
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::vector<float> left (blockSize), right (blockSize);

    for (std::uint32_t i = 0; i < blockSize; ++i)
        left[i] = right[i] = 0.25f * std::sin (0.05f * (float) i);

    std::thread audio ([&]
    {
        while (running.load())
        {
            const auto out = plugin->process ({ left, right }, 2);
            if (std::isfinite (out[0][0]))
                ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    XParentWindow parent (1200, 700);
    ASSERT_TRUE (parent.isOpen());

    for (int round = 0; round < 10; ++round)
    {
        ASSERT_TRUE (gui->create (p, windowApiX11, false)) << round;
        ASSERT_TRUE (embedIn (parent));
        runFor (40);
        EXPECT_EQ (size(), (juce::Point<std::uint32_t> (1092, 565)));
        gui->destroy (p);
        runFor (10);
    }

    running.store (false);
    audio.join();
    EXPECT_GT (blocks.load(), 10);
    plugin->deactivate();
}

// What the X server shows in the host's window at scale 1 and 2 (the grabs stay for a person to look at):
// the editor from the window's corner, the top bar with its bottom line and the lit slot A key, the panel
// under it drawn, not the window's black.
TEST_F (ClapGuiTest, GrabbedFromTheXServerAtScaleOneAndTwoTheEditorFillsTheHostsWindow)
{
    ASSERT_TRUE (gui->create (p, windowApiX11, false));
    XParentWindow parent (2200, 1140);
    ASSERT_TRUE (parent.isOpen());
    ASSERT_TRUE (embedIn (parent));

    struct Shot
    {
        std::uint32_t width, height;
        const char* name;
    };

    for (const auto& shot : { Shot { 1092, 565, "clap_editor_1x.png" }, Shot { 2184, 1130, "clap_editor_2x.png" } })
    {
        if (! parent.fitsOnScreen (shot.width, shot.height))
        {
            std::cout << "[ SKIPPED  ] " << shot.name << " needs a larger X screen (run under a 2560x1440 Xvfb)\n";
            continue;
        }

        ASSERT_TRUE (gui->setSize (p, shot.width, shot.height));
        parent.resize (shot.width, shot.height);
        // The plug-in's window follows the host's through the X server, later under load: wait until the
        // window's far corner is drawn (the assertions below still say what was missing after the deadline).
        const float scale = (float) shot.width / 1092.0f;
        runFor (400);
        auto image = parent.grab (shot.width, shot.height);
        const auto start = std::chrono::steady_clock::now();
        while (image.isValid() && pixels::at (image, scale, { 1060.0f, 548.0f }).getPerceivedBrightness() <= 0.4f
               && std::chrono::steady_clock::now() - start < std::chrono::seconds (10))
        {
            runFor (100);
            image = parent.grab (shot.width, shot.height);
        }
        ASSERT_TRUE (image.isValid()) << shot.name;
        EXPECT_TRUE (saveGrab (image, shot.name));

        SCOPED_TRACE (shot.name);
        // The bar's bottom line (its bottom colour at 0.625 of its channels), slot A lit at x 931 (y 8).
        EXPECT_TRUE (pixels::near (pixels::at (image, scale, { 500.0f, 39.5f }), juce::Colour (0xff333f44), 3));
        EXPECT_TRUE (pixels::near (pixels::at (image, scale, { 934.0f, 14.0f }), juce::Colour (0xffeff0ee), 3));
        // The panel's light faceplate down to the window's bottom corners.
        for (const auto point : { juce::Point<float> (4.0f, 561.0f), juce::Point<float> (1060.0f, 548.0f), juce::Point<float> (546.0f, 300.0f) })
            EXPECT_GT (pixels::at (image, scale, point).getPerceivedBrightness(), 0.4f) << point.toString();
    }

    gui->destroy (p);
}

TEST_F (ClapGuiTest, SecondParentTakesTheViewFromTheFirst)
{
    ASSERT_TRUE (gui->create (p, windowApiX11, false));
    XParentWindow first (1200, 700), second (1200, 700);
    ASSERT_TRUE (first.isOpen() && second.isOpen());

    // Only our view lives in the host's windows: a child of one is the view's own window.
    const auto holdsTheView = [] (const XParentWindow& parent)
    {
        const auto children = parent.children();
        return children.size() == 1 && parent.isViewable (children[0])
               && parent.boundsOf (children[0]).getWidth() == 1092 && parent.boundsOf (children[0]).getHeight() == 565;
    };

    // Docked, undocked, docked again: each time the view moves whole into the window it was given.
    const XParentWindow* steps[] = { &first, &second, &first };

    for (const auto* parent : steps)
    {
        const auto* other = parent == &first ? &second : &first;
        SCOPED_TRACE (parent == &first ? "first" : "second");

        ASSERT_TRUE (setParent (*parent));
        ASSERT_TRUE (gui->show (p));
        EXPECT_TRUE (waitFor ([&] { return holdsTheView (*parent) && other->children().empty(); }))
            << "children: " << parent->children().size() << " in the window given, " << other->children().size()
            << " in the other";
        EXPECT_EQ (size(), (juce::Point<std::uint32_t> (1092, 565)));

        // The view paints in its new window: the top bar's light slate, not the host window's black.
        // The host windows lie on top of each other; the one in front is the one the user sees.
        parent->raise();
        runFor (300);
        const auto image = parent->grab (1092, 565);
        ASSERT_TRUE (image.isValid());
        EXPECT_GT (image.getPixelAt (700, 20).getBrightness(), 0.25f) << "the new window shows nothing";
    }

    gui->destroy (p);
    EXPECT_TRUE (first.children().empty() && second.children().empty()) << "the view's window outlived the view";
}

TEST_F (ClapGuiTest, SetSizeIsTrueOnlyForTheSizeTaken)
{
    ASSERT_TRUE (gui->create (p, windowApiX11, false));
    XParentWindow parent (2200, 1200);
    ASSERT_TRUE (parent.isOpen());
    ASSERT_TRUE (embedIn (parent));
    runFor (200);

    // A size the editor can show is taken and reported true; any other becomes the nearest it can show,
    // and false tells the host to read that back.
    struct Case
    {
        std::uint32_t width, height;
        bool isTaken;
        std::uint32_t shownWidth, shownHeight;
    };

    const Case cases[] = {
        { 1638, 848, true, 1638, 848 },    { 1500, 1500, false, 1500, 776 }, { 500, 300, false, 819, 424 },
        { 5000, 5000, false, 2184, 1130 }, { 1092, 565, true, 1092, 565 },   { 1092, 600, false, 1092, 565 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height));
        EXPECT_EQ (gui->setSize (p, c.width, c.height), c.isTaken);
        EXPECT_EQ (size(), (juce::Point<std::uint32_t> (c.shownWidth, c.shownHeight)));

        const auto shownByX = [&]
        {
            const auto children = parent.children();
            return children.size() == 1 ? parent.boundsOf (children[0]).getWidth() == (int) c.shownWidth
                                              && parent.boundsOf (children[0]).getHeight() == (int) c.shownHeight
                                        : false;
        };
        EXPECT_TRUE (waitFor (shownByX)) << "the view's X window is not the size get_size reports";
    }

    EXPECT_FALSE (gui->setSize (p, 0, 565));
    gui->destroy (p);
}

TEST_F (ClapGuiTest, ReturnAfterAClickOnNextStepsNoFurther)
{
    ASSERT_TRUE (gui->create (p, windowApiX11, false));
    XParentWindow parent (1200, 700);
    ASSERT_TRUE (parent.isOpen());
    ASSERT_TRUE (embedIn (parent));
    testx::XInput input ([this] (int ms) { runFor (ms); });
    ASSERT_TRUE (input.isOpen());
    runFor (300);

    const auto presetName = [this]
    {
        const auto bytes = plugin->saveState();
        const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.data(), (int) bytes.size());
        return xml != nullptr ? xml->getStringAttribute ("presetName") : juce::String();
    };

    // The next key (424, 8, 22 x 23 in the top bar) of the editor at scale 1, at the host window's top-left.
    const auto view = input.screenBounds (parent.id());
    ASSERT_FALSE (view.isEmpty());
    const auto first = presetName();
    input.click (view.getTopLeft() + juce::Point<int> (435, 19));
    ASSERT_TRUE (waitFor ([&] { return presetName() != first; })) << "next did not step";
    const auto stepped = presetName();

    input.key ("Return");
    runFor (600);
    EXPECT_EQ (presetName(), stepped) << "Return pressed the key clicked last";

    // The editor's shortcuts still reach it: Ctrl+Z takes the step back.
    input.key ("z", testx::XInput::ctrl);
    EXPECT_TRUE (waitFor ([&] { return presetName() == first; })) << presetName();

    gui->destroy (p);
}
