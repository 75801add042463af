// Stateless painters shared by the kit's components: symbol glyphs, anchored text, path shadows,
// the glass sheen and the two passes of the box blur.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vemo
{
// Draws a symbol glyph (or any short text) centred in the area at that height, never shortened.
void drawGlyph (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, const char* glyphUtf8, float height);

// Draws text anchored at x: anchor 0 starts at x, 1 centres on x, anything else ends at x.
void drawTextAt (juce::Graphics& g, const juce::String& text, float x, float y, float height, int anchor,
                 const juce::Font& font, juce::Colour colour);

// A soft shadow of the path moved by (dx, dy); a hard copy when the radius is 0.5 or less.
void drawPathDropShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float dx, float dy, float radius);

// A shadow falling inside the path from the side opposite to the offset.
void drawPathShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float dx, float dy, float radius);

// Brightens and darkens the first `maxRows` rows (all rows when negative) with vertical light bands.
void applyGlassSheen (juce::Image& image, int maxRows);

// One pass of a box blur along row `row` (or column `column`) of the bitmap, each channel separately;
// `scratch` holds four ints per pixel of the line, edge pixels repeat outside the line.
void boxBlurRows (int rowLength, juce::Image::BitmapData& bitmap, int row, int radius, int* scratch, int divisor);
void boxBlurColumns (int columnLength, juce::Image::BitmapData& bitmap, int column, int radius, int* scratch, int divisor);
} // namespace vemo
