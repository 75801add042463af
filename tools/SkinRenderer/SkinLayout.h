// The panel geometry as the skin renderer reads it from the layout document (resources/ui/ui_layout.json).
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <optional>

namespace skin
{
struct SkinPart
{
    juce::String name;
    juce::String kind;
    juce::String meter;
    juce::Rectangle<float> box;
    juce::Rectangle<float> shadowBox;
    juce::Point<float> centre;
    float radius = 0.0f;
    float thresholdDb = 0.0f;
    int frames = 0;
    int widthIndex = -1;

    bool isKnob() const { return kind == "knob"; }
    bool isLed() const { return kind == "led"; }
};

struct SkinLayout
{
    int width = 0;
    int height = 0;
    juce::Rectangle<float> screen;
    juce::Rectangle<float> door;
    float plotLeft = 0.0f, plotRight = 1.0f;
    float freqLow = 20.0f, freqHigh = 20000.0f;
    float gainSpanDb = 12.0f, gainSpanPx = 100.0f, zeroDbY = 0.0f;
    std::map<juce::String, SkinPart> parts;

    // Refuses a document the panel could not use; the message says which key is wrong.
    static std::optional<SkinLayout> parse (const juce::String& jsonText, juce::String& error);

    float frequencyToX (double hz) const;
    float gainToY (double db) const;
    juce::Rectangle<float> meterArea() const;

    const SkinPart* find (const juce::String& name) const;
    // Union of the boxes of every part called `prefix` or `prefix` followed by digits.
    juce::Rectangle<float> unionOf (const juce::String& prefix) const;
    juce::Rectangle<float> unionOf (std::initializer_list<const char*> prefixes) const;

    // The panel's sections as the plug-in computes them (0 screen, 1 low, 2 mid, 3 high, 4 switch block,
    // 5 output block): the faceplate frames exactly these, so each holds its own lettering.
    juce::Rectangle<int> sectionRect (int section) const;
    // The union of the parts' boxes grown by 14 at the sides, 57 above and 10 below.
    juce::Rectangle<int> partsBounds (std::initializer_list<const char*> prefixes) const;
    // The section a part's lettering belongs to, -1 for none ("hpf3" -> 1, "iron" -> 5, "eqin" -> -1).
    static int sectionOfPart (const juce::String& partName);
};
} // namespace skin
