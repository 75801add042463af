// Renders the live panel, with the processor running a signal, at 1x and 2x in the states a user
// meets (ST, L/R editing B, M/S, EQ off, bypass, a soloed band, learn armed, the value editor and the
// handle menu open) into PNG files under the build folder (tests/ui-renders), for a person to look at.
// The assertions guard what the pictures must show.
#include "../platform/MessagePump.h"
#include "../support/ProcessorHarness.h"
#include "PanelTestSupport.h"

namespace
{
juce::File renderFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("ui-renders");
    folder.createDirectory();
    return folder;
}

void savePng (const juce::Image& image, const juce::String& name)
{
    auto file = renderFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    ASSERT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << name;
}

struct PanelRender : paneltest::PanelFixture
{
    static constexpr double rate = 48000.0;
    static constexpr int block = 512;

    PanelRender()
    {
        testsupport::prepare (processor, rate, block);
        panel->setAnalyzerMode (2);
        set ("lowGain", 4.0f);
        set ("midFreq", 2000.0f);
        set ("midGain", -3.0f);
        set ("highGain", 2.0f);
        set ("hpf", 2.0f);
        set ("lowGain2", -2.0f);
        set ("midFreq2", 500.0f);
        set ("midGain2", 5.0f);
        set ("highGain2", -4.0f);
        set ("iron", 3.0f);
    }

    // Music-like noise, louder on the left, then a few display ticks.
    void run (int ticks = 10)
    {
        for (int i = 0; i < ticks; ++i)
        {
            auto signal = testsupport::noise (1600, 0.35f, 7 + i);
            for (size_t k = 1; k < signal.size(); ++k)
            {
                signal.left[k] = 0.35f * signal.left[k] + 0.65f * signal.left[k - 1];
                signal.right[k] = 0.8f * (0.35f * signal.right[k] + 0.65f * signal.right[k - 1]);
            }
            testsupport::process (processor, signal, block);
            panel->refreshFromProcessor();
        }
    }

    juce::Image snapshot (float scale) { return panel->createComponentSnapshot (panel->getLocalBounds(), true, scale); }

    void renderBoth (const juce::String& state)
    {
        for (int scale : { 1, 2 })
        {
            const auto image = snapshot ((float) scale);
            ASSERT_EQ (image.getWidth(), 1092 * scale);
            savePng (image, "panel-" + state + "-" + juce::String (scale) + "x.png");
        }
    }
};
} // namespace

TEST_F (PanelRender, StatesAtOneAndTwoTimes)
{
    run();
    renderBoth ("st");

    set ("stMode", 1.0f);
    set ("stereoEdit", 2.0f);
    run();
    renderBoth ("lr-edit-b");

    set ("stMode", 2.0f);
    set ("stereoEdit", 0.0f);
    run();
    renderBoth ("ms");

    set ("eqIn", 0.0f);
    run();
    renderBoth ("eq-off");
    set ("eqIn", 1.0f);

    set ("bypass", 1.0f);
    run();
    renderBoth ("bypass");
    set ("bypass", 0.0f);

    // A soloed band, hovered so its bubble shows.
    set ("stMode", 0.0f);
    auto solo = panel->handleMenu (1);
    for (juce::PopupMenu::MenuItemIterator it (solo); it.next();)
        if (it.getItem().text == "Solo band")
            it.getItem().action();
    run();
    panel->mouseMove (event (panel->handlePoint (1)));
    renderBoth ("solo");
    panel->mouseExit (event ({ 0.0f, 0.0f }));

    panel->setLearnMarks ("hpf", {});
    renderBoth ("learn");
    panel->setLearnMarks ({}, {});

    panel->mouseMove (event (centreOf ("low_gain")));
    renderBoth ("knob-bubble");
    panel->mouseExit (event ({ 0.0f, 0.0f }));

    panel->showValueEditor ("midFreq", {});
    renderBoth ("value-editor");
    pumpMessagesFor (10);
}

TEST_F (PanelRender, HandleMenuOpen)
{
    // The menu drawn item by item with the look the panel gives it, over the panel, where it opens.
    set ("stMode", 1.0f);
    run();
    auto menu = panel->handleMenu (1);
    auto& look = panel->menuLook();
    const juce::PopupMenu::Options options;

    struct Row
    {
        juce::PopupMenu::Item item;
        int height;
    };
    std::vector<Row> rows;
    int width = 0, height = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, 22, w, h, options);
        rows.push_back ({ item, h });
        width = std::max (width, w);
        height += h;
    }
    const int border = look.getPopupMenuBorderSizeWithOptions (options);
    const auto h = panel->handlePoint (1);
    const juce::Rectangle<int> area (juce::roundToInt (h.x) + 4, juce::roundToInt (h.y) + 4, width + 2 * border, height + 2 * border);
    ASSERT_LT (area.getBottom(), panel->getHeight());

    for (int scale : { 1, 2 })
    {
        auto image = snapshot ((float) scale);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            g.setOrigin (area.getPosition());
            g.reduceClipRegion (0, 0, area.getWidth(), area.getHeight());
            look.drawPopupMenuBackgroundWithOptions (g, area.getWidth(), area.getHeight(), options);
            int y = border;
            for (auto& row : rows)
            {
                const juce::Rectangle<int> r (border, y, width, row.height);
                if (row.item.isSectionHeader)
                    look.drawPopupMenuSectionHeaderWithOptions (g, r, row.item.text, options);
                else
                    look.drawPopupMenuItemWithOptions (g, r, row.item.text == "Q Tight", row.item, options);
                y += row.height;
            }
        }
        savePng (image, "panel-handle-menu-" + juce::String (scale) + "x.png");
    }
}
