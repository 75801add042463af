// Names and small helpers shared by the platform's source files: the state's tags and properties,
// transaction names, and reading parameter values out of value trees.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>

namespace tessara::detail
{
inline const juce::Identifier kParamType { "PARAM" };
inline const juce::Identifier kMidiType { "MIDI" };
inline const juce::Identifier kIdProperty { "id" };
inline const juce::Identifier kValueProperty { "value" };
inline const juce::Identifier kStateVersion { "stateVersion" };
inline const juce::Identifier kPresetName { "presetName" };
inline const juce::Identifier kPresetBank { "presetBank" };
inline const juce::Identifier kUiSize { "uiSize" };

inline constexpr int kStateFormatVersion = 1;
inline constexpr double kValueTolerance = 1.0e-6;
inline const juce::String kPresetTransactionPrefix { "Preset: " };
inline const juce::String kSlotTransactionPrefix { "A/B: " };
inline constexpr const char* kPresetExtension = ".brisal";

// A stored number as float; beyond the float range it becomes infinite rather than undefined.
inline float toFloat (const juce::var& stored)
{
    const auto value = (double) stored;

    if (std::isnan (value))
        return std::numeric_limits<float>::quiet_NaN();

    if (std::abs (value) > (double) std::numeric_limits<float>::max())
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();

    return (float) value;
}

inline float normalisedTarget (const juce::RangedAudioParameter& parameter, float realValue)
{
    return parameter.convertTo0to1 (realValue); // snaps to a legal value first
}

inline juce::ValueTree firstChildWithId (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.getProperty (kIdProperty).toString() == id)
            return child;

    return {};
}

// ValueTree::fromXml asserts on text elements; a state has none worth keeping.
inline juce::ValueTree valueTreeFromXml (const juce::XmlElement& xml, const juce::Identifier& type)
{
    juce::ValueTree tree (type);

    for (int i = 0; i < xml.getNumAttributes(); ++i)
        tree.setProperty (xml.getAttributeName (i), xml.getAttributeValue (i), nullptr);

    for (const auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (valueTreeFromXml (*child, child->getTagName()), nullptr);

    return tree;
}
} // namespace tessara::detail
