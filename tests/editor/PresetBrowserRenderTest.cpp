// The preset browser in its states, reached by presses, keys and wheel turns through the window's
// peer, rendered at 1x and 2x into tests/ui-renders for a person to look at, and read at known points.
#include "editor/BrisalPanel.h"
#include "editor/PanelLayout.h"
#include "editor/PresetCallbacks.h"
#include "engine/BrisalProcessor.h"
#include "platform/FactoryPresets.h"
#include "platform/PresetLibrary.h"
#include "platform/PresetLists.h"
#include "platform/Settings.h"
#include "tests/editor/PointerDriver.h"
#include "tests/platform/TemporaryUserFolders.h"
#include "tests/support/PixelProbe.h"
#include "ui/GlassOverlay.h"
#include "ui/PresetBrowser.h"
#include "ui/Theme.h"

#include <array>

#include <gtest/gtest.h>

using vemo::PresetBrowser;
using Item = PresetBrowser::Item;

namespace
{
struct Window : juce::Component
{
    Window() { setSize (1650, 620); }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff172036));
        g.setColour (juce::Colour (0xff0e1424).withAlpha (0.9f));
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (10.0f), 16.0f);
    }
};

struct BrowserRenders : ::testing::Test
{
    TemporaryUserFolders folders;
    BrisalProcessor processor;
    tessara::Platform& platform = processor.getPlatform();
    Window window;
    std::unique_ptr<PresetBrowser> browser;

    void SetUp() override
    {
        auto set = [this] (const juce::String& id, float real) {
            auto* p = processor.apvts.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (real));
        };
        set ("stMode", 2.0f);
        set ("lowGain2", -4.0f);
        set ("lowFreq2", 150.0f);
        tessara::PresetMeta meta;
        meta.category = "Bass";
        meta.tags = { "deep", "mono" };
        meta.description = "Tightens the sides below 150 Hz and keeps the centre full.";
        ASSERT_EQ (platform.saveAsUserPreset ("Bass Low", meta, false), 0);
        set ("stMode", 0.0f);
        set ("highGain", 2.5f);
        set ("iron", 7.0f);
        meta = {};
        meta.category = "Vocals";
        meta.tags = { "air", "bright" };
        meta.description = "A little air on top for a dry vocal.";
        ASSERT_EQ (platform.saveAsUserPreset ("Vocal Air", meta, false), 0);
        ASSERT_TRUE (platform.loadInit());
        tessara::setFactoryPresetHidden (tessara::factoryPresets()[2].name, true);
        tessara::setShowHiddenPresets (true);
        tessara::saveFavourites ({ "F:" + tessara::factoryPresets()[1].name });
        vemo::settings::writeFlag (vemo::settings::keys::presetKeepOpen, true);

        auto c = tessara::ui::presetCallbacks (processor);
        c.loadItem = [this] (const Item& row) {
            if (row.isUser())
                platform.loadUser (row.name);
            else
                platform.loadFactory (row.index, true);
        };
        c.close = [] {};
        c.editItem = [] (const Item&) {};
        c.saveAs = [] {};
        c.keepOpen = [] { return vemo::settings::readFlag (vemo::settings::keys::presetKeepOpen); };
        c.setKeepOpen = [] (bool on) { vemo::settings::writeFlag (vemo::settings::keys::presetKeepOpen, on); };
        browser = std::make_unique<PresetBrowser> (std::move (c));
        browser->setBounds (20, 30, 1610, 560);
        window.addAndMakeVisible (*browser);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pointer::dismissAllDialogs();
    }

    // Saves the window (with windows shown over it) at 1x and 2x for a person to look at, and returns the
    // window's own pictures at 1x and 2x to read.
    std::array<juce::Image, 2> save (const juce::String& name, juce::Array<juce::Component*> over = {})
    {
        pumpMessagesFor (30);
        EXPECT_TRUE (pointer::saveScreenPng (window, over, 1.0f, "browser-" + name + "-1x.png"));
        EXPECT_TRUE (pointer::saveScreenPng (window, over, 2.0f, "browser-" + name + "-2x.png"));
        return { uitest::render (window, 1.0f), uitest::render (window, 2.0f) };
    }

    // A point of the browser (at (20, 30) in the window) in the window's pictures.
    static juce::Point<float> inWindow (juce::Point<float> p) { return p + juce::Point<float> (20.0f, 30.0f); }

    // Row slot i: (262, 140 + 40 i, 1310, 38) for the browser's width of 1610.
    static float rowMiddle (int slot) { return 140.0f + 40.0f * (float) slot + 19.0f; }

    juce::Point<float> rowPoint (int slot, float x = 500.0f) const { return { x, 140.0f + 40.0f * (float) slot + 19.0f }; }

    int slotOf (const juce::String& name)
    {
        const auto rows = browser->rebuildVisible();
        for (int i = 0; i < (int) rows.size(); ++i)
            if (rows[(size_t) i].name == name)
                return i - browser->getScrollOffset();
        return -1;
    }
};

