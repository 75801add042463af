/*
 * Parses the embedded layout JSON once per process, reads the panel size from its "size" entry,
 * and maps knob part names to parameter IDs.
 */
#include "editor/PanelLayout.h"

#include "UiData.h"

#include <map>

juce::var loadPanelLayout()
{
    int size = 0;
    auto* data = UiData::getNamedResource ("ui_layout_json", size);
    if (data == nullptr)
        return {};
    const auto text = size > 0 ? juce::String::fromUTF8 (data, size) : juce::String();
    juce::var document;
    // On a parse failure the result is a void var, so document["size"] is void as well and callers
    // get the default size.
    if (juce::JSON::parse (text, document).failed())
        return {};
    return document;
}

const juce::var& panelLayout()
{
    // A function-local static is initialised on the first call only, so the resource is parsed
    // once.
    static const juce::var document = loadPanelLayout();
    return document;
}

PanelSize panelSizeFromLayout (const juce::var& document)
{
    const auto& size = document["size"];
    if (auto* values = size.getArray(); values != nullptr && values->size() == 2)
    {
        const auto& w = values->getReference (0);
        const auto& h = values->getReference (1);
        auto isNumber = [] (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); };
        if (isNumber (w) && isNumber (h) && (double) w > 0.0 && (double) h > 0.0)
            return { juce::roundToInt ((double) w), juce::roundToInt ((double) h) };
    }
    return {};
}

PanelSize panelSizeFromLayout()
{
    return panelSizeFromLayout (panelLayout());
}

juce::String parameterForPart (const juce::String& partName)
{
    // Built once on the first call; part names not listed map to an empty string.
    static const std::map<juce::String, juce::String> knobParameters {
        { "low_freq", "lowFreq" },   { "low_gain", "lowGain" },   { "mid_freq", "midFreq" },
        { "mid_gain", "midGain" },   { "high_freq", "highFreq" }, { "high_gain", "highGain" },
        { "iron", "iron" },          { "mix", "mix" },            { "output", "output" },
    };
    auto it = knobParameters.find (partName);
    return it == knobParameters.end() ? juce::String() : it->second;
}
