// Draws the panel skin (faceplate, screen, knobs, lamps and meters) from the layout document, in panel
// coordinates, so the same vector drawing serves the "_1x" and the "_2x" images.
#pragma once

#include "SkinLayout.h"
#include "SkinScales.h"

#include <vector>

namespace skin
{
// The seven embedded faces in the order the plug-in's font table uses (0 condensed regular ... 6 Barlow bold).
struct SkinFonts
{
    juce::Typeface::Ptr faces[7];

    bool load (const juce::File& folder, juce::String& error);
    juce::Font font (int face, float height, float tracking = 0.0f) const;
};

// One piece of lettering the background carries, where its glyphs sit, and the section it belongs to.
struct TextMark
{
    juce::String text;
    juce::Rectangle<float> bounds;
    int section = -1; // -1: lettering outside every section (screen, meters, nameplate, maker)
};

class SkinPainter
{
public:
    SkinPainter (const SkinLayout& layout, const SkinFonts& fonts);

    // The whole panel with every lamp and LED dark and no knobs (they come from their film strips).
    void paintBackground (juce::Graphics& g) const;

    // Every text the last paintBackground drew.
    const std::vector<TextMark>& textMarks() const noexcept { return marks; }

    // The box the stereo legend sits on: the panel covers it in L/R and writes its own legend there.
    juce::Rectangle<float> legendBox() const;

    // One knob at a position 0..1 of its travel.
    void paintKnob (juce::Graphics& g, const SkinPart& knob, float position) const;

    // The knob's soft shadow as a black image with alpha, `scale` pixels per panel unit,
    // covering the part's shadow box.
    juce::Image renderKnobShadow (const SkinPart& knob, int scale) const;

    // The lit state of a lamp or LED, drawn over its dark state.
    void paintLit (juce::Graphics& g, const SkinPart& part) const;

    // Knob travel: the film strip's first frame sits at the start angle, its last at start + travel.
    static constexpr float kStartAngle = -juce::MathConstants<float>::pi * 5.0f / 6.0f;
    static constexpr float kTravel = juce::MathConstants<float>::pi * 5.0f / 3.0f;

private:
    void paintFace (juce::Graphics& g) const;
    void paintSections (juce::Graphics& g) const;
    void paintScreen (juce::Graphics& g) const;
    void paintMeters (juce::Graphics& g) const;
    void paintNameplate (juce::Graphics& g) const;
    void paintKnobScale (juce::Graphics& g, const SkinPart& knob) const;
    void paintLampCaptions (juce::Graphics& g) const;
    void paintLamp (juce::Graphics& g, const SkinPart& part, bool lit) const;
    void paintLed (juce::Graphics& g, const SkinPart& part, bool lit) const;
    void paintScrew (juce::Graphics& g, juce::Point<float> c, float angle) const;

    void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, juce::Justification j,
               const juce::Font& font, juce::Colour colour, int section = -1) const;

    const SkinLayout& layout;
    const SkinFonts& fonts;
    mutable std::vector<TextMark> marks;
};
} // namespace skin
