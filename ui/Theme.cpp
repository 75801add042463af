/*
 * Each tinted colour is computed once, on its first call, by tint from its base entry; the accent
 * is a function-local static that setAccentColour overwrites in place.
 */
#include "ui/Theme.h"

namespace theme
{
juce::Colour tint (juce::Colour base)
{
    const auto source = tintSource();
    // Takes the source's hue and saturation with the base's lightness and alpha; the blend keeps
    // 38% of the base.
    const auto target = juce::Colour::fromHSL (source.getHue(), source.getSaturationHSL(), base.getLightness(),
                                               base.getFloatAlpha());
    return base.interpolatedWith (target, 0.62f);
}

// Each use defines one accessor whose static is made on first call and reused after.
#define THEME_TINTED(name, base)          \
    const juce::Colour& name()            \
    {                                     \
        static const juce::Colour c = tint (base()); \
        return c;                         \
    }

THEME_TINTED (tintedText, text)
THEME_TINTED (tintedMenuBackground, menuBackground)
THEME_TINTED (tintedWidgetBackground, widgetBackground)
THEME_TINTED (tintedOutline, outline)
THEME_TINTED (tintedTextMuted, textMuted)
THEME_TINTED (tintedWindowBackground, windowBackground)
THEME_TINTED (tintedTextDim, textDim)
THEME_TINTED (tintedTextFaint, textFaint)
THEME_TINTED (tintedTextSoft, textSoft)
THEME_TINTED (tintedScrewLight, screwLight)
THEME_TINTED (tintedScrewShade, screwShade)

#undef THEME_TINTED
} // namespace theme

namespace vemo
{
juce::Colour& accentColour()
{
    static juce::Colour accent = theme::accent();
    return accent;
}

void setAccentColour (juce::Colour colour)
{
    accentColour() = colour;
}
} // namespace vemo
