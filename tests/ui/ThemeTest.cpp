/*
 * Checks the theme's colours against fixed ARGB reference values. A table pairs each base colour
 * with its tinted accessor, and one loop checks both the accessor and theme::tint against the same
 * value. Further tests check that tint keeps alpha, that the shared accent starts at its reference
 * value and holds what is set, and that the look-and-feel takes its slider, tick, tooltip and
 * scheme colours from the palette.
 */
#include "ui/LookAndFeels.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
// One row per palette colour: the loop needs both getters so it can compare the two ways of
// reaching the tinted value.
struct TintCase
{
    const char* name;
    juce::Colour (*base)();
    const juce::Colour& (*derived)();
    // Packed as 0xAARRGGBB, the same form that getARGB returns.
    juce::uint32 expected;
};

const TintCase tintCases[] = {
    { "text", theme::text, theme::tintedText, 0xffeff0ee },
    { "menuBackground", theme::menuBackground, theme::tintedMenuBackground, 0xff111820 },
    { "widgetBackground", theme::widgetBackground, theme::tintedWidgetBackground, 0xff273542 },
    { "outline", theme::outline, theme::tintedOutline, 0xff364757 },
    { "textMuted", theme::textMuted, theme::tintedTextMuted, 0xff647d8d },
    { "windowBackground", theme::windowBackground, theme::tintedWindowBackground, 0xff1b2631 },
    { "textDim", theme::textDim, theme::tintedTextDim, 0xffb1bfc7 },
    { "textFaint", theme::textFaint, theme::tintedTextFaint, 0xff889dab },
    { "textSoft", theme::textSoft, theme::tintedTextSoft, 0xffd3dbe0 },
    { "screwLight", theme::screwLight, theme::tintedScrewLight, 0xffeaedef },
    { "screwShade", theme::screwShade, theme::tintedScrewShade, 0xff4b6070 },
};
} // namespace

TEST (Theme, DerivedColoursMatchTheirReferenceValues)
{
    for (const auto& c : tintCases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.derived().getARGB(), c.expected);
        // Tinting the base on the spot must give the accessor's value, so the two paths cannot
        // drift apart.
        EXPECT_EQ (theme::tint (c.base()).getARGB(), c.expected);
    }
}

TEST (Theme, TintKeepsAlpha)
{
    EXPECT_EQ (theme::tint (theme::danger()).getAlpha(), theme::danger().getAlpha());
    // A fully transparent input stays at alpha 0 after tinting.
    EXPECT_EQ (theme::tint (juce::Colour (0x00000000u)).getAlpha(), 0);
}

TEST (Theme, AccentStartsAsPaletteAccentAndKeepsWhatIsSet)
{
    const auto before = vemo::accentColour();
    // Holds only if no earlier test in this process has left another accent set.
    EXPECT_EQ (before.getARGB(), 0xffe4a43cu) << "no editor has set the product accent in this process yet";

    vemo::setAccentColour (theme::productAccent());
    EXPECT_EQ (vemo::accentColour().getARGB(), 0xffc2412du);
    // Puts the starting accent back so later tests see it.
    vemo::setAccentColour (before);
}

TEST (Theme, VemoLookAndFeelPaintsSlidersTicksAndTooltipsInThePalette)
{
    vemo::VemoLookAndFeel look;
    EXPECT_EQ (look.findColour (juce::Slider::thumbColourId).getARGB(), 0xffe4a43cu);
    // The same accent, but at alpha 0x99.
    EXPECT_EQ (look.findColour (juce::Slider::trackColourId).getARGB(), 0x99e4a43cu);
    EXPECT_EQ (look.findColour (juce::Slider::rotarySliderFillColourId).getARGB(), 0xffe4a43cu);
    EXPECT_EQ (look.findColour (juce::ToggleButton::tickColourId).getARGB(), 0xffe4a43cu);
    EXPECT_EQ (look.findColour (juce::TooltipWindow::backgroundColourId).getARGB(), 0xfff3ead3u);
    EXPECT_EQ (look.findColour (juce::TooltipWindow::textColourId).getARGB(), 0xff1d1a10u);
    EXPECT_EQ (look.findColour (juce::TooltipWindow::outlineColourId).getARGB(), 0x00000000u);

    const auto scheme = look.getCurrentColourScheme();
    EXPECT_EQ (scheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::highlightedFill).getARGB(), 0xffe4a43cu);
    EXPECT_EQ (scheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::highlightedText).getARGB(), 0xff0e1424u);
    EXPECT_EQ (scheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultFill).getARGB(), 0xff323e5cu);
}
