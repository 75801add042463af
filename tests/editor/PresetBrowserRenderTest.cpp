// The preset browser in its states, reached by presses, keys and wheel turns through the window's
// peer, rendered at 1x and 2x into tests/ui-renders for a person to look at.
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
#include "ui/GlassOverlay.h"
#include "ui/PresetBrowser.h"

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

    void save (const juce::String& name, juce::Array<juce::Component*> over = {})
    {
        pumpMessagesFor (30);
        EXPECT_TRUE (pointer::saveScreenPng (window, over, 1.0f, "browser-" + name + "-1x.png"));
        EXPECT_TRUE (pointer::saveScreenPng (window, over, 2.0f, "browser-" + name + "-2x.png"));
    }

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
} // namespace

TEST_F (BrowserRenders, States)
{
    pointer::OnDesktop shown (window);

    // All rows, scrolled to the end where the user rows are, the user preset with tags selected.
    for (int i = 0; i < 30; ++i)
        pointer::wheel (*browser, rowPoint (1), 0.0f, -0.25f);
    ASSERT_GE (slotOf ("Vocal Air"), 0);
    pointer::click (*browser, rowPoint (slotOf ("Vocal Air")));
    pointer::hover (*browser, rowPoint (slotOf ("Bass Low")));
    save ("user-rows");

    // Top of the list: Init, a favourite, a hidden row.
    for (int i = 0; i < 30; ++i)
        pointer::wheel (*browser, rowPoint (1), 0.0f, 0.25f);
    EXPECT_EQ (browser->getScrollOffset(), 0);
    save ("factory-rows");

    // A search.
    pointer::click (*browser, browser->getSearchBox().getBounds().getCentre().toFloat());
    pointer::focus (browser->getSearchBox());
    pointer::type (window, "#air");
    EXPECT_EQ (browser->getSearchBox().getText(), "#air");
    save ("filtered");
    browser->getSearchBox().clear();

    // An empty section.
    pointer::click (*browser, browser->sectionBounds (browser->getSections().indexOf ("Recent")).getCentre().toFloat());
    save ("empty-recent");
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
TEST_F (BrowserRenders, InAGlassOverlayOverThePanel)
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
