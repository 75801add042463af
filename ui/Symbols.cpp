/*
 * Turns the ten characters the embedded faces lack into filled paths in a unit box, and lays text
 * out around them. drawSymbolText splits a string into runs of plain text, drawn as glyphs, and
 * symbols, each filled into a box sized from the font and advanced by a fixed share of its height.
 * symbolTextWidth measures with the same runs and the same advance, so measured width and drawing
 * agree. Text without symbols goes through JUCE's ordinary drawText instead.
 */
#include "ui/Symbols.h"

#include <cmath>

namespace vemo
{
namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;

// Turns a centre line into the outline of its stroke, so that line-like symbols can be filled like
// the rest; joins are curved and ends rounded.
juce::Path stroked (const juce::Path& centreLine, float width)
{
    juce::Path out;
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (out, centreLine);
    return out;
}

// The outer radius 0.45 plus half the 0.08 stroke reaches 0.49, against the filled star's 0.5.
juce::Path star (bool filled)
{
    juce::Path p;
    if (filled)
    {
        p.addStar ({ 0.5f, 0.53f }, 5, 0.2f, 0.5f, 0.0f);
        return p;
    }
    // The outline's stroke stays inside the same box as the filled star.
    p.addStar ({ 0.5f, 0.53f }, 5, 0.18f, 0.45f, 0.0f);
    return stroked (p, 0.08f);
}

// A triangle with its point at `tip` facing `angle` (clockwise from 12 o'clock); the other corners
// lie `size` away, 0.2π either side of the backward direction, so with angle π/2 they sit
// down-left and up-left of a tip pointing right.
juce::Path arrowHead (juce::Point<float> tip, float angle, float size)
{
    juce::Path p;
    p.addTriangle (tip, tip.getPointOnCircumference (size, angle + kPi * 0.8f), tip.getPointOnCircumference (size, angle - kPi * 0.8f));
    return p;
}

// An arc of `from`..`to` radians (clockwise from 12 o'clock) with a head at its end, fitted to the box.
juce::Path arcArrow (float from, float to)
{
    const juce::Point<float> c (0.5f, 0.5f);
    const float r = 0.34f;
    juce::Path arc;
    arc.addCentredArc (c.x, c.y, r, r, 0.0f, from, to, true);
    auto p = stroked (arc, 0.14f);
    const auto end = c.getPointOnCircumference (r, to);
    // The head faces the arc's direction of travel: a quarter turn past the end angle, forwards
    // for a clockwise arc and backwards for one drawn the other way.
    const float tangent = to + (to > from ? kPi * 0.5f : -kPi * 0.5f);
    p.addPath (arrowHead (end.getPointOnCircumference (0.16f, tangent), tangent, 0.36f));
    // Scaling keeps proportions, so the head sticking out of the circle still lands inside the
    // unit box.
    p.applyTransform (p.getTransformToScaleToFit (0.0f, 0.0f, 1.0f, 1.0f, true));
    return p;
}

float symbolAdvance (const juce::Font& font)
{
    // Every symbol takes this much horizontal room; symbolTextWidth and drawSymbolText both
    // advance by it.
    return font.getHeight() * 0.78f;
}

// The symbol's box for a font: about the cap height, centred on the cap line's middle.
juce::Rectangle<float> symbolBox (const juce::Font& font, float x, float baseline)
{
    // For a font of height 20 and ascent 16 at baseline 30: size 12.4 and cap middle 24.24, so the
    // box starts at y 18.04 and sits 1.6 in from x within the 15.6 advance.
    const float size = font.getHeight() * 0.62f;
    const float capMiddle = baseline - font.getAscent() * 0.36f;
    return { x + (symbolAdvance (font) - size) * 0.5f, capMiddle - size * 0.5f, size, size };
}
} // namespace

bool isDrawnSymbol (juce::juce_wchar c)
{
    // These are the same ten codes symbolPath handles; a code listed only here would take a
    // symbol's advance and draw nothing.
    switch (c)
    {
        case 0x2192: case 0x25b8: case 0x25be: case 0x2605: case 0x2606:
        case 0x21e5: case 0x2630: case 0x27f2: case 0x21b6: case 0x21b7:
            return true;
        default:
            return false;
    }
}

