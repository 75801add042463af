// The small glyph and caption keys of the top bar.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemo::parts
{
class ToolKey : public juce::Button
{
public:
    ToolKey (const juce::String& name, bool litWhenOn);

    // The symbol drawn on the key; null draws the button text as a caption instead.
    const char* glyph = nullptr;
    float glyphHeight = 15.0f;
    // Drawn filled while the toggle state is on (the settings-slot keys).
    const bool litWhenOn;

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
};
} // namespace vemo::parts
