/*
 * Paints the kit's keys. GlassButton passes its bounds and state to paintGlassButton, which draws
 * either a faint sheen-tinted glass body or, for the accent style, hands off to paintFilledButton
 * with the shared accent colour. Both bodies end in drawCaption, which sets the caption in the
 * condensed bold face. textOn picks the caption colour from the fill's brightness, so any fill
 * gets readable text, and disabled keys draw everything at 40 % alpha.
 */
#include "ui/GlassButton.h"

#include "ui/Fonts.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

namespace vemo
{
GlassButton::GlassButton (const juce::String& name, bool isAccentStyle) : juce::Button (name), accentStyle (isAccentStyle)
{
}

void GlassButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    // The area is inset by one pixel on every side and clamped at zero, so a button 2 pixels wide
    // or less paints an empty area rather than a negative one.
    paintGlassButton (g, { 1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight() - 2, 0) },
                      getButtonText(), isHighlighted, isDown, isEnabled(), accentStyle, active, 14.0f);
}

juce::Colour textOn (juce::Colour fill)
{
    // A fill above 0.55 perceived brightness counts as light and gets the dark menu background as
    // its text colour; a fill at or below that gets opaque white.
    return fill.getPerceivedBrightness() > 0.55f ? theme::tintedMenuBackground() : juce::Colour (0xffffffffu);
}

juce::Colour textOnAccent()
{
    return textOn (accentColour());
}

namespace
{
// The rim sits half a pixel inside the body so its one-pixel line is not cut by the edge.
juce::Rectangle<float> rimOf (juce::Rectangle<float> area)
{
    return { area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f), juce::jmax (area.getHeight() - 1.0f, 0.0f) };
}

// Pressed keys show their caption a pixel lower.
void drawCaption (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, juce::Colour colour, bool isDown,
                  float textHeight)
{
    g.setColour (colour);
    drawSymbolText (g, text, area.withY (isDown ? area.getY() + 1.0f : area.getY()), juce::Justification::centred,
                    makeFont (2, textHeight, 0.08f), false);
}
} // namespace

void paintFilledButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, juce::Colour fill,
                        bool isHighlighted, bool isDown, bool isEnabled, float textHeight)
{
    // f scales every alpha: 1 when enabled and 0.4 when disabled, so a disabled key keeps its
    // hover and press shading but fades all of it alike.
    const float f = isEnabled ? 1.0f : 0.4f;
    auto body = fill;
    if (isHighlighted)
        body = body.brighter (0.12f);
    if (isDown)
        body = body.darker (0.15f);
    g.setColour (body.withMultipliedAlpha (f));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (theme::sheen().withAlpha (0.18f * f));
    g.drawRoundedRectangle (rimOf (area), 6.0f, 1.0f);
    drawCaption (g, area, text, textOn (fill).withMultipliedAlpha (f), isDown, textHeight);
}

void paintGlassButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool isHighlighted,
                       bool isDown, bool isEnabled, bool accentStyle, bool active, float textHeight)
{
    if (accentStyle)
    {
        paintFilledButton (g, area, text, accentColour(), isHighlighted, isDown, isEnabled, textHeight);
        return;
    }

    const float f = isEnabled ? 1.0f : 0.4f;
    // Active wins over hover: an active key stays at 0.16 whether hovered or not, while a plain
    // key goes from 0.06 to 0.10 on hover. Pressing changes only the caption's offset, not the
    // glass.
    const float t = active ? 0.16f : (isHighlighted ? 0.10f : 0.06f);
    g.setColour (theme::sheen().withAlpha (t * f));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (theme::sheen().withAlpha ((active ? 0.32f : 0.18f) * f));
    g.drawRoundedRectangle (rimOf (area), 6.0f, 1.0f);
    const auto textColour = active ? theme::tintedText() : theme::tintedText().withAlpha ((juce::uint8) 0xe0);
    drawCaption (g, area, text, textColour.withMultipliedAlpha (f), isDown, textHeight);
}
} // namespace vemo
