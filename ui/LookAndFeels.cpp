#include "ui/LookAndFeels.h"

#include "ui/Theme.h"

namespace vemo
{
namespace
{
juce::LookAndFeel_V4::ColourScheme paletteScheme()
{
    return { theme::windowBackground(), theme::widgetBackground(), theme::menuBackground(),
             theme::outline(),          theme::text(),             theme::outline(),
             theme::menuBackground(),   theme::accent(),           theme::text() };
}
} // namespace

VemoLookAndFeel::VemoLookAndFeel() : juce::LookAndFeel_V4 (paletteScheme())
{
    setColour (juce::Slider::thumbColourId, theme::accent());
    setColour (juce::Slider::trackColourId, theme::accent().withAlpha ((juce::uint8) 0x99));
    setColour (juce::Slider::rotarySliderFillColourId, theme::accent());
    setColour (juce::ToggleButton::tickColourId, theme::accent());
    setColour (juce::TooltipWindow::backgroundColourId, theme::tooltipBackground());
    setColour (juce::TooltipWindow::textColourId, theme::tooltipText());
    setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0x00000000u));
}
} // namespace vemo
