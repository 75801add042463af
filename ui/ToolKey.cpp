#include "ui/ToolKey.h"

#include "ui/Fonts.h"
#include "ui/Painters.h"
#include "ui/Theme.h"

namespace vemo::parts
{
ToolKey::ToolKey (const juce::String& name, bool isLitWhenOn) : juce::Button (name), litWhenOn (isLitWhenOn)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // The keys are for the mouse. A JUCE button that keeps the keyboard focus after a click clicks
    // again on Return; without it, the click leaves the focus with the panel below, so the arrow keys
    // and the editor's shortcuts go on working.
    setWantsKeyboardFocus (false);
}

void ToolKey::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const bool isLit = litWhenOn && getToggleState();
    const bool isActive = isEnabled();

    if (isLit)
    {
        g.setColour (theme::tintedText());
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    }
    else if (isHighlighted && isActive)
    {
        g.setColour (theme::keyShade());
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 3.0f, 1.0f);
    }

    auto colour = isLit ? theme::tintedMenuBackground() : theme::keyLight();
    if (! isActive)
        colour = colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.35f)));

    const float offset = isDown && isActive ? 1.0f : 0.0f;
    if (glyph != nullptr)
        drawGlyph (g, { 0.0f, offset, w, h }, colour, glyph, glyphHeight);
    else
        drawTextAt (g, getButtonText(), w * 0.5f, offset, h, 1, makeFont (1, 11.0f, 0.08f), colour);
}
} // namespace vemo::parts
