// The interface palette: named colours, the colours derived from them and the shared accent colour.
// Every look-and-feel and painter of the kit reads its colours from here.
#pragma once

#include <juce_graphics/juce_graphics.h>

// Palette entries are functions over constant ARGB words and the derived colours function-local
// statics, so a reader running during static initialisation of another file never sees a colour
// that has not been made yet.
namespace theme
{
inline juce::Colour windowBackground() { return juce::Colour (0xff172036u); }
inline juce::Colour widgetBackground() { return juce::Colour (0xff222d48u); }
inline juce::Colour menuBackground() { return juce::Colour (0xff0e1424u); }
inline juce::Colour outline() { return juce::Colour (0xff323e5cu); }
inline juce::Colour text() { return juce::Colour (0xfff4f1eau); }
inline juce::Colour accent() { return juce::Colour (0xffe4a43cu); }
inline juce::Colour accentPale() { return juce::Colour (0xfff5deaeu); }
inline juce::Colour sheen() { return juce::Colour (0xffdce8ecu); }
inline juce::Colour tooltipBackground() { return juce::Colour (0xfff3ead3u); }
inline juce::Colour tooltipText() { return juce::Colour (0xff1d1a10u); }
inline juce::Colour barTop() { return juce::Colour (0xff687e85u); }
inline juce::Colour barBottom() { return juce::Colour (0xff52666du); }
inline juce::Colour keyLight() { return juce::Colour (0xffe8eff1u); }
inline juce::Colour keyShade() { return juce::Colour (0xffc4d4d8u); }
inline juce::Colour textMuted() { return juce::Colour (0xff68728au); }
inline juce::Colour textSoft() { return juce::Colour (0xffd5d8dfu); }
inline juce::Colour textDim() { return juce::Colour (0xffb3b9c6u); }
inline juce::Colour textFaint() { return juce::Colour (0xff8c95a8u); }
inline juce::Colour screwLight() { return juce::Colour (0xffebecefu); }
inline juce::Colour screwShade() { return juce::Colour (0xff4a5672u); }
inline juce::Colour tintSource() { return juce::Colour (0xff4f6b75u); }
inline juce::Colour danger() { return juce::Colour (0xccc2412du); }
inline juce::Colour chipFill() { return juce::Colour (0x8c3e5560u); }
inline juce::Colour warning() { return juce::Colour (0xffe8806eu); }
inline juce::Colour stereoChip() { return juce::Colour (0xff5cc8e0u); }
inline juce::Colour productAccent() { return juce::Colour (0xffc2412du); }

// Pulls a colour most of the way to the hue and saturation of tintSource, keeping its lightness and alpha.
juce::Colour tint (juce::Colour base);

// The colour with its alpha set to `level` out of 255, as the painters write their translucent layers.
inline juce::Colour alpha (juce::Colour c, int level) { return c.withAlpha ((juce::uint8) level); }

const juce::Colour& tintedText();
const juce::Colour& tintedMenuBackground();
const juce::Colour& tintedWidgetBackground();
const juce::Colour& tintedOutline();
const juce::Colour& tintedTextMuted();
const juce::Colour& tintedWindowBackground();
const juce::Colour& tintedTextDim();
const juce::Colour& tintedTextFaint();
const juce::Colour& tintedTextSoft();
const juce::Colour& tintedScrewLight();
const juce::Colour& tintedScrewShade();
} // namespace theme

namespace vemo
{
// The process-wide accent: theme::accent until an editor sets the product's own.
// Message thread only; readers copy the value when they paint.
juce::Colour& accentColour();
void setAccentColour (juce::Colour colour);
} // namespace vemo
