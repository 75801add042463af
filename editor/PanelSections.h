// The panel's six sections (0 screen, 1 low, 2 mid, 3 high, 4 switch block, 5 output block) from the
// layout document's part boxes. The editor frames these for the quick tour and the skin renderer paints
// the faceplate's frames from them, so both read one computation. Works on any map from part name to a
// part with a `box`; needs nothing but JUCE's graphics, so the build-time renderer can include it.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

namespace panelsections
{
// "hpf" owns "hpf0".."hpf5": the name itself or the name followed by digits only.
inline bool belongsTo (const juce::String& partName, const juce::String& groupName)
{
    if (partName == groupName)
        return true;
    if (! partName.startsWith (groupName) || partName.length() == groupName.length())
        return false;
    return partName.substring (groupName.length()).containsOnly ("0123456789");
}

// Union of the boxes of every part in one of the groups; parts without a box are left out.
template <typename PartMap>
juce::Rectangle<float> unionOfParts (const PartMap& parts, const juce::StringArray& groups)
{
    juce::Rectangle<float> u;
    for (const auto& [name, part] : parts)
    {
        if (part.box.isEmpty())
            continue;
        bool member = false;
        for (const auto& group : groups)
            member = member || belongsTo (name, group);
        if (member)
            u = u.isEmpty() ? part.box : u.getUnion (part.box);
    }
    return u;
}

// The union of the groups' parts grown by 14 at the sides, 57 above and 10 below: room for their lettering.
template <typename PartMap>
juce::Rectangle<int> partsBounds (const PartMap& parts, const juce::StringArray& groups)
{
    const auto u = unionOfParts (parts, groups);
    if (u.isEmpty())
        return {};
    const int x0 = juce::roundToInt (u.getX() - 14.0f), y0 = juce::roundToInt (u.getY() - 57.0f);
    const int x1 = juce::roundToInt (u.getRight() + 14.0f), y1 = juce::roundToInt (u.getBottom() + 10.0f);
    return { x0, y0, x1 - x0, y1 - y0 };
}

// Section `section` of a panel whose analyser screen is `screen`; empty for any other number.
template <typename PartMap>
juce::Rectangle<int> sectionBounds (const PartMap& parts, juce::Rectangle<float> screen, int section)
{
    switch (section)
    {
        case 0:
            return screen.expanded (6.0f).toNearestInt();
        case 1:
            return partsBounds (parts, { "low_freq", "low_gain", "hpf" });
        case 2:
            return partsBounds (parts, { "mid_freq", "mid_gain", "mid_q" });
        case 3:
            return partsBounds (parts, { "high_freq", "high_gain", "lpf" });
        case 4:
        {
            // The block reaches left over the stereo-mode switch's lettering when the switch has positions.
            const auto u = unionOfParts (parts, { "step", "range", "stmode", "edit" });
            const float m = parts.count ("stmode0") > 0 ? 6.0f : 50.0f;
            return juce::Rectangle<float> (u.getX() - m, u.getY() - 4.0f, u.getWidth() + m + 4.0f, u.getHeight() + 8.0f).toNearestInt();
        }
        case 5:
        {
            const auto o = partsBounds (parts, { "iron", "output", "autogain", "delta" });
            const int a = partsBounds (parts, { "low_freq" }).getY();
            const int d = partsBounds (parts, { "low_freq", "hpf" }).getBottom();
            return { o.getX(), juce::jmin (a, d), o.getWidth(), juce::jmax (0, d - a) };
        }
        default:
            return {};
    }
}
} // namespace panelsections
