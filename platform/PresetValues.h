// Turning preset values into parameter values and back: what a preset gives each parameter, the
// current parameters as a preset, and applying a preset as host-recorded gestures.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessara
{
    // Values differing by no more than this (normalised) count as equal.
    inline constexpr float kPresetValueTolerance = 1.0e-6f;

    // The preset's number for the parameter (any numeric kind or text), or the parameter's snapped
    // default when absent or not finite; clamped to the range, not snapped.
    float targetValueFor (const juce::RangedAudioParameter& parameter, const juce::NamedValueSet& values);

    // The current real value, snapped, of every parameter stored in presets, in parameter order.
    juce::NamedValueSet writeParametersToState (juce::AudioProcessor& processor);

    // targetValueFor of every parameter stored in presets: a complete set.
    juce::NamedValueSet fillPresetDefaults (juce::AudioProcessor& processor, const juce::NamedValueSet& values);

    int countPresetDifferences (juce::AudioProcessor& processor, const juce::NamedValueSet& values);

    // Sets every differing parameter inside its own begin/end gesture; returns how many changed.
    int applyPresetToParameters (juce::AudioProcessor& processor, const juce::NamedValueSet& values);
}
