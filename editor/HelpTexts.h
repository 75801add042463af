// The one-line help text of every control ("LABEL · sentence"), shown as the panel's tooltips and in the
// menus, and the current value text of a parameter.
#pragma once

#include <juce_core/juce_core.h>

class BrisalProcessor;

namespace tessara::ui
{
/** label + " · " + help. */
juce::String helpLine (const juce::String& label, const juce::String& help);

/** The help text of a parameter ID; a side-B ID shares its side-A twin's. Empty when there is none. */
juce::String parameterHelpText (const juce::String& id);

/** The parameter's own text for its current value ("+3.0 dB", "2x"), or "?" when the tree has no such ID. */
juce::String parameterValueText (BrisalProcessor& processor, const juce::String& id);
} // namespace tessara::ui