// The selection outline (0xccc2412d) is red; the row fills and text around it are grey-blue.
bool isRed (juce::Colour c)
{
    return (int) c.getRed() > (int) c.getGreen() + 50;
}

// The lightest pixel of an area, as perceived brightness.
float lightest (const juce::Image& image, juce::Rectangle<int> area)
{
    float b = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            b = juce::jmax (b, image.getPixelAt (x, y).getPerceivedBrightness());
    return b;
}
} // namespace

// The browser's states at 1x and 2x; each picture shows at known points what its state means: the
// selection's red outline on its row's left edge, the hovered row's wash, the favourite's accent star,
// the hidden row's half-bright name, a filter's rows, the message of an empty list.
TEST_F (BrowserRenders, StatesShowTheSelectionHoverFavouriteHiddenRowFilterAndEmptyList)
{
    pointer::OnDesktop shown (window);

    // All rows, scrolled to the end where the user rows are, the user preset with tags selected.
    for (int i = 0; i < 30; ++i)
        pointer::wheel (*browser, rowPoint (1), 0.0f, -0.25f);
    ASSERT_GE (slotOf ("Vocal Air"), 0);
    pointer::click (*browser, rowPoint (slotOf ("Vocal Air")));
    pointer::hover (*browser, rowPoint (slotOf ("Bass Low")));
    const auto userRows = save ("user-rows");
    const int selected = slotOf ("Vocal Air"), hovered = slotOf ("Bass Low");
    ASSERT_GE (hovered, 1);
    for (int i = 0; i < 2; ++i)
    {
        const float s = (float) (i + 1);
        SCOPED_TRACE (s);
        const auto& image = userRows[(size_t) i];
        // The outline runs along x 262 .. 263; a plain row has none there.
        EXPECT_TRUE (isRed (pixels::at (image, s, inWindow ({ 262.5f, rowMiddle (selected) }))))
            << pixels::at (image, s, inWindow ({ 262.5f, rowMiddle (selected) })).toDisplayString (true);
        EXPECT_FALSE (isRed (pixels::at (image, s, inWindow ({ 262.5f, rowMiddle (hovered) }))));
        EXPECT_FALSE (isRed (pixels::at (image, s, inWindow ({ 262.5f, rowMiddle (hovered - 1) }))));
        // The hovered row's wash, at the right end of the rows (x 1560), clear of any text.
        const auto wash = pixels::at (image, s, inWindow ({ 1560.0f, rowMiddle (hovered) }));
        const auto plain = pixels::at (image, s, inWindow ({ 1560.0f, rowMiddle (hovered - 1) }));
        EXPECT_GT (wash.getPerceivedBrightness(), plain.getPerceivedBrightness() + 0.03f);
    }

    // Top of the list: Init, a favourite, a hidden row.
    for (int i = 0; i < 30; ++i)
        pointer::wheel (*browser, rowPoint (1), 0.0f, 0.25f);
    EXPECT_EQ (browser->getScrollOffset(), 0);
    const auto factoryRows = save ("factory-rows");
    const int favourite = slotOf (tessara::factoryPresets()[1].name), hidden = slotOf (tessara::factoryPresets()[2].name);
    const int plainRow = slotOf (tessara::factoryPresets()[3].name);
    ASSERT_GE (favourite, 0);
    ASSERT_GE (hidden, 0);
    ASSERT_GE (plainRow, 0);
    for (int i = 0; i < 2; ++i)
    {
        const float s = (float) (i + 1);
        SCOPED_TRACE (s);
        const auto& image = factoryRows[(size_t) i];
        // The star sits centred in the star zone (262, top, 34, 38): filled in the accent for a favourite.
        EXPECT_TRUE (pixels::near (pixels::at (image, s, inWindow ({ 279.0f, rowMiddle (favourite) })), theme::accent(), 12));
        EXPECT_TRUE (pixels::far (pixels::at (image, s, inWindow ({ 279.0f, rowMiddle (plainRow) })), theme::accent(), 80));
        // Names start at x 300; the hidden row's is drawn at half opacity.
        auto nameLight = [&] (int slot)
        { return lightest (image, pixels::area ({ inWindow ({ 300.0f, rowMiddle (slot) - 12.0f }), inWindow ({ 420.0f, rowMiddle (slot) + 12.0f }) }, s)); };
        EXPECT_GT (nameLight (plainRow), 0.85f);
        EXPECT_LT (nameLight (hidden), nameLight (plainRow) - 0.25f);
    }

    // A search.
    pointer::click (*browser, browser->getSearchBox().getBounds().getCentre().toFloat());
    pointer::focus (browser->getSearchBox());
    pointer::type (window, "#air");
    EXPECT_EQ (browser->getSearchBox().getText(), "#air");
    const auto filtered = save ("filtered");
    const int matching = (int) browser->rebuildVisible().size();
    ASSERT_GE (slotOf ("Vocal Air"), 0);
    ASSERT_LT (matching, 8) << "the filter leaves fewer rows than fill the list";
    for (int i = 0; i < 2; ++i)
    {
        const float s = (float) (i + 1);
        SCOPED_TRACE (s);
        // As many rows written as match, the slot after them empty.
        auto written = [&] (int slot)
        { return lightest (filtered[(size_t) i], pixels::area ({ inWindow ({ 270.0f, rowMiddle (slot) - 15.0f }), inWindow ({ 1560.0f, rowMiddle (slot) + 15.0f }) }, s)); };
        EXPECT_GT (written (matching - 1), 0.85f);
        EXPECT_LT (written (matching), 0.3f);
    }

    // A search nothing matches: no rows, the message centred in the list's first 80 (262, 140, 1310, 80).
    pointer::type (window, "zzz");
    EXPECT_EQ (browser->getSearchBox().getText(), "#airzzz");
    const auto noMatch = save ("no-match");
    for (int i = 0; i < 2; ++i)
    {
        const float s = (float) (i + 1);
        SCOPED_TRACE (s);
        EXPECT_LT (lightest (noMatch[(size_t) i], pixels::area ({ inWindow ({ 266.0f, 144.0f }), inWindow ({ 292.0f, 174.0f }) }, s)), 0.3f)
            << "no row's star";
        const auto message = pixels::inkRuns (noMatch[(size_t) i], pixels::area ({ inWindow ({ 262.0f, 140.0f }), inWindow ({ 1572.0f, 220.0f }) }, s),
                                              pixels::brighterThan (0.5f));
        ASSERT_FALSE (message.empty());
        EXPECT_NEAR ((float) (message.front().left + message.back().right) * 0.5f / s, inWindow ({ 262.0f + 655.0f, 0.0f }).x, 3.0f)
            << "the message is centred on the list";
    }
    browser->getSearchBox().clear();

    // The Recent section: only the preset loaded above.
    pointer::click (*browser, browser->sectionBounds (browser->getSections().indexOf ("Recent")).getCentre().toFloat());
    const auto recent = save ("recent");
    for (int i = 0; i < 2; ++i)
    {
        const float s = (float) (i + 1);
        SCOPED_TRACE (s);
        auto written = [&] (int slot)
        { return lightest (recent[(size_t) i], pixels::area ({ inWindow ({ 270.0f, rowMiddle (slot) - 15.0f }), inWindow ({ 1560.0f, rowMiddle (slot) + 15.0f }) }, s)); };
        EXPECT_GT (written (0), 0.85f);
        EXPECT_LT (written (1), 0.3f);
    }
    pointer::click (*browser, browser->sectionBounds (0).getCentre().toFloat());

    // The row menu of a user row, then the rename dialog from it.
    for (int i = 0; i < 30; ++i)
        pointer::wheel (*browser, rowPoint (1), 0.0f, -0.25f);
    // Another test's window on the shared display may take the focus and close the menu: try again then.
    juce::AlertWindow* rename = nullptr;
    for (int attempt = 0; attempt < 5 && rename == nullptr; ++attempt)
    {
        pointer::rightClick (*browser, rowPoint (slotOf ("Bass Low")));
        pumpMessagesFor (100);
        auto* menu = pointer::newestWindow (window);
        if (menu == nullptr)
            continue;
        ASSERT_NE (pointer::menuEntry (*menu, "Rename..."), nullptr);
        if (attempt == 0)
            save ("row-menu", { menu });

        // Keys reach an open menu through its window: down to "Rename..." (the separator is skipped).
        juce::Component::SafePointer<juce::Component> open (menu);
        pumpMessagesFor (300);
        for (int i = 0; i < 4 && open != nullptr; ++i)
            pointer::menuKey (*open, juce::KeyPress::downKey);
        if (open != nullptr)
            pointer::menuKey (*open, juce::KeyPress::returnKey);
        pumpMessagesFor (100);
        rename = dynamic_cast<juce::AlertWindow*> (pointer::topModal());
        juce::PopupMenu::dismissAllActiveMenus();
    }
    ASSERT_NE (rename, nullptr);
    EXPECT_EQ (rename->getName(), "Rename preset");
    save ("rename-dialog", { rename });
    pointer::focus (*rename);
    pointer::key (*rename, juce::KeyPress::escapeKey);
    pumpMessagesFor (30);

    // The delete dialog from the DELETE key.
    pointer::click (browser->getButton (2), browser->getButton (2).getLocalBounds().getCentre().toFloat());
    pumpMessagesFor (30);
    auto* remove = dynamic_cast<juce::AlertWindow*> (pointer::topModal());
    ASSERT_NE (remove, nullptr);
    EXPECT_EQ (remove->getName(), "Delete preset");
    save ("delete-dialog", { remove });
    pointer::focus (*remove);
    pointer::key (*remove, juce::KeyPress::escapeKey);
}

