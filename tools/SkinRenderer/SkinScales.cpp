/*
 * Builds the printed knob scales and lamp legends. knobScale maps a knob name to tick positions
 * (0..1 of travel), labels and a caption: frequency knobs get one tick per step-table entry, the
 * others evenly spaced figures. frequencyFigure and figureToFrequency convert between hertz and
 * the printed figures, so 1500 becomes "1.5K" and back. Unknown names give an empty scale or
 * legend list.
 */
#include "SkinScales.h"

#include "engine/StepTables.h"

#include <cmath>
#include <span>

namespace skin
{
namespace
{
juce::String signedFigure (float v)
{
    // Rounds before choosing the sign, so -0.4 prints as "0", not "-0".
    const int n = (int) std::lround (v);
    if (n > 0)
        return "+" + juce::String (n);
    if (n < 0)
        return "-" + juce::String (-n);
    return "0";
}

template <size_t N>
KnobScale steppedScale (const std::array<float, N>& steps)
{
    KnobScale s;
    for (size_t i = 0; i < N; ++i)
    {
        // Steps are spaced evenly along the travel, not by frequency: step i of N sits at i/(N-1).
        s.majors.add ((float) i / (float) (N - 1));
        s.labels.add (frequencyFigure (steps[i]));
    }
    s.caption = "FREQ";
    return s;
}

KnobScale linearScale (float lo, float hi, float labelStep, float minorStep, bool isSigned, const char* caption)
{
    KnobScale s;
    // The 1e-3 slack keeps the last tick at hi despite float accumulation; -15..15 by 1 yields 31
    // minor ticks.
    for (float v = lo; v <= hi + 1.0e-3f; v += minorStep)
        s.minors.add ((v - lo) / (hi - lo));
    for (float v = lo; v <= hi + 1.0e-3f; v += labelStep)
    {
        s.majors.add ((v - lo) / (hi - lo));
        s.labels.add (isSigned ? signedFigure (v) : juce::String ((int) std::lround (v)));
    }
    s.caption = caption;
    return s;
}
} // namespace

juce::String frequencyFigure (double hz)
{
    if (hz < 1000.0)
        return juce::String ((int) std::lround (hz));
    const double k = hz / 1000.0;
    // Whole kilohertz drop the decimal: 2000 gives "2K", 2500 gives "2.5K".
    return (std::abs (k - std::round (k)) < 1.0e-6 ? juce::String ((int) std::lround (k)) : juce::String (k, 1)) + "K";
}

double figureToFrequency (const juce::String& figure)
{
    const auto t = figure.trim();
    // Anything other than digits, a dot or K yields 0.
    if (t.isEmpty() || ! t.containsOnly ("0123456789.K"))
        return 0.0;
    const double value = t.getDoubleValue();
    return t.endsWithChar ('K') ? value * 1000.0 : value;
}

KnobScale knobScale (const juce::String& knobName)
{
    if (knobName == "low_freq")
        return steppedScale (brisal::lowFreqSteps);
    if (knobName == "mid_freq")
        return steppedScale (brisal::midFreqSteps);
    if (knobName == "high_freq")
        return steppedScale (brisal::highFreqSteps);
    if (knobName == "mid_gain")
        return linearScale (-10.0f, 10.0f, 5.0f, 1.0f, true, "GAIN");
    if (knobName == "low_gain" || knobName == "high_gain")
        return linearScale (-15.0f, 15.0f, 5.0f, 1.0f, true, "GAIN");
    if (knobName == "iron")
        return linearScale (0.0f, 10.0f, 2.0f, 1.0f, false, "IRON");
    if (knobName == "output")
        return linearScale (-12.0f, 12.0f, 6.0f, 2.0f, true, "LEVEL");
    if (knobName == "mix")
        return linearScale (0.0f, 100.0f, 25.0f, 5.0f, false, "MIX");
    return {};
}

juce::StringArray lampLegends (const juce::String& prefix)
{
    juce::StringArray legends;
    if (prefix == "hpf" || prefix == "lpf")
    {
        const auto& table = prefix == "hpf" ? std::span<const float> (brisal::hpfFrequencies) : std::span<const float> (brisal::lpfFrequencies);
        for (size_t i = 0; i < table.size(); ++i)
            legends.add (i == 0 ? juce::String ("OFF") : frequencyFigure (table[i]));
    }
    else if (prefix == "mid_q")
    {
        legends = { "WIDE", "MED", "TIGHT" };
    }
    return legends;
}
} // namespace skin
