/*
 * Maps parameter IDs to one-line help texts and reads a parameter's current value text. The first
 * call to helpTable builds a map from ID to helpLine(label, help) out of a fixed list and keeps it
 * for the rest of the process. parameterHelpText looks an ID up there and falls back to the side-A
 * twin for side-B band IDs. parameterValueText asks the processor's parameter tree directly.
 */
#include "editor/HelpTexts.h"

#include "engine/BrisalProcessor.h"
#include "engine/ParameterLayout.h"

#include <map>

namespace tessara::ui
{
namespace
{
// Built once per process on first use; a function-local static is safe from any thread.
const std::map<juce::String, juce::String>& helpTable()
{
    // An immediately invoked lambda fills the map once, on the first call.
    static const std::map<juce::String, juce::String> table = []
    {
        struct Entry
        {
            const char* id;
            const char* label;
            const char* help;
        };

        // IDs not listed here have no help of their own. parameterHelpText lets side-B IDs reuse
        // these entries.
        const Entry entries[] = {
            { "lowFreq", "LOW FREQ", "corner of the low shelf, 30 Hz to 220 Hz; red dots mark the console steps" },
            { "lowGain", "LOW GAIN", "low shelf boost or cut" },
            { "midFreq", "MID FREQ", "centre of the mid bell, 175 Hz to 5.6 kHz" },
            { "midGain", "MID GAIN", "mid bell boost or cut" },
            { "midQ", "MID Q", "WIDE, MED or TIGHT bell; mouse wheel over the MID handle sets any Q" },
            { "highFreq", "HIGH FREQ", "corner of the high shelf, 5 kHz to 28 kHz" },
            { "highGain", "HIGH GAIN", "high shelf boost or cut" },
            { "hpf", "HPF", "high-pass filter: off, 20, 30, 45, 70 or 100 Hz" },
            { "lpf", "LPF", "low-pass filter: off, 30, 20, 14 or 10 kHz" },
            { "eqIn", "EQ IN", "switches the three bands and the filters in or out; IRON stays" },
            { "step", "STEP", "ORIG snaps to the console steps, FINE is continuous" },
            { "range", "RANGE", "15 dB for mixing, 5 dB for fine mastering moves" },
            { "stMode", "STEREO", "ST: one setting for both channels; L/R: left and right set apart; M/S: mid and side set apart" },
            { "stereoEdit", "EDIT", "which side the knobs show: left or mid, both (=), right or side" },
            { "iron", "IRON", "transformer colour, 0 is clean" },
            { "output", "LEVEL", "output level" },
            { "autoGain", "AUTO", "matches the output level to the input, so louder never fools you" },
            { "delta", "DELTA", "plays only what the EQ changes" },
            { "mix", "MIX", "blends the dry signal with the EQ" },
            { "os", "Oversampling", "higher is cleaner near the top of the band and costs CPU and latency" },
            { "bypass", "Bypass", "the latency-aligned input" },
        };

        std::map<juce::String, juce::String> built;

        // emplace keeps the first entry if an ID appears twice.
        for (const auto& e : entries)
            built.emplace (e.id, helpLine (e.label, e.help));

        return built;
    }();

    return table;
}
} // namespace

juce::String helpLine (const juce::String& label, const juce::String& help)
{
    return label + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + help;
}

juce::String parameterHelpText (const juce::String& id)
{
    const auto& table = helpTable();

    // A direct hit wins over the side-B fallback.
    if (auto found = table.find (id); found != table.end())
        return found->second;

    // Only side-B IDs fall back: they get their side-A twin's line, and a side-A ID without an
    // entry stays empty.
    for (const auto& pair : brisal::bandParamPairs)
        if (id == pair.sideB)
            if (auto found = table.find (pair.sideA); found != table.end())
                return found->second;

    return {};
}

juce::String parameterValueText (BrisalProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.apvts.getParameter (id);

    // An ID the tree does not know gives "?" rather than an empty string.
    if (parameter == nullptr)
        return "?";

    return parameter->getCurrentValueAsText();
}
} // namespace tessara::ui
