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
    paintGlassButton (g, { 1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight() - 2, 0) },
                      getButtonText(), isHighlighted, isDown, isEnabled(), accentStyle, active, 14.0f);
}

juce::Colour textOnAccent()
{
    return accentColour().getPerceivedBrightness() > 0.55f ? theme::tintedMenuBackground() : juce::Colour (0xffffffffu);
}

void paintGlassButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool isHighlighted,
                       bool isDown, bool isEnabled, bool accentStyle, bool active, float textHeight)
{
    const float f = isEnabled ? 1.0f : 0.4f;
    const auto rim = juce::Rectangle<float> (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f),
                                             juce::jmax (area.getHeight() - 1.0f, 0.0f));
    juce::Colour textColour;

    if (accentStyle)
    {
        auto body = accentColour();
        if (isHighlighted)
            body = body.brighter (0.12f);
        if (isDown)
            body = body.darker (0.15f);
        g.setColour (body.withMultipliedAlpha (f));
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (theme::sheen().withAlpha (0.18f * f));
        g.drawRoundedRectangle (rim, 6.0f, 1.0f);
        textColour = textOnAccent();
    }
    else
    {
        const float t = active ? 0.16f : (isHighlighted ? 0.10f : 0.06f);
        g.setColour (theme::sheen().withAlpha (t * f));
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (theme::sheen().withAlpha ((active ? 0.32f : 0.18f) * f));
        g.drawRoundedRectangle (rim, 6.0f, 1.0f);
        textColour = active ? theme::tintedText() : theme::tintedText().withAlpha ((juce::uint8) 0xe0);
    }

    g.setColour (textColour.withMultipliedAlpha (f));
    drawSymbolText (g, text, area.withY (isDown ? area.getY() + 1.0f : area.getY()), juce::Justification::centred,
                    makeFont (2, textHeight, 0.08f), false);
}
} // namespace vemo
