// The glass look that other components share with the overlay: a tinted rounded panel and a borderless
// text field over it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemo
{
// A tinted rounded panel (corner 6) with a faint rim.
void paintGlassPanel (juce::Graphics& g, juce::Rectangle<float> area);

// Kit font and colours, no background or outline, the placeholder in the faint text colour; the left
// indent leaves room for an icon drawn beside the text when `leadingIcon` is set.
void styleTextEditor (juce::TextEditor& editor, const juce::String& placeholder, bool leadingIcon);
} // namespace vemo
