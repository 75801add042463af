// The kit's two plain look-and-feels: the palette-coloured base of the menu look, and the tooltip look.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemo
{
class VemoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VemoLookAndFeel();
};

class TooltipLook : public juce::LookAndFeel_V4
{
public:
    TooltipLook() = default;
};
} // namespace vemo
