// The stepped logarithmic scale of the frequency knobs: the console steps spread evenly over the
// knob's travel, logarithmic between neighbours, so each step sits on its printed mark.
#pragma once

#include <span>

// Position 0..1 of a frequency on a knob whose marks are `steps` (ascending, at least two).
float frequencyToPosition (float frequency, std::span<const float> steps);

// The frequency at a position 0..1 (clamped) of that knob.
float positionToFrequency (float position, std::span<const float> steps);
