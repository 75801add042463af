// Line breaking for the interface's wrapped texts: a number is never parted from its unit ("5 dB",
// "100 %"), in our own wrapping and in JUCE's text layouts (tooltips, dialogs), which both break only at
// ordinary spaces and keep a no-break space (U+00A0) inside a word.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vemo
{
// The text with the space between a number and the unit after it made a no-break space, which the
// embedded faces and JUCE's own draw as an ordinary space.
juce::String keepNumbersWithUnits (const juce::String& text);

// Breaks text into at most `maxLines` lines of `width` at ordinary spaces, symbols measured as they are
// drawn and numbers kept with their units; text beyond the last line is cut and marked with an
// ellipsis. Nothing is squeezed.
juce::StringArray wrapLines (const juce::String& text, const juce::Font& font, float width, int maxLines);
} // namespace vemo