// As the editor shows it: in a glass overlay over the live panel, the overlay scaled so that the list
// fits the view with a margin of 24 (at most 6/7).
TEST_F (BrowserRenders, InAGlassOverlayOverThePanelTheSelectedRowKeepsItsOutline)
{
    const auto size = panelSizeFromLayout();
    juce::Component view;
    view.setSize (size.width, size.height + 40);
    BrisalPanel panel (processor);
    panel.setBounds (0, 40, size.width, size.height);
    view.addAndMakeVisible (panel);
    pointer::OnDesktop shown (view);

    window.removeChildComponent (browser.get());
    auto* list = browser.get();
    vemo::GlassOverlay overlay (view, std::move (browser), { 1610, 560 }, [] {});
    const auto g = juce::jmin (6.0f / 7.0f, ((float) size.width - 24.0f) / 1610.0f, ((float) size.height + 40.0f - 24.0f) / 560.0f);
    overlay.setBounds (0, 0, juce::roundToInt ((float) size.width / g), juce::roundToInt ((float) (size.height + 40) / g));
    overlay.setTransform (juce::AffineTransform::scale (g));
    view.addAndMakeVisible (overlay);
    pumpMessagesFor (50);

    pointer::click (*list, rowPoint (1));
    pointer::hover (*list, rowPoint (3));
    pumpMessagesFor (30);
    EXPECT_TRUE (pointer::saveScreenPng (view, {}, 1.0f, "browser-overlay-1x.png"));
    EXPECT_TRUE (pointer::saveScreenPng (view, {}, 2.0f, "browser-overlay-2x.png"));

    // Scaled by g into the view, the selected row keeps its red outline on its left edge; the next row has none.
    for (float s : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (s);
        const auto image = uitest::render (view, s);
        auto reddest = [&] (int slot)
        {
            int most = -255;
            const auto edge = view.getLocalPoint (list, juce::Point<float> (262.5f, rowMiddle (slot)));
            for (int dx = -2; dx <= 2; ++dx)
            {
                const auto c = image.getPixelAt ((int) std::floor (edge.x * s) + dx, (int) std::floor (edge.y * s));
                most = juce::jmax (most, (int) c.getRed() - (int) c.getGreen());
            }
            return most;
        };
        EXPECT_GT (reddest (1), 20);
        EXPECT_LT (reddest (2), 8);
        EXPECT_LT (reddest (3), 8);
    }

    // The last user row, then DELETE: the dialog over the scaled list.
    for (int i = 0; i < 30; ++i)
        pointer::wheel (*list, rowPoint (1), 0.0f, -0.25f);
    const auto rows = list->rebuildVisible();
    pointer::click (*list, rowPoint ((int) rows.size() - 1 - list->getScrollOffset()));
    ASSERT_EQ (list->getSelectedKey(), "U:Vocal Air");
    pointer::click (list->getButton (2), list->getButton (2).getLocalBounds().getCentre().toFloat());
    pumpMessagesFor (50);
    auto* dialog = dynamic_cast<juce::AlertWindow*> (pointer::topModal());
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (pointer::saveScreenPng (view, { dialog }, 1.0f, "browser-overlay-delete-1x.png"));
    EXPECT_TRUE (pointer::saveScreenPng (view, { dialog }, 2.0f, "browser-overlay-delete-2x.png"));
    pointer::dismissAllDialogs();
    view.removeChildComponent (&overlay);
}
