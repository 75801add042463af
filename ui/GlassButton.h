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

// A key whose body is filled with `fill` (the accent style of a glass button in any colour).
void paintFilledButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, juce::Colour fill,
                        bool isHighlighted, bool isDown, bool isEnabled, float textHeight);

// Dark text on a light fill, white on a dark one; `textOnAccent` for the shared accent colour.
juce::Colour textOn (juce::Colour fill);
juce::Colour textOnAccent();
} // namespace vemo
