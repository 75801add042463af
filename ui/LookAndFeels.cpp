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
    // The scheme's highlighted text is the dark menu background, meant for text on the accent fill. A
    // text field's selection is a light wash over a dark field instead: its text stays light on it.
    setColour (juce::TextEditor::highlightColourId, theme::sheen().withAlpha ((juce::uint8) 0x33));
    setColour (juce::TextEditor::highlightedTextColourId, theme::text());
}

TooltipLook::TooltipLook()
{
    setColour (juce::TooltipWindow::backgroundColourId, theme::tooltipBackground());
    setColour (juce::TooltipWindow::textColourId, theme::tooltipText());
    setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0x00000000u));
}

void VemoLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    constexpr float kInset = 2.5f;  // centre of the outermost dots from the corner's edges
    constexpr float kPitch = 4.0f;  // between dot centres
    constexpr float kDot = 2.0f;    // dot diameter
    const float strength = isMouseDragging ? 1.0f : (isMouseOver ? 0.8f : 0.55f);

    // Rows of 3, 2 and 1 dots from the corner inwards; each dot a dark pit with a light lower lip.
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3 - row; ++column)
        {
            const float cx = (float) w - kInset - kPitch * (float) column;
            const float cy = (float) h - kInset - kPitch * (float) row;
            const auto dot = juce::Rectangle<float> (kDot, kDot).withCentre ({ cx, cy });
            g.setColour (juce::Colours::white.withAlpha (0.55f * strength));
            g.fillEllipse (dot.translated (0.0f, 0.75f));
            g.setColour (juce::Colours::black.withAlpha (0.6f * strength));
            g.fillEllipse (dot);
        }
    }
}
} // namespace vemo
