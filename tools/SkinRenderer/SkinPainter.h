// Draws the panel skin (faceplate, screen, knobs, lamps and meters) from the layout document, in panel
// coordinates, so the same vector drawing serves the "_1x" and the "_2x" images.
#pragma once

#include "SkinLayout.h"

namespace skin
{
// The seven embedded faces in the order the plug-in's font table uses (0 condensed regular ... 6 Barlow bold).
struct SkinFonts
{
    juce::Typeface::Ptr faces[7];

    bool load (const juce::File& folder, juce::String& error);
    juce::Font font (int face, float height, float tracking = 0.0f) const;
};

class SkinPainter
{
public:
    SkinPainter (const SkinLayout& layout, const SkinFonts& fonts);

    // The whole panel with every lamp and LED dark and no knobs (they come from their film strips).
    void paintBackground (juce::Graphics& g) const;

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
    struct KnobScale
    {
        juce::Array<float> majors;
        juce::StringArray labels;
        juce::Array<float> minors;
        juce::String caption;
    };

    KnobScale scaleFor (const SkinPart& knob) const;

    void paintFace (juce::Graphics& g) const;
    void paintScreen (juce::Graphics& g) const;
    void paintMeters (juce::Graphics& g) const;
    void paintSectionTitles (juce::Graphics& g) const;
    void paintNameplate (juce::Graphics& g) const;
    void paintKnobScale (juce::Graphics& g, const SkinPart& knob) const;
    void paintLampCaptions (juce::Graphics& g) const;
    void paintLamp (juce::Graphics& g, const SkinPart& part, bool lit) const;
    void paintLed (juce::Graphics& g, const SkinPart& part, bool lit) const;
    void paintScrew (juce::Graphics& g, juce::Point<float> c, float angle) const;

    void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, juce::Justification j,
               const juce::Font& font, juce::Colour colour) const;

    const SkinLayout& layout;
    const SkinFonts& fonts;
};
} // namespace skin
