// The top bar: key layout at the natural and the editor's width, the copy key's flash, clicks on the
// pill and the badge through real window input, tooltips, and what its pictures at 1x and 2x show.
#include "LogoData.h"
#include "tests/support/PeerInput.h"
#include "tests/support/PixelProbe.h"
#include "ui/Theme.h"
#include "ui/TopBar.h"

#include <gtest/gtest.h>

namespace
{
const juce::String arrowAB (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B"));
const juce::String arrowBA (juce::CharPointer_UTF8 ("B \xe2\x86\x92 A"));

std::unique_ptr<juce::Drawable> logo (const char* name)
{
    int size = 0;
    auto* data = LogoData::getNamedResource (name, size);
    auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}

struct Calls
{
    int badge = 0, name = 0, prev = 0, menu = 0;
};

void countCalls (vemo::TopBar& bar, Calls& calls)
{
    bar.onBadgeClicked = [&calls] { ++calls.badge; };
    bar.onPresetNameClicked = [&calls] { ++calls.name; };
    bar.onPrev = [&calls] { ++calls.prev; };
    bar.onMenu = [&calls] { ++calls.menu; };
}
} // namespace

TEST (TopBar, StartsAsTheNaturalBarWithDefaultPresetAndSlotA)
{
    vemo::TopBar bar ("BRISAL EQ");
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 0, 1000, 40));
    EXPECT_EQ (bar.getPresetName(), "Default");
    EXPECT_EQ (bar.getSourceLabel(), "FACTORY");
    EXPECT_TRUE (bar.badgeBounds().isEmpty());
    EXPECT_TRUE (bar.slotAKey.getToggleState());
    EXPECT_FALSE (bar.slotBKey.getToggleState());
    EXPECT_EQ (bar.copyKey.getButtonText(), arrowAB);
}

TEST (TopBar, OnlyTheRightHandKeysFollowTheWidth)
{
    struct Case
    {
        int width;
        int slotA, slotB, copy, menu;
    };

    for (const auto& c : { Case { 1000, 839, 869, 899, 959 }, Case { 1092, 931, 961, 991, 1051 } })
    {
        SCOPED_TRACE (c.width);
        vemo::TopBar bar ("BRISAL EQ");
        bar.setSize (c.width, 40);
        EXPECT_EQ (bar.slotAKey.getX(), c.slotA);
        EXPECT_EQ (bar.slotBKey.getX(), c.slotB);
        EXPECT_EQ (bar.copyKey.getX(), c.copy);
        EXPECT_EQ (bar.menuKey.getX(), c.menu);
        EXPECT_EQ (bar.menuKey.getBounds(), juce::Rectangle<int> (c.menu, 7, 29, 25));

        // The left-hand keys stay where they are.
        EXPECT_EQ (bar.prevKey.getBounds(), juce::Rectangle<int> (114, 8, 22, 23));
        EXPECT_EQ (bar.nextKey.getBounds(), juce::Rectangle<int> (424, 8, 22, 23));
        EXPECT_EQ (bar.redoKey.getBounds(), juce::Rectangle<int> (622, 8, 28, 24));
    }
}

TEST (TopBar, SlotChangeDuringCopiedEndsOnTheNewLabel)
{
    vemo::TopBar bar ("BRISAL EQ");
    bar.showCopied();
    EXPECT_EQ (bar.copyKey.getButtonText(), "COPIED");

    bar.setSlot (1, arrowBA);
    EXPECT_EQ (bar.copyKey.getButtonText(), "COPIED") << "the flash runs its 900 ms";
    EXPECT_TRUE (bar.slotBKey.getToggleState());
    EXPECT_FALSE (bar.slotAKey.getToggleState());

    pumpMessagesFor (1100);
    EXPECT_EQ (bar.copyKey.getButtonText(), arrowBA);
}

TEST (TopBar, CopiedRestoreFindsTheBarGone)
{
    auto bar = std::make_unique<vemo::TopBar> ("BRISAL EQ");
    bar->showCopied();
    bar.reset();
    pumpMessagesFor (1000); // the pending restore must not touch the deleted bar
    SUCCEED();
}