juce::Path symbolPath (juce::juce_wchar c)
{
    juce::Path p;
    switch (c)
    {
        case 0x2192: // →
        {
            juce::Path shaft;
            shaft.startNewSubPath (0.08f, 0.5f);
            shaft.lineTo (0.78f, 0.5f);
            p = stroked (shaft, 0.11f);
            p.addPath (arrowHead ({ 0.94f, 0.5f }, kPi * 0.5f, 0.36f));
            break;
        }
        case 0x25b8: p.addTriangle (0.3f, 0.22f, 0.8f, 0.5f, 0.3f, 0.78f); break;  // ▸
        case 0x25be: p.addTriangle (0.2f, 0.3f, 0.8f, 0.3f, 0.5f, 0.78f); break;   // ▾
        case 0x2605: p = star (true); break;                                       // ★
        case 0x2606: p = star (false); break;                                      // ☆
        case 0x21e5:                                                               // ⇥
        {
            juce::Path shaft;
            shaft.startNewSubPath (0.06f, 0.5f);
            shaft.lineTo (0.62f, 0.5f);
            p = stroked (shaft, 0.11f);
            p.addPath (arrowHead ({ 0.78f, 0.5f }, kPi * 0.5f, 0.32f));
            p.addRoundedRectangle (0.84f, 0.16f, 0.1f, 0.68f, 0.04f);
            break;
        }
        case 0x2630:                                                               // ☰
            for (float y : { 0.18f, 0.44f, 0.7f })
                p.addRoundedRectangle (0.06f, y, 0.88f, 0.13f, 0.05f);
            break;
        case 0x27f2: p = arcArrow (kPi * 0.35f, -kPi * 1.45f); break;            // ⟲
        case 0x21b6: p = arcArrow (kPi * 0.55f, -kPi * 0.6f); break;             // ↶
        case 0x21b7: p = arcArrow (-kPi * 0.55f, kPi * 0.6f); break;             // ↷
        default: break;
    }
    return p;
}

float symbolTextWidth (const juce::String& text, const juce::Font& font)
{
    float width = 0.0f;
    juce::String run;
    // Plain characters collect into runs measured whole with getStringWidthFloat, exactly as
    // drawSymbolText advances after each run.
    for (auto c : text)
    {
        if (! isDrawnSymbol (c))
        {
            run += juce::String::charToString (c);
            continue;
        }
        width += font.getStringWidthFloat (run) + symbolAdvance (font);
        run.clear();
    }
    // Adds the run after the last symbol, or the whole text when it has none; empty text gives 0.
    return width + font.getStringWidthFloat (run);
}

void drawSymbolText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     juce::Justification justification, const juce::Font& font, bool useEllipsis)
{
    bool hasSymbol = false;
    for (auto c : text)
        hasSymbol = hasSymbol || isDrawnSymbol (c);

    g.setFont (font);
    // Here JUCE lays the text out and may shorten it; the path below places every piece by hand
    // and neither clips nor shortens.
    if (! hasSymbol)
    {
        g.drawText (text, area, justification, useEllipsis);
        return;
    }

    const float width = symbolTextWidth (text, font);
    float x = area.getX();
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = area.getCentreX() - width * 0.5f;
    else if (justification.testFlags (juce::Justification::right))
        x = area.getRight() - width;

    // Vertically the line is centred unless top or bottom is asked for; the baseline then sits one
    // ascent below the line's top.
    float top = area.getCentreY() - font.getHeight() * 0.5f;
    if (justification.testFlags (juce::Justification::top))
        top = area.getY();
    else if (justification.testFlags (juce::Justification::bottom))
        top = area.getBottom() - font.getHeight();
    const float baseline = top + font.getAscent();

    juce::String run;
    // Draws the pending plain run at the pen position and moves the pen past it; called before
    // each symbol and once at the end.
    auto flush = [&]
    {
        if (run.isEmpty())
            return;
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, run, x, baseline);
        glyphs.draw (g);
        x += font.getStringWidthFloat (run);
        run.clear();
    };

    for (auto c : text)
    {
        if (! isDrawnSymbol (c))
        {
            run += juce::String::charToString (c);
            continue;
        }
        flush();
        const auto box = symbolBox (font, x, baseline);
        // The unit-box path is scaled to the box's size, then moved to its corner.
        g.fillPath (symbolPath (c), juce::AffineTransform::scale (box.getWidth(), box.getHeight()).translated (box.getPosition()));
        x += symbolAdvance (font);
    }
    flush();
}
} // namespace vemo
