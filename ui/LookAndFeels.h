// The kit's two plain look-and-feels: the palette-coloured base of the menu look, and the tooltip look.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemo
{
class VemoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VemoLookAndFeel();

    // The window's resize corner: a small triangle of engraved dots tucked into the last 14 pixels of the
    // corner, so that it stays clear of whatever the window draws a little further in (a corner screw).
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
};

// The tips' paper and ink.
class TooltipLook : public juce::LookAndFeel_V4
{
public:
    TooltipLook();
};
} // namespace vemo
