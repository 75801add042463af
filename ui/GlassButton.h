// The glass button of the quick tour and the preset browser, and the painter the about card's keys share.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemo
{
class GlassButton : public juce::Button
{
public:
    explicit GlassButton (const juce::String& name, bool accentStyle = false);

    // Body in the shared accent colour: a primary action.
    bool accentStyle = false;
    // The selected state: a chosen tab or a switched-on option. Owners repaint after changing it.
    bool active = false;

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
};

void paintGlassButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool isHighlighted,
                       bool isDown, bool isEnabled, bool accentStyle, bool active, float textHeight);

// Dark text on a light accent, white on a dark one.
juce::Colour textOnAccent();
} // namespace vemo
