// Renders the live panel, with the processor running a signal, at 1x and 2x in the states a user
// meets (ST, L/R editing B, M/S, EQ off, bypass, a soloed band, learn armed, the value editor and the
// handle menu open) into PNG files under the build folder (tests/ui-renders), for a person to look at,
// and reads from the pictures at known points what each state must show.
#include "../platform/MessagePump.h"
#include "../support/ProcessorHarness.h"
#include "../support/PixelProbe.h"
#include "PanelTestSupport.h"
#include "ui/Theme.h"

#include <array>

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

    // The panel at 1x and 2x, saved for a person to look at.
    std::array<juce::Image, 2> renderBoth (const juce::String& state)
    {
        std::array<juce::Image, 2> images;
        for (int scale : { 1, 2 })
        {
            images[(size_t) scale - 1] = snapshot ((float) scale);
            EXPECT_EQ (images[(size_t) scale - 1].getWidth(), 1092 * scale);
            savePng (images[(size_t) scale - 1], "panel-" + state + "-" + juce::String (scale) + "x.png");
        }
        return images;
    }
};

constexpr float scales[] = { 1.0f, 2.0f };

// The mean colour of a ring of radius 5.6 .. 6.4 around a handle's centre: its outline, over its dark disc.
juce::Colour handleRing (const juce::Image& image, float scale, juce::Point<float> centre)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    const auto box = pixels::area ({ centre.x - 7.0f, centre.y - 7.0f, 14.0f, 14.0f }, scale);
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            const float d = juce::Point<float> (((float) x + 0.5f) / scale, ((float) y + 0.5f) / scale).getDistanceFrom (centre);
            if (d < 5.6f || d > 6.4f)
                continue;
            const auto c = image.getPixelAt (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
            ++n;
        }
    return n == 0 ? juce::Colour() : juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
}

// Side A draws amber (0xffffb04a), side B cyan (0xff5cc8e0).
bool isAmber (juce::Colour c) { return (int) c.getRed() > (int) c.getBlue() + 60; }
bool isCyan (juce::Colour c) { return (int) c.getBlue() > (int) c.getRed() + 60; }

// The mean colour inside a part's box (inset by 3), at a scale.
juce::Colour insideBox (const juce::Image& image, float scale, juce::Rectangle<float> box)
{
    return pixels::mean (image, pixels::area (box.reduced (3.0f), scale));
}
} // namespace

