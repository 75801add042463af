/*
 * Shared glass styling. paintGlassPanel draws a tinted rounded body with a faint rim, and
 * styleTextEditor makes a TextEditor transparent so that body shows through, applying the kit's
 * font and colours.
 */
#include "ui/GlassPanel.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace vemo
{
void paintGlassPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (theme::tintedMenuBackground().withAlpha ((juce::uint8) 0x8c));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (theme::sheen().withAlpha ((juce::uint8) 0x1a));
    // The rim is inset half a pixel and clamped at zero, so its one-pixel line falls on whole
    // pixels inside the body.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                            juce::jmax (0.0f, area.getHeight() - 1.0f), 6.0f, 1.0f);
}

void styleTextEditor (juce::TextEditor& editor, const juce::String& placeholder, bool leadingIcon)
{
    const auto font = makeFont (1, 15.0f, 0.02f);
    editor.setFont (font);
    // setFont affects only text typed afterwards. Applying the font here, and the colour below, to
    // all text restyles what the editor already holds.
    editor.applyFontToAllText (font);
    editor.setTextToShowWhenEmpty (placeholder, theme::tintedTextFaint());

    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, theme::tintedText());
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::highlightColourId, theme::sheen().withAlpha ((juce::uint8) 0x33));
    editor.setColour (juce::TextEditor::highlightedTextColourId, theme::tintedText());
    editor.setColour (juce::CaretComponent::caretColourId, theme::tintedText());
    editor.applyColourToAllText (theme::tintedText());

    // A left indent of 32 leaves room for the icon, against 10 without one; 7 is the top indent.
    editor.setIndents (leadingIcon ? 32 : 10, 7);
}
} // namespace vemo
