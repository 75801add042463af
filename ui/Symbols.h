// Symbols the embedded faces lack (arrows, triangles, stars, the menu bars, undo and redo), drawn as
// paths, and the text painter that mixes them with font text. Every caption that may hold one of
// them goes through here, so it looks the same on every system whatever fonts are installed.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vemo
{
// True for the characters drawn as paths: → ▸ ▾ ★ ☆ ⇥ ☰ ⟲ ↶ ↷.
bool isDrawnSymbol (juce::juce_wchar c);

// The symbol's outline in a 1 × 1 box (y down); filled, never stroked. Empty for other characters.
juce::Path symbolPath (juce::juce_wchar c);

// Width of a text in a font, symbols counted at their drawn width.
float symbolTextWidth (const juce::String& text, const juce::Font& font);

// Draws text with the current colour in the font, symbols as paths sized to the font; `useEllipsis`
// shortens plain text that does not fit (text with symbols is drawn whole).
void drawSymbolText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     juce::Justification justification, const juce::Font& font, bool useEllipsis);
} // namespace vemo