// The panel in the states a user meets, at 1x and 2x; each picture must show what its state means.
// Points come from the layout document: screen (58, 21)-(1034, 159), plot x 74 .. 910 for 20 Hz .. 20 kHz,
// 0 dB at y 90; the EQ lamp (30, 280, 28, 28); the EDIT lamps (718 | 760 | 802, 462, 38, 20); the first
// input LED of -24 dB (922, 95, 10, 6); the low-gain knob at (136, 438), the mid-frequency knob at (342, 294),
// both of radius 29.
TEST_F (PanelRender, StatesShowTheirHandlesLampsBypassDimmingAndBubbles)
{
    const juce::Rectangle<float> eqLamp (30, 280, 28, 28), edit1 (760, 462, 38, 20), ledMinus24 (922, 95, 10, 6);

    run();
    const auto st = renderBoth ("st");
    const std::array<juce::Point<float>, 3> handlesA { panel->handlePoint (0), panel->handlePoint (1), panel->handlePoint (2) };

    set ("stMode", 1.0f);
    set ("stereoEdit", 2.0f);
    run();
    const auto lrEditB = renderBoth ("lr-edit-b");
    const std::array<juce::Point<float>, 3> handlesB { panel->handlePoint (0), panel->handlePoint (1), panel->handlePoint (2) };

    set ("stMode", 2.0f);
    set ("stereoEdit", 0.0f);
    run();
    const auto ms = renderBoth ("ms");

    set ("eqIn", 0.0f);
    run();
    const auto eqOff = renderBoth ("eq-off");
    set ("eqIn", 1.0f);

    set ("bypass", 1.0f);
    run();
    const auto bypass = renderBoth ("bypass");
    set ("bypass", 0.0f);

    // A soloed band, hovered so its bubble shows.
    set ("stMode", 0.0f);
    auto solo = panel->handleMenu (1);
    for (juce::PopupMenu::MenuItemIterator it (solo); it.next();)
        if (it.getItem().text == "Solo band")
            it.getItem().action();
    run();
    const auto soloHandle = panel->handlePoint (1), plainHandle = panel->handlePoint (0);
    panel->mouseMove (event (soloHandle));
    const auto soloed = renderBoth ("solo");
    panel->mouseExit (event ({ 0.0f, 0.0f }));

    // MIDI learn armed for the high-pass filter: its lamps pulse (alpha 0.55 + 0.45 sin (t * 0.008)). Four
    // pictures a quarter of the pulse's period (785 ms) apart: one of them shows it near full strength.
    const auto unarmed = renderBoth ("unarmed");
    panel->setLearnMarks ("hpf", {});
    renderBoth ("learn");
    std::array<std::vector<juce::Image>, 2> learn;
    for (size_t i = 0; i < 2; ++i)
    {
        const auto start = juce::Time::getMillisecondCounter();
        for (juce::uint32 quarter = 0; quarter < 4; ++quarter)
        {
            while (juce::Time::getMillisecondCounter() < start + quarter * 196)
                pumpMessagesFor (1);
            learn[i].push_back (snapshot (scales[i]));
        }
    }
    panel->setLearnMarks ({}, {});

    panel->mouseMove (event ({ 136.0f, 438.0f }));
    const auto knobBubble = renderBoth ("knob-bubble");
    panel->mouseExit (event ({ 0.0f, 0.0f }));

    panel->showValueEditor ("midFreq", {});
    const auto valueEditor = renderBoth ("value-editor");
    pumpMessagesFor (10);

    const juce::Colour bubble (0xff061630);
    for (size_t i = 0; i < 2; ++i)
    {
        const float s = scales[i];
        SCOPED_TRACE (s);

        // ST: amber handles on side A's curve; the three EDIT lamps greyed (0x73b4c6cb) over the print.
        for (const auto& h : handlesA)
            EXPECT_TRUE (isAmber (handleRing (st[i], s, h))) << handleRing (st[i], s, h).toDisplayString (true);
        EXPECT_TRUE (pixels::near (insideBox (st[i], s, edit1), pixels::over (juce::Colour (0x73b4c6cb), insideBox (ms[i], s, edit1)), 4));

        // L/R editing side B: cyan handles, and the LEFT / RIGHT legend on its dark box (98, 26, 56, 12).
        for (const auto& h : handlesB)
            EXPECT_TRUE (isCyan (handleRing (lrEditB[i], s, h))) << handleRing (lrEditB[i], s, h).toDisplayString (true);
        EXPECT_TRUE (pixels::near (pixels::at (lrEditB[i], s, { 98.5f, 26.5f }), juce::Colour (0xff07090b), 6));

        // EQ off: the curve lies flat on the 0 dB line, the mid handle (2 kHz, x 631.3) sits on it.
        EXPECT_TRUE (isAmber (pixels::at (eqOff[i], s, { 300.0f, 90.0f }))) << "flat curve";
        EXPECT_FALSE (isAmber (pixels::at (st[i], s, { 300.0f, 90.0f }))) << "the boosted low end lies higher";
        EXPECT_TRUE (isAmber (handleRing (eqOff[i], s, { 631.33f, 90.0f })));
        EXPECT_TRUE (pixels::near (pixels::at (eqOff[i], s, { 631.33f - 4.0f, 90.0f }), juce::Colour (0xff07090b), 12)) << "its dark disc";

        // Bypass: a lit lamp shows at 0.35 of its light (the EQ lamp: lit on, dark with EQ off); the meters keep theirs.
        const auto dark = insideBox (eqOff[i], s, eqLamp), lit = insideBox (st[i], s, eqLamp), dimmed = insideBox (bypass[i], s, eqLamp);
        ASSERT_GT (pixels::rgbDistance (lit, dark), 30.0f) << "the lamp lights";
        EXPECT_NEAR (pixels::rgbDistance (dimmed, dark) / pixels::rgbDistance (lit, dark), 0.35f, 0.1f);
        EXPECT_TRUE (pixels::near (insideBox (bypass[i], s, ledMinus24.expanded (3.0f)), insideBox (st[i], s, ledMinus24.expanded (3.0f)), 6));

        // Solo: the soloed handle is filled with its colour at alpha 89 (clear of its digit); another is not.
        const auto fill = pixels::over (juce::Colour (0xffffb04a).withAlpha ((juce::uint8) 89), juce::Colour (0xff07090b));
        EXPECT_TRUE (pixels::near (pixels::at (soloed[i], s, soloHandle - juce::Point<float> (4.0f, 0.0f)), fill, 10));
        EXPECT_TRUE (pixels::near (pixels::at (soloed[i], s, plainHandle - juce::Point<float> (4.0f, 0.0f)), juce::Colour (0xff07090b), 10));
        // Its bubble above it: top at y - 26.5, 17 high.
        EXPECT_TRUE (pixels::near (pixels::at (soloed[i], s, soloHandle - juce::Point<float> (0.0f, 25.0f)), bubble, 28));

        // Learn: the hit boxes of the hpf lamps, grown by 1.5, outlined in 0xffc2412d.
        for (const auto& control : panel->getControls())
        {
            if (control.parameterId != "hpf")
                continue;
            const juce::Point<float> edge (control.hitArea.getX() - 1.5f, control.hitArea.getCentreY());
            const juce::Colour red (0xffc2412d);
            const float plain = pixels::rgbDistance (pixels::at (unarmed[i], s, edge), red);
            float pulsing = plain;
            for (const auto& picture : learn[i])
                pulsing = juce::jmin (pulsing, pixels::rgbDistance (pixels::at (picture, s, edge), red));
            EXPECT_LT (pulsing, 0.5f * plain) << control.partName;
        }

        // The hovered low-gain knob's bubble: anchored at y 438 - 1.2 * 29 - 12 = 391.2, top 8.5 above that.
        EXPECT_TRUE (pixels::near (pixels::at (knobBubble[i], s, { 136.0f, 384.0f }), bubble, 28));
        EXPECT_TRUE (pixels::far (pixels::at (unarmed[i], s, { 136.0f, 384.0f }), bubble, 40));

        // The value editor over the mid-frequency knob: (342 - 40, 247 - 11, 80, 22) in 0xf0061630.
        EXPECT_TRUE (pixels::near (pixels::at (valueEditor[i], s, { 305.0f, 247.0f }), bubble, 20));
    }
}

