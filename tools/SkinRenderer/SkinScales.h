// What the faceplate prints around each knob and beside each lamp column: the figures come from the
// engine's own step tables, so the panel never shows a step the engine does not have.
#pragma once

#include <juce_core/juce_core.h>

namespace skin
{
struct KnobScale
{
    juce::Array<float> majors; // positions 0..1 of the knob's travel
    juce::StringArray labels;  // one per major
    juce::Array<float> minors;
    juce::String caption;
};

// "30", "350", "1K", "1.4K", "5.6K": how a frequency is printed on the faceplate.
juce::String frequencyFigure (double hz);

// The printed frequency read back in Hz ("7K" -> 7000); 0 for a text that is no figure.
double figureToFrequency (const juce::String& figure);

// Marks, figures and caption of a knob part ("low_freq", "mid_gain", "iron" ...); empty for other names.
KnobScale knobScale (const juce::String& knobName);

// The legends beside a lamp column: "hpf" and "lpf" from the filter tables ("OFF" for index 0), "mid_q"
// the three widths. Empty for other names.
juce::StringArray lampLegends (const juce::String& prefix);
} // namespace skin
