// The panel's layout document (the embedded "ui_layout_json"): parsed once per process and shared by
// every panel and editor, the panel size it gives, and the map from part names to parameter IDs.
#pragma once

#include <juce_core/juce_core.h>

struct PanelSize
{
    int width = 1000;
    int height = 510;
};

// Parses the embedded document; a void var when the resource is missing or does not parse.
juce::var loadPanelLayout();

// The document parsed on first use (thread-safe) and kept until the module is unloaded.
const juce::var& panelLayout();

// "size" when it is exactly two numbers above 0 (each to the nearest integer), else 1000 x 510.
PanelSize panelSizeFromLayout (const juce::var& document);
PanelSize panelSizeFromLayout();

// The parameter ID a knob part drives ("low_freq" -> "lowFreq"); empty for every other part.
juce::String parameterForPart (const juce::String& partName);
