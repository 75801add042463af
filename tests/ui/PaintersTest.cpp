/*
 * Tests the kit's painting helpers. It covers how the text colour is chosen on an accent, the box
 * blur on rows and columns with repeated edges, the glass sheen, inner and drop shadows, the
 * disabled glass button, and the drawn symbol paths. Tests that change the shared accent colour
 * use AccentGuard, so that later tests see the colour as it was.
 */
#include "ui/GlassButton.h"
#include "ui/Painters.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
// Restores the shared accent after a test changes it.
struct AccentGuard
{
    // The accent is captured when the guard is made and restored by the destructor, even if an
    // assertion ends the test early.
    juce::Colour saved = vemo::accentColour();
    ~AccentGuard() { vemo::setAccentColour (saved); }
};
} // namespace

TEST (Painters, TextOnAccentIsDarkOnLightAccentAndWhiteOnDark)
{
    AccentGuard guard;
    struct Case
    {
        juce::uint32 accent;
        juce::uint32 text;
    };
    // A light accent gets the menu background colour as its text, and a dark accent gets white.
    const Case cases[] = { { 0xffe4a43c, theme::tintedMenuBackground().getARGB() }, { 0xffc2412d, 0xffffffff } };
    for (const auto& c : cases)
    {
        vemo::setAccentColour (juce::Colour (c.accent));
        EXPECT_EQ (vemo::textOnAccent().getARGB(), c.text);
    }
}

TEST (Painters, BoxBlurKeepsAConstantLineAndRepeatsEdges)
{
    juce::Image image (juce::Image::ARGB, 9, 1, true);
    // A uniform line must come out unchanged, because averaging equal values, with edge pixels
    // repeated, gives the same value again.
    image.clear (image.getBounds(), juce::Colour (0xff804020));
    // Scratch space of 9 × 4 ints, shared by both blur calls below.
    std::vector<int> scratch (9 * 4);
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        vemo::boxBlurRows (9, data, 0, 4, scratch.data(), 9);
    }
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ (image.getPixelAt (x, 0).getARGB(), 0xff804020u) << x;

    // One bright pixel at the left edge counts r + 1 times for the first output.
    juce::Image column (juce::Image::ARGB, 1, 5, true);
    // Only the blue channel carries a value (90), which is why the checks below read getBlue.
    column.setPixelAt (0, 0, juce::Colour (0xff000000u + 90u));
    for (int y = 1; y < 5; ++y)
        column.setPixelAt (0, y, juce::Colour (0xff000000u));
    {
        juce::Image::BitmapData data (column, juce::Image::BitmapData::readWrite);
        // A three-pixel window down the column, as the expected values show. At y 0 the clamped
        // taps read 90, 90 and 0, giving 60. At y 1 they read 90, 0 and 0, giving 30. At y 2 no
        // tap is lit, giving 0.
        vemo::boxBlurColumns (5, data, 0, 1, scratch.data(), 3);
    }
    EXPECT_EQ (column.getPixelAt (0, 0).getBlue(), 60); // (90 + 90 + 0) / 3
    EXPECT_EQ (column.getPixelAt (0, 1).getBlue(), 30);
    EXPECT_EQ (column.getPixelAt (0, 2).getBlue(), 0);
}

TEST (Painters, GlassSheenLeavesEmptyRangesAndAlphaAlone)
{
    juce::Image image (juce::Image::ARGB, 40, 6, true);
    image.clear (image.getBounds(), juce::Colour (0xff406080));
    const auto before = image.createCopy();

    // With 0 as the second argument, the first row must be left exactly as it was.
    vemo::applyGlassSheen (image, 0);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ (image.getPixelAt (x, 0), before.getPixelAt (x, 0));

    juce::Image empty (juce::Image::ARGB, 1, 1, true);
    // A 1 × 1 image with −1 must not fail.
    vemo::applyGlassSheen (empty, -1);

    // With −1 the sheen changes more than 100 of the 240 pixels and keeps every alpha at 255.
    vemo::applyGlassSheen (image, -1);
    int changed = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 40; ++x)
        {
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 255);
            changed += image.getPixelAt (x, y) != before.getPixelAt (x, y);
        }
    EXPECT_GT (changed, 100);
    // Darker on the left, the light bands on the right.
    EXPECT_LT (image.getPixelAt (1, 0).getBrightness(), before.getPixelAt (1, 0).getBrightness());
    EXPECT_GT (image.getPixelAt (29, 0).getBrightness(), before.getPixelAt (29, 0).getBrightness());
}

TEST (Painters, InnerShadowWithLightColourIsAOnePixelTopHighlightInsideOnly)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Path shape;
    shape.addRectangle (10.0f, 10.0f, 20.0f, 20.0f);
    {
        juce::Graphics g (image);
        // A white inner shadow with y offset 1 and radius 0 lights only the top row inside the
        // square, row 10. It lights nothing above, below or outside.
        vemo::drawPathShadow (g, shape, juce::Colours::white, 0.0f, 1.0f, 0.0f);
    }
    EXPECT_EQ (image.getPixelAt (20, 10).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (20, 11).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 9).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 29).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
}

TEST (Painters, DropShadowWithSmallRadiusIsAHardMovedCopy)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Path shape;
    shape.addRectangle (10.0f, 10.0f, 10.0f, 10.0f);
    {
        juce::Graphics g (image);
        // A drop shadow with offset (3, 4) and radius 0.5 is a hard copy moved from x 10..20, y
        // 10..20 to x 13..23, y 14..24. The checks sample just inside and just outside that moved
        // square.
        vemo::drawPathDropShadow (g, shape, juce::Colours::black, 3.0f, 4.0f, 0.5f);
    }
    EXPECT_EQ (image.getPixelAt (13, 14).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (22, 23).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (12, 12).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (23, 24).getAlpha(), 0);
}

TEST (Painters, DisabledGlassButtonIsDrawnAtFortyPercent)
{
    auto bodyAlpha = [] (bool enabled)
    {
        juce::Image image (juce::Image::ARGB, 60, 30, true);
        juce::Graphics g (image);
        // The same button is painted enabled and disabled, and the alpha at its centre is
        // compared. The disabled alpha must be 0.4 times the enabled one, within 0.01.
        vemo::paintGlassButton (g, { 0, 0, 60, 30 }, {}, false, false, enabled, true, false, 14.0f);
        return image.getPixelAt (30, 15).getFloatAlpha();
    };
    EXPECT_NEAR (bodyAlpha (false), 0.4f * bodyAlpha (true), 0.01f);
}

TEST (Symbols, MissingGlyphsHavePathsAndPlainTextHasNone)
{
    // Each listed code point must be treated as a drawn symbol. Its path must be non-empty and fit
    // inside the unit square, with 0.01 tolerance on each side.
    for (juce::juce_wchar c : { 0x2192, 0x25b8, 0x25be, 0x2605, 0x2606, 0x21e5, 0x2630, 0x27f2, 0x21b6, 0x21b7 })
    {
        EXPECT_TRUE (vemo::isDrawnSymbol (c)) << (int) c;
        const auto bounds = vemo::symbolPath (c).getBounds();
        EXPECT_FALSE (bounds.isEmpty()) << (int) c;
        EXPECT_TRUE (juce::Rectangle<float> (-0.01f, -0.01f, 1.02f, 1.02f).contains (bounds)) << (int) c << " " << bounds.toString();
    }
    // Ordinary letters are not drawn symbols, and they get an empty path.
    EXPECT_FALSE (vemo::isDrawnSymbol ('A'));
    EXPECT_TRUE (vemo::symbolPath ('A').isEmpty());
}