// The band-handle menu drawn item by item with the look the panel gives it, over the panel where it
// opens (4 px right of and below the mid handle): its panel's dark border, the ticked row (Q Med, the
// mid Q is 1) with the accent bar at its left edge, and the hovered row (Q Tight) lighter than a plain one.
TEST_F (PanelRender, HandleMenuOpenShowsTheTickedAndHoveredRowsWhereItOpens)
{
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

    // Rows are 21 high (separators 9) inside a border of 10: the header, Reset band, Q Wide, Q Med, Q Tight, Solo band.
    auto rowTop = [&] (const juce::String& text)
    {
        float y = (float) (area.getY() + border);
        for (const auto& row : rows)
        {
            if (row.item.text == text)
                return y;
            y += (float) row.height;
        }
        ADD_FAILURE() << "no row " << text;
        return y;
    };

    for (int scale : { 1, 2 })
    {
        const float s = (float) scale;
        SCOPED_TRACE (s);
        auto image = snapshot (s);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (s));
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

        const float left = (float) area.getX(), inner = left + (float) border;
        EXPECT_TRUE (pixels::near (pixels::at (image, s, { left + 0.5f, (float) area.getCentreY() }), theme::tintedMenuBackground(), 12))
            << "the menu's outer border";
        EXPECT_TRUE (pixels::near (pixels::at (image, s, { inner + 1.0f, rowTop ("Q Med") + 10.5f }), theme::accent(), 6)) << "ticked bar";
        EXPECT_TRUE (pixels::far (pixels::at (image, s, { inner + 1.0f, rowTop ("Q Wide") + 10.5f }), theme::accent(), 80));

        // At the rows' right ends, clear of their text, averaged over two pixel rows against the scan lines.
        auto rightEnd = [&] (const juce::String& text)
        {
            const float x = inner + (float) width - 8.0f, y = rowTop (text) + 9.5f;
            return pixels::mean (image, pixels::area ({ x, y, 4.0f, 2.0f }, s)).getPerceivedBrightness();
        };
        EXPECT_GT (rightEnd ("Q Tight"), rightEnd ("Solo band") + 0.02f) << "the hovered row is lighter";
        EXPECT_NEAR (rightEnd ("Q Wide"), rightEnd ("Solo band"), 0.012f);
    }
}