TEST (TopBar, BadgeSitsAtTheRightOfThePillAndItsClickCallsOnlyTheBadge)
{
    vemo::TopBar bar ("BRISAL EQ");
    bar.setBadgeText ("UPDATE 1.0.3");
    const auto badge = bar.badgeBounds();
    EXPECT_NEAR (badge.getRight(), 412.9f, 0.001f);
    EXPECT_FLOAT_EQ (badge.getY(), 11.5f);
    EXPECT_FLOAT_EQ (badge.getHeight(), 16.0f);

    Calls calls;
    countCalls (bar, calls);
    peerinput::ShownOnDesktop shown (bar);
    peerinput::Pointer pointer (bar);

    pointer.click (badge.getCentre());
    EXPECT_EQ (calls.badge, 1);
    EXPECT_EQ (calls.name, 0);

    pointer.click ({ 200.0f, 20.0f });
    EXPECT_EQ (calls.name, 1);
    EXPECT_EQ (calls.badge, 1);
}

TEST (TopBar, RightClickOrDragOnThePillCallsNothing)
{
    vemo::TopBar bar ("BRISAL EQ");
    bar.setBadgeText ("UPDATE 1.0.3");
    Calls calls;
    countCalls (bar, calls);
    peerinput::ShownOnDesktop shown (bar);
    peerinput::Pointer pointer (bar);

    pointer.click ({ 200.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier);
    pointer.click (bar.badgeBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
    pointer.drag ({ 200.0f, 20.0f }, { 260.0f, 22.0f });
    pointer.drag (bar.badgeBounds().getCentre(), { 300.0f, 20.0f });

    EXPECT_EQ (calls.name, 0);
    EXPECT_EQ (calls.badge, 0);
}

TEST (TopBar, KeysCallTheirCallbacksAndEmptyCallbacksAreSafe)
{
    vemo::TopBar bar ("BRISAL EQ");
    Calls calls;
    countCalls (bar, calls);
    peerinput::ShownOnDesktop shown (bar);
    peerinput::Pointer pointer (bar);

    pointer.click (bar.prevKey.getBounds().getCentre().toFloat());
    pointer.click (bar.menuKey.getBounds().getCentre().toFloat());
    pointer.click (bar.nextKey.getBounds().getCentre().toFloat()); // no callback set

    int selected = -1;
    bar.onSelectSlot = [&selected] (int slot) { selected = slot; };
    pointer.click (bar.slotBKey.getBounds().getCentre().toFloat());

    EXPECT_EQ (calls.prev, 1);
    EXPECT_EQ (calls.menu, 1);
    EXPECT_EQ (selected, 1);
}

TEST (TopBar, HoverOutlinesThePillAndTooltipsNameIt)
{
    vemo::TopBar bar ("BRISAL EQ");
    bar.setBadgeText ("UPDATE 1.0.3");
    peerinput::ShownOnDesktop shown (bar);
    peerinput::Pointer pointer (bar);

    pointer.move ({ 200.0f, 20.0f });
    EXPECT_TRUE (bar.isNameHovered());
    EXPECT_TRUE (bar.getTooltip().startsWith ("PRESETS"));

    pointer.move (bar.badgeBounds().getCentre());
    EXPECT_TRUE (bar.getTooltip().startsWith ("UPDATE"));

    pointer.move ({ 700.0f, 20.0f });
    EXPECT_FALSE (bar.isNameHovered());
    EXPECT_EQ (bar.getTooltip(), "");
}

TEST (TopBar, UnchangedPresetRepaintsNothingAndAChangeRepaintsOnlyThePill)
{
    // Stands in for the bar's drawing and writes down every area the bar asks to have drawn again.
    struct RepaintLog : juce::CachedComponentImage
    {
        explicit RepaintLog (juce::Array<juce::Rectangle<int>>& areasToFill) : areas (areasToFill) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            areas.add ({ -1, -1, -1, -1 });
            return false;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.add (area);
            return false;
        }
        void releaseResources() override {}
        juce::Array<juce::Rectangle<int>>& areas;
    };

    vemo::TopBar bar ("BRISAL EQ");
    juce::Array<juce::Rectangle<int>> repainted;
    bar.setCachedComponentImage (new RepaintLog (repainted));
    bar.setVisible (true);
    bar.setPreset ("Warm Vocal", "USER");

    // The smallest whole-pixel rectangle around the pill (141.9, 6.5, 276, 26).
    const juce::Rectangle<int> pill (141, 6, 277, 27);
    struct Case
    {
        const char* name;
        const char* source;
        bool repaintsPill;
    };
    const Case sequence[] = {
        { "Warm Vocal", "USER", false }, { "Warm Vocal", "FILE", true }, { "Warm Vocal", "FILE", false },
        { "Bright Air", "FILE", true },  { "Bright Air", "FILE", false },
    };
    for (const auto& c : sequence)
    {
        repainted.clear();
        bar.setPreset (c.name, c.source);
        juce::StringArray areas;
        for (const auto& area : repainted)
            areas.add (area.toString());
        EXPECT_EQ (areas.joinIntoString (" | "), c.repaintsPill ? pill.toString() : juce::String()) << c.name << " / " << c.source;
        EXPECT_EQ (bar.getPresetName(), c.name);
        EXPECT_EQ (bar.getSourceLabel(), c.source);
    }
    bar.setCachedComponentImage (nullptr);
}

TEST (TopBar, SamePresetDoesNotRepaintAndAChangeStoresBoth)
{
    vemo::TopBar bar ("BRISAL EQ");
    bar.setPreset ("Warm Vocal", "USER");
    EXPECT_EQ (bar.getPresetName(), "Warm Vocal");
    EXPECT_EQ (bar.getSourceLabel(), "USER");
    bar.setPreset ("Warm Vocal", "FILE");
    EXPECT_EQ (bar.getSourceLabel(), "FILE");
}

// What the bar must show, read from its pictures at 1x and 2x (the PNGs stay for a person to look at).
TEST (TopBar, PicturesShowTheLitSlotTheDimmedRedoTheCutNameTheBadgeAndTheHoverOutline)
{
    vemo::TopBar plain ("BRISAL EQ");
    plain.setSize (1092, 40);

    vemo::TopBar dressed ("BRISAL EQ");
    dressed.setSize (1092, 40);
    dressed.setLogos (logo ("symbolreversed_svg"), logo ("wordmarkreversed_svg"));
    dressed.setPreset ("Broadcast Voice Presence With A Very Long Name", "USER");
    dressed.setBadgeText ("UPDATE 1.0.3");
    dressed.setUndoRedoEnabled (true, false);
    dressed.showCopied();

    const juce::Colour lit (0xffeff0ee);          // the light fill of a lit slot key
    const juce::Colour bottomLine (0xff333f44);   // the bar's bottom colour at 0.625 of its channels
    const juce::Colour pill (0xff0b1015);         // the pill: the menu background at 2/3 of its channels
    const juce::Colour badgeFill = pixels::over (theme::accent().withAlpha ((juce::uint8) 0x29), pill);
    // At the editor's width R = 192: slot A at x 931, slot B at 961, both (y 8, 24 x 23).
    const juce::Point<float> insideSlotA (934.0f, 14.0f), insideSlotB (964.0f, 14.0f);

    for (float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto suffix = scale > 1.5f ? "_2x.png" : "_1x.png";
        const auto plainImage = peerinput::renderAt (plain, scale);
        const auto image = peerinput::renderAt (dressed, scale);
        EXPECT_TRUE (peerinput::savePng (plainImage, juce::String ("topbar_fallback") + suffix));
        EXPECT_TRUE (peerinput::savePng (image, juce::String ("topbar_badge_copied") + suffix));

        for (const auto* picture : { &plainImage, &image })
        {
            EXPECT_TRUE (pixels::near (pixels::at (*picture, scale, { 500.0f, 39.5f }), bottomLine, 2));
            // Slot A is on: filled light, with a dark caption; slot B is off: the bar shows through.
            EXPECT_TRUE (pixels::near (pixels::at (*picture, scale, insideSlotA), lit, 3));
            EXPECT_TRUE (pixels::far (pixels::at (*picture, scale, insideSlotB), lit, 80));
            float darkest = 1.0f;
            const auto captionArea = pixels::area ({ 931.0f + 6.0f, 8.0f + 5.0f, 12.0f, 13.0f }, scale);
            for (int y = captionArea.getY(); y < captionArea.getBottom(); ++y)
                for (int x = captionArea.getX(); x < captionArea.getRight(); ++x)
                    darkest = juce::jmin (darkest, picture->getPixelAt (x, y).getPerceivedBrightness());
            EXPECT_LT (darkest, 0.35f) << "the lit key's caption is dark";
        }

        // Without logos: the fallback mark, light, in its left bar (mark units 0..23 across, x 14 + u / 12.8).
        EXPECT_TRUE (pixels::near (pixels::at (plainImage, scale, { 14.4f, 19.5f }), lit, 3));

        // The badge: a faint accent body at its right end, clear of its text (badge right edge at 412.9).
        EXPECT_TRUE (pixels::near (pixels::at (image, scale, { 409.0f, 19.5f }), badgeFill, 6));

        // Undo is enabled, redo disabled: the redo glyph is drawn at 35 % of its alpha.
        auto brightest = [&] (juce::Rectangle<float> key)
        {
            float b = 0.0f;
            const auto a = pixels::area (key, scale);
            for (int y = a.getY(); y < a.getBottom(); ++y)
                for (int x = a.getX(); x < a.getRight(); ++x)
                    b = juce::jmax (b, image.getPixelAt (x, y).getPerceivedBrightness());
            return b;
        };
        const float undo = brightest ({ 588.0f, 8.0f, 28.0f, 24.0f }), redo = brightest ({ 622.0f, 8.0f, 28.0f, 24.0f });
        EXPECT_GT (undo, 0.85f);
        EXPECT_LT (redo, 0.72f);

        // The long name is cut with an ellipsis before the source label, which ends 8 before the badge.
        // Name ink is light and grey; the label's is muted blue; the badge's is warm.
        const auto pillArea = pixels::area ({ 150.0f, 8.0f, 412.9f - 150.0f, 23.0f }, scale);
        const auto nameRuns = pixels::inkRuns (image, pillArea, [] (juce::Colour c)
                                               { return c.getPerceivedBrightness() > 0.6f && std::abs ((int) c.getRed() - (int) c.getBlue()) < 30; });
        const auto labelRuns = pixels::inkRuns (image, pillArea, [] (juce::Colour c)
                                                { return c.getPerceivedBrightness() > 0.2f && (int) c.getBlue() - (int) c.getRed() > 25; });
        ASSERT_FALSE (nameRuns.empty());
        ASSERT_FALSE (labelRuns.empty());
        EXPECT_TRUE (pixels::endsInEllipsis (nameRuns, 12.5f * scale));
        EXPECT_LE (nameRuns.back().right, labelRuns.front().left - juce::roundToInt (2.0f * scale)) << "the name stops before the label";
        EXPECT_GT ((float) nameRuns.back().right, (float) labelRuns.front().left - 20.0f * scale) << "the name runs up to the label";
    }

    // The pill's outline at its bottom edge (y 31.5 .. 32.5, whole pixels at 2x): lighter while hovered.
    EXPECT_TRUE (pixels::near (pixels::at (peerinput::renderAt (dressed, 2.0f), 2.0f, { 300.0f, 32.25f }), juce::Colour (0xff273542), 3));
    {
        peerinput::ShownOnDesktop shown (dressed);
        peerinput::Pointer pointer (dressed);
        pointer.move ({ 200.0f, 20.0f });
        EXPECT_TRUE (dressed.isNameHovered());
        const auto hovered = peerinput::renderAt (dressed, 2.0f);
        EXPECT_TRUE (peerinput::savePng (hovered, "topbar_hovered_2x.png"));
        EXPECT_TRUE (pixels::near (pixels::at (hovered, 2.0f, { 300.0f, 32.25f }), juce::Colour (0xff364757), 3));
    }
}
