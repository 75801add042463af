// The seven embedded Barlow faces and the one font factory every text of the interface goes through.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vemo
{
// The typeface made from the embedded font file of that name; null when the group has no such file.
juce::Typeface::Ptr loadEmbeddedTypeface (const juce::String& fileName);

// Faces 0..3 Barlow Condensed Regular, SemiBold, Bold, Black; 4..6 Barlow Regular, SemiBold, Bold.
// Null when the face could not be loaded or the index is out of range.
juce::Typeface::Ptr embeddedTypeface (int index);

// A font of face `face` at `height` pixels; `tracking` adds tracking × height pixels after each character.
// A face that cannot be loaded falls back to JUCE's default sans-serif of the same height.
juce::Font makeFont (int face, float height, float tracking);
} // namespace vemo
