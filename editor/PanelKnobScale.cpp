/*
 * Converts between frequency and knob position on a piecewise-logarithmic scale that gives each
 * gap between steps an equal share of travel. Within the steps' range, the two functions invert
 * each other.
 */
#include "editor/PanelKnobScale.h"

#include <algorithm>
#include <cmath>

float frequencyToPosition (float frequency, std::span<const float> steps)
{
    const int gaps = (int) steps.size() - 1;
    // The negated comparison also sends NaN to position 0.
    if (gaps < 1 || ! (frequency > steps[0]))
        return 0.0f;
    if (frequency > steps[(size_t) gaps])
        return 1.0f;
    // With steps {100, 1000, 10000}, 316 Hz falls in gap 0 at log ratio 0.5, giving (0.5 + 0) / 2
    // = 0.25.
    for (int i = 0; i < gaps; ++i)
        if (frequency <= steps[(size_t) i + 1])
            return ((float) std::log (frequency / steps[(size_t) i]) / (float) std::log (steps[(size_t) i + 1] / steps[(size_t) i])
                    + (float) i)
                 / (float) gaps;
    return 1.0f;
}

float positionToFrequency (float position, std::span<const float> steps)
{
    const int gaps = (int) steps.size() - 1;
    if (gaps < 1)
        return steps.empty() ? 0.0f : steps[0];
    const float t = std::clamp (std::isnan (position) ? 0.0f : position, 0.0f, 1.0f) * (float) gaps;
    // At position 1, t equals gaps and is kept in the last gap.
    const int i = std::min ((int) t, gaps - 1);
    return steps[(size_t) i] * std::pow (steps[(size_t) i + 1] / steps[(size_t) i], t - (float) i);
}
