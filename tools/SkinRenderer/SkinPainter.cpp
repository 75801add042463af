/*
 * Paints every skin image: the full background with all printed lettering and every lamp and LED
 * unlit, the lit state of each lamp and LED, knob frames, and blurred knob shadows. SkinFonts
 * loads seven typefaces from a folder, and SkinPainter reads them together with the layout by
 * reference. All lettering goes through text(), which draws the string and also appends its
 * estimated glyph box and section to marks. paintBackground clears marks at its start, and lit key
 * legends drawn afterwards are appended to it as well. The lettered passes write to this shared
 * list, while paintKnob and renderKnobShadow only draw.
 */
#include "SkinPainter.h"

#include <cmath>

namespace skin
{
namespace
{
using juce::Colour;
using juce::Rectangle;
using juce::String;

// Used for the knurl ridge spacing on the knob flank.
constexpr float kPi = juce::MathConstants<float>::pi;

// The light falls from the upper right on every part of the faceplate: bevels, knobs, lamps,
// screws and shadows agree.

// Faceplate
const Colour kPanelTop { 0xffb6c7cc };
const Colour kPanelBottom { 0xff9cafb4 };
const Colour kInk { 0xff1d2529 };
const Colour kInkSoft { 0xff34414a };

// Screen
const Colour kGlassBottom { 0xff0c1216 };
const Colour kLegendBox { 0xff07090b }; // the colour the panel covers the legend with in L/R
const Colour kGridMinor { 0xff141e23 };
const Colour kGridMajor { 0xff1f2c33 };
const Colour kGridZero { 0xff354a53 };
const Colour kScreenText { 0xff6d8891 };
const Colour kMeterText { 0xff8aa3ab };
// Text colours of the MID and SIDE words in the screen legend.
const Colour kSideA { 0xffffb04a };
const Colour kSideB { 0xff5cc8e0 };

// Lamps
const Colour kLampLitCore { 0xfffff6d2 };
const Colour kLampLit { 0xffffc454 };
const Colour kLampLitEdge { 0xffd9861c };
const Colour kLampDark { 0xff3e3222 };
const Colour kLampDarkEdge { 0xff1e1710 };
const Colour kKeyLabelDark { 0xffe9e1cf };
const Colour kKeyLabelLit { 0xff14110c };

// LEDs
const Colour kLedGreen { 0xff66e46e };
const Colour kLedAmber { 0xffffbf3a };
const Colour kLedRed { 0xffff4d33 };
const Colour kLedWidth { 0xff5cc8e0 };

// Knob scales
constexpr float kTickIn = 4.0f;       // beyond the radius
constexpr float kMajorOut = 7.5f;
constexpr float kMinorOut = 6.0f;
constexpr float kFigureGap = 9.0f;    // from the radius to the nearest edge of a figure
constexpr float kCaptionGap = 7.0f;   // from the radius to the caption under a large knob
constexpr float kSmallCaptionGap = 9.0f;

// Angles run clockwise from straight up: angle 0 points up, and pi/2 points right. Example: centre
// (100, 100), radius 10, angle pi/2 gives (110, 100).
juce::Point<float> polar (juce::Point<float> c, float radius, float angle)
{
    return { c.x + radius * std::sin (angle), c.y - radius * std::cos (angle) };
}

// The width meter always uses its own colour. Level LEDs are banded by threshold: -2 dB and above
// red, -9 up to -2 amber, below -9 green. Example: -3 gives amber, and -10 gives green.
Colour ledColour (const SkinPart& led)
{
    if (led.meter == "width")
        return kLedWidth;
    if (led.thresholdDb >= -2.0f)
        return kLedRed;
    if (led.thresholdDb >= -9.0f)
        return kLedAmber;
    return kLedGreen;
}

bool isRoundLamp (const SkinPart& p)
{
    // A box within half a unit of square counts as a round lamp, and any other box is drawn as a
    // rectangular key.
    return std::abs (p.box.getWidth() - p.box.getHeight()) < 0.5f;
}

String switchLabel (const String& name)
{
    static const std::map<String, String> labels {
        { "step0", "ORIG" }, { "step1", "FINE" },
        { "range0", "15 dB" }, { "range1", "5 dB" },
        { "stmode0", "ST" }, { "stmode1", "L/R" }, { "stmode2", "M/S" },
        { "edit1", "=" },
    };
    auto it = labels.find (name);
    // Names without an entry return an empty string, and that key is then drawn without a legend.
    return it == labels.end() ? String() : it->second;
}
} // namespace

//==============================================================================
bool SkinFonts::load (const juce::File& folder, juce::String& error)
{
    // The order fixes the face numbers used by font(): 0 to 3 are the condensed weights and 4 to 6
    // the regular-width weights.
    static const char* const files[] = { "BarlowCondensed-Regular.ttf", "BarlowCondensed-SemiBold.ttf",
                                         "BarlowCondensed-Bold.ttf",    "BarlowCondensed-Black.ttf",
                                         "Barlow-Regular.ttf",          "Barlow-SemiBold.ttf",
                                         "Barlow-Bold.ttf" };
    // The count of 7 matches the file list above and the 0 to 6 clamp in font(). Loading stops at
    // the first unreadable or empty file or the first file that cannot be parsed.
    for (int i = 0; i < 7; ++i)
    {
        juce::MemoryBlock data;
        if (! folder.getChildFile (files[i]).loadFileAsData (data) || data.isEmpty())
        {
            error = "cannot read font " + folder.getChildFile (files[i]).getFullPathName();
            return false;
        }
        faces[i] = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        if (faces[i] == nullptr)
        {
            error = String ("cannot load font ") + files[i];
            return false;
        }
    }
    return true;
}

juce::Font SkinFonts::font (int face, float height, float tracking) const
{
    // An out-of-range face index falls back to the nearest end of the list. A zero tracking value
    // leaves the font's kerning untouched.
    juce::Font f (faces[juce::jlimit (0, 6, face)]);
    f = f.withHeight (height);
    return tracking != 0.0f ? f.withExtraKerningFactor (tracking) : f;
}


//==============================================================================
SkinPainter::SkinPainter (const SkinLayout& l, const SkinFonts& f) : layout (l), fonts (f) {}

// Draws the string, then records where its glyphs land: the width comes from the string's advance
// and the height from the font height. Horizontal and vertical centring and right or bottom
// justification are honoured, and the default is the left or top edge. Example: area (0, 0, 100,
// 20), centred, advance 40 and height 10 give the mark (30, 5, 40, 10).
void SkinPainter::text (juce::Graphics& g, const String& s, Rectangle<float> area, juce::Justification j,
                        const juce::Font& font, Colour colour, int section) const
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (s, area, j, false);

    // Where the glyphs land: the string's advance and the font's height, placed as drawText places them.
    const float w = font.getStringWidthFloat (s), h = font.getHeight();
    float x = area.getX();
    if (j.testFlags (juce::Justification::horizontallyCentred))
        x = area.getCentreX() - w * 0.5f;
    else if (j.testFlags (juce::Justification::right))
        x = area.getRight() - w;
    float y = area.getY();
    if (j.testFlags (juce::Justification::verticallyCentred))
        y = area.getCentreY() - h * 0.5f;
    else if (j.testFlags (juce::Justification::bottom))
        y = area.getBottom() - h;
    marks.push_back ({ s, { x, y, w, h }, section });
}

Rectangle<float> SkinPainter::legendBox() const
{
    // The legend box starts 24 units right of the plot and 5 below the screen top. It is 56 wide,
    // so it spans left+24 to left+80 and covers the MID (left+26 to 52) and SIDE (left+52 to 80)
    // words that paintScreen draws on the same row.
    return { layout.plotLeft + 24.0f, layout.screen.getY() + 11.0f - 6.0f, 56.0f, 12.0f };
}

void SkinPainter::paintBackground (juce::Graphics& g) const
{
    // Clearing here keeps one background pass per scale from listing the same lettering twice.
    // Later steps paint over earlier ones, so the face comes first and the unlit lamps come last.
    marks.clear();
    paintFace (g);
    paintSections (g);
    paintScreen (g);
    paintMeters (g);
    paintNameplate (g);

    for (auto& [name, part] : layout.parts)
        if (part.isKnob())
            paintKnobScale (g, part);

    paintLampCaptions (g);

    for (auto& [name, part] : layout.parts)
    {
        if (part.isLed())
            paintLed (g, part, false);
        else if (! part.isKnob())
            paintLamp (g, part, false);
    }
}

// Knobs get nothing here. The caller sizes the image to the part's box, and this draws the same
// lamp or LED as the background, in its lit state.
void SkinPainter::paintLit (juce::Graphics& g, const SkinPart& part) const
{
    if (part.isLed())
        paintLed (g, part, true);
    else if (! part.isKnob())
        paintLamp (g, part, true);
}

//==============================================================================
void SkinPainter::paintFace (juce::Graphics& g) const
{
    const auto w = (float) layout.width, h = (float) layout.height;
    g.setGradientFill (juce::ColourGradient (kPanelTop, 0, 0, kPanelBottom, 0, h, false));
    g.fillRect (0.0f, 0.0f, w, h);

    // A faint brushed grain, laid out in panel units so both scales carry the same lines.
    juce::Random grain (0x5eed);
    for (float y = 0.5f; y < h; y += 1.0f)
    {
        auto a = grain.nextFloat() * 0.045f;
        g.setColour ((grain.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha (a));
        g.fillRect (0.0f, y - 0.25f, w, 0.5f);
    }

    // Bevelled edge of the faceplate: the top and right edges face the light.
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.fillRect (0.0f, 0.0f, w, 1.0f);
    g.fillRect (w - 1.0f, 0.0f, 1.0f, h);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRect (0.0f, h - 1.0f, w, 1.0f);
    g.fillRect (0.0f, 0.0f, 1.0f, h);

    // Screws sit 18 units in from each corner, each with its own slot angle.
    paintScrew (g, { 18.0f, 18.0f }, 0.4f);
    paintScrew (g, { w - 18.0f, 18.0f }, 1.3f);
    paintScrew (g, { 18.0f, h - 18.0f }, 2.1f);
    paintScrew (g, { w - 18.0f, h - 18.0f }, 0.9f);
}

// A 6-unit head with a shadow shifted down. The highlight runs from the upper right to the lower
// left. The cross slot is built around the origin, then rotated by angle and moved to c.
void SkinPainter::paintScrew (juce::Graphics& g, juce::Point<float> c, float angle) const
{
    const float r = 6.0f;
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillEllipse (c.x - r - 0.5f, c.y - r + 0.8f, 2 * r + 1, 2 * r + 1);
    g.setGradientFill (juce::ColourGradient (Colour (0xffeef2f3), c.x + r, c.y - r, Colour (0xff6a777c), c.x - r, c.y + r, false));
    g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
    g.setColour (Colour (0xff4d585d));
    g.drawEllipse (c.x - r, c.y - r, 2 * r, 2 * r, 0.6f);
    juce::Path slot;
    slot.addRoundedRectangle (-r * 0.8f, -0.8f, r * 1.6f, 1.6f, 0.6f);
    slot.addRoundedRectangle (-0.8f, -r * 0.8f, 1.6f, r * 1.6f, 0.6f);
    g.setColour (Colour (0xff384247));
    g.fillPath (slot, juce::AffineTransform::rotation (angle).translated (c));
}

// Each section is a shallow recess in the plate, framed exactly where the tour highlights it, with
// its title plate inside at the top.
void SkinPainter::paintSections (juce::Graphics& g) const
{
    struct Section
    {
        int number;
        const char* title;
    };
    // Section 4 gets its frame but no title plate.
    const Section sections[] = { { 1, "LOW" }, { 2, "MID" }, { 3, "HIGH" }, { 4, nullptr }, { 5, "OUTPUT" } };
    const auto titleFont = fonts.font (2, 12.0f, 0.22f);

    for (auto& s : sections)
    {
        const auto r = layout.sectionRect (s.number).toFloat();
        // Sections that panelsections reports as empty are skipped entirely.
        if (r.isEmpty())
            continue;
        const float corner = 6.0f;
        g.setColour (juce::Colours::black.withAlpha (0.04f));
        g.fillRoundedRectangle (r, corner);
        // Engraved frame: the lip on the lower left catches the light, the one on the upper right is in shade.
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        // The light lip is the same frame shifted one unit left and one down, so it shows just
        // outside the dark line on those sides.
        g.drawRoundedRectangle (r.reduced (0.5f).translated (-1.0f, 1.0f), corner, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.26f));
        g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);

        if (s.title == nullptr)
            continue;
        const float textW = titleFont.getStringWidthFloat (s.title);
        // At least 54 wide, otherwise the text plus 24 units of padding, with the edges rounded to
        // whole units. Example: text 30 wide gives a 54 plate, and text 40 wide gives 64.
        const float plateW = juce::jmax (textW + 24.0f, 54.0f);
        const Rectangle<float> plate (std::round (r.getCentreX() - plateW * 0.5f), r.getY() + 8.0f, std::round (plateW), 18.0f);
        g.setColour (juce::Colours::white.withAlpha (0.4f));
        g.fillRoundedRectangle (plate.translated (0.0f, 1.0f), 3.0f);
        g.setGradientFill (juce::ColourGradient (Colour (0xff2b3439), 0, plate.getY(), Colour (0xff1b2226), 0, plate.getBottom(), false));
        g.fillRoundedRectangle (plate, 3.0f);
        // Tracking adds space after the last letter too; shift by half of it to keep the word centred.
        text (g, s.title, plate.translated (titleFont.getHeight() * 0.11f, 0.5f), juce::Justification::centred, titleFont,
              Colour (0xffe8e3d6), s.number);
    }
}

//==============================================================================
void SkinPainter::paintScreen (juce::Graphics& g) const
{
    const auto s = layout.screen;
    // Without a screen rectangle there is no bezel, grid or scale lettering.
    if (s.isEmpty())
        return;

    // Bezel with an engraved edge.
    auto bezel = s.expanded (6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.fillRoundedRectangle (bezel.translated (0.0f, 1.0f), 7.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff4a565c), 0, bezel.getY(), Colour (0xff1f262a), 0, bezel.getBottom(), false));
    g.fillRoundedRectangle (bezel, 7.0f);
    g.setColour (Colour (0xff0a0d0f));
    g.fillRoundedRectangle (s.expanded (1.0f), 4.0f);

    // The glass is exactly the legend box's colour down to the box's bottom edge, so the panel can cover
    // the printed legend (and write its own LEFT / RIGHT) without a seam, and lightens below.
    const auto legend = legendBox();
    g.setGradientFill (juce::ColourGradient (kLegendBox, 0, legend.getBottom(), kGlassBottom, 0, s.getBottom(), false));
    g.fillRoundedRectangle (s, 3.5f);
    g.setColour (kLegendBox);
    g.fillRect (legend);

    // The grid spans plus and minus gainSpanDb, found through the same mapping the plot uses.
    const float top = layout.gainToY (layout.gainSpanDb);
    const float bottom = layout.gainToY (-layout.gainSpanDb);
    const float left = layout.plotLeft, right = layout.plotRight;

    {
        juce::Graphics::ScopedSaveState state (g);
        // Keeps grid lines off the legend box, so it stays one flat colour.
        g.excludeClipRegion (legend.getSmallestIntegerContainer());

        // Frequency grid: every 1-2-3...9 step of each decade, decades stronger.
        for (double decade = 10.0; decade <= 100000.0; decade *= 10.0)
            for (int m = 1; m <= 9; ++m)
            {
                // Only multiples within freqLow..freqHigh (with a 0.01 tolerance) are drawn, and m
                // == 1 marks a decade. Example: for 20 to 20000 Hz the lines run from 20 to 20000,
                // with 100, 1000 and 10000 as major lines.
                auto f = decade * m;
                if (f < layout.freqLow - 0.01 || f > layout.freqHigh + 0.01)
                    continue;
                auto x = layout.frequencyToX (f);
                g.setColour (m == 1 ? kGridMajor : kGridMinor);
                g.fillRect (x - 0.5f, top, 1.0f, bottom - top);
            }

        // Gain grid: 3 dB lines, 0 dB brighter.
        for (int db = -12; db <= 12; db += 3)
        {
            // Lines beyond the span are skipped. Multiples of 6 dB get the major colour.
            if (std::abs ((float) db) > layout.gainSpanDb + 0.01f)
                continue;
            auto y = layout.gainToY (db);
            g.setColour (db == 0 ? kGridZero : (db % 6 == 0 ? kGridMajor : kGridMinor));
            g.fillRect (left, y - 0.5f, right - left, 1.0f);
        }
    }

    const auto scaleFont = fonts.font (1, 8.5f, 0.02f);
    for (int db = -12; db <= 12; db += 6)
    {
        auto y = layout.gainToY (db);
        const String label = db > 0 ? "+" + String (db) : String (db);
        // Every 6 dB, with "+" on positive values. The labels are right-aligned in the strip
        // between the screen's left edge and the plot.
        text (g, label, { s.getX() + 1.0f, y - 5.0f, left - s.getX() - 3.0f, 10.0f }, juce::Justification::centredRight,
              scaleFont, kScreenText);
    }

    const double figures[] = { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 };
    for (auto f : figures)
    {
        auto x = layout.frequencyToX (f);
        auto just = juce::Justification::centred;
        // Along the top of the glass, where the analyser's outline never reaches, so no figure is hidden.
        Rectangle<float> r (x - 14.0f, s.getY() + 2.0f, 28.0f, 10.0f);
        // A figure within 8 units of either plot edge moves inward and changes its alignment, so
        // it stays within the plot.
        if (x - left < 8.0f)
        {
            r.setX (x + 2.0f);
            just = juce::Justification::centredLeft;
        }
        else if (right - x < 8.0f)
        {
            r.setX (x - 30.0f);
            just = juce::Justification::centredRight;
        }
        text (g, frequencyFigure (f), r, just, scaleFont, kScreenText);
    }

    // The stereo legend; in L/R the panel prints its own over this place.
    const float b = s.getY() + 11.0f;
    const auto legendFont = fonts.font (2, 9.4f, 0.04f);
    text (g, "MID", { left + 26.0f, b - 6.0f, 26.0f, 12.0f }, juce::Justification::centredLeft, legendFont, kSideA);
    text (g, "SIDE", { left + 52.0f, b - 6.0f, 28.0f, 12.0f }, juce::Justification::centredLeft, legendFont, kSideB);
}

void SkinPainter::paintMeters (juce::Graphics& g) const
{
    const auto area = layout.meterArea();
    if (area.isEmpty())
        return;

    g.setColour (kGridMajor);
    g.fillRect (area.getX() + 4.0f, area.getY() + 6.0f, 1.0f, area.getHeight() - 12.0f);

    // Plain (not condensed) figures at a size whose counters stay open at 1x: a 6 must not read as an 8.
    const auto figureFont = fonts.font (5, 9.0f, 0.0f);
    const auto captionFont = fonts.font (2, 8.0f, 0.12f);

    Rectangle<float> inMeters, outMeters, widthMeter;
    for (auto& [name, part] : layout.parts)
    {
        if (! part.isLed())
            continue;
        // Only LEDs are grouped: meter "width" goes to the width meter, any meter name starting
        // with "in" to the input column, and every other name to the output column.
        auto& target = part.meter == "width" ? widthMeter : (part.meter.startsWith ("in") ? inMeters : outMeters);
        target = target.isEmpty() ? part.box : target.getUnion (part.box);
    }

    // dB figures between the input and the output columns, on the rows of their LEDs.
    if (! inMeters.isEmpty() && ! outMeters.isEmpty())
    {
        // A figure is printed only where an "in_l" LED has exactly that threshold, at that LED's
        // rounded centre row. It sits midway between the columns, with 4-unit stubs beside each
        // column. Example: -6 prints "6".
        const float mid = (inMeters.getRight() + outMeters.getX()) * 0.5f;
        const float marksDb[] = { 0, -3, -6, -10, -18, -30, -48 };
        for (auto db : marksDb)
            for (auto& [name, part] : layout.parts)
                if (part.meter == "in_l" && std::abs (part.thresholdDb - db) < 0.01f)
                {
                    const auto y = std::round (part.box.getCentreY());
                    text (g, String ((int) std::abs (db)), { mid - 10.0f, y - 5.0f, 20.0f, 10.0f },
                          juce::Justification::centred, figureFont, kMeterText);
                    g.setColour (kGridMajor);
                    g.fillRect (inMeters.getRight() + 2.0f, y - 0.5f, 4.0f, 1.0f);
                    g.fillRect (outMeters.getX() - 6.0f, y - 0.5f, 4.0f, 1.0f);
                }
        text (g, "IN", { inMeters.getX() - 4.0f, inMeters.getBottom() + 2.0f, inMeters.getWidth() + 8.0f, 9.0f },
              juce::Justification::centred, captionFont, kScreenText);
        text (g, "OUT", { outMeters.getX() - 4.0f, outMeters.getBottom() + 2.0f, outMeters.getWidth() + 8.0f, 9.0f },
              juce::Justification::centred, captionFont, kScreenText);
    }

    if (! widthMeter.isEmpty())
        text (g, "STEREO WIDTH", { widthMeter.getX(), widthMeter.getBottom() + 2.0f, widthMeter.getWidth(), 9.0f },
              juce::Justification::centred, captionFont, kScreenText);
}

//==============================================================================
void SkinPainter::paintNameplate (juce::Graphics& g) const
{
    // Skipped when the layout has no door rectangle.
    const auto d = layout.door;
    if (d.isEmpty())
        return;
    const auto name = fonts.font (3, 38.0f, 0.02f);
    text (g, "BRISAL", { d.getX(), d.getY() + 4.0f, d.getWidth(), 40.0f }, juce::Justification::centred, name, kInk);
    const auto sub = fonts.font (2, 8.5f, 0.26f);
    g.setColour (kInk.withAlpha (0.7f));
    // The divider has a light copy one unit right and one down, giving an engraved look.
    g.fillRect (d.getX() + 12.0f, d.getY() + 46.0f, d.getWidth() - 24.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.fillRect (d.getX() + 11.0f, d.getY() + 47.0f, d.getWidth() - 24.0f, 1.0f);
    text (g, "BROADCAST EQUALISER", { d.getX() + 1.0f, d.getY() + 51.0f, d.getWidth(), 11.0f },
          juce::Justification::centred, sub, kInkSoft);
}

void SkinPainter::paintKnobScale (juce::Graphics& g, const SkinPart& knob) const
{
    // Tick and label positions run from 0 to 1 along the knob's travel and are turned into angles
    // as kStartAngle + p * kTravel. labels[i] is read for each major tick, so labels must have at
    // least as many entries as majors.
    const auto scale = knobScale (knob.name);
    const auto c = knob.centre;
    const float r = knob.radius;
    const int section = SkinLayout::sectionOfPart (knob.name);

    g.setColour (kInkSoft);
    for (auto p : scale.minors)
    {
        auto a = kStartAngle + p * kTravel;
        g.drawLine (juce::Line<float> (polar (c, r + kTickIn, a), polar (c, r + kMinorOut, a)), 0.8f);
    }
    g.setColour (kInk);
    for (auto p : scale.majors)
    {
        auto a = kStartAngle + p * kTravel;
        g.drawLine (juce::Line<float> (polar (c, r + kTickIn, a), polar (c, r + kMajorOut, a)), 1.4f);
    }

    // Each figure keeps the same gap to its tick whatever its angle: its nearest edge, not its centre,
    // sits on the circle.
    const auto figureFont = fonts.font (1, r > 25.0f ? 9.0f : 8.5f, 0.02f);
    // An approximate glyph height: the ascent plus 30 % of the descent.
    const float h = figureFont.getAscent() + figureFont.getDescent() * 0.3f;
    for (int i = 0; i < scale.majors.size(); ++i)
    {
        const auto a = kStartAngle + scale.majors[i] * kTravel;
        const float w = figureFont.getStringWidthFloat (scale.labels[i]);
        // The centre moves out by half the width times |sin| and half the height times |cos|.
        // Example: at 3 o'clock (|sin| 1, |cos| 0) the centre is r + 9 + w/2 from the knob, so the
        // figure's left edge sits 9 beyond the radius.
        const float d = r + kFigureGap + std::abs (std::sin (a)) * w * 0.5f + std::abs (std::cos (a)) * h * 0.5f;
        const auto p = polar (c, d, a);
        text (g, scale.labels[i], { p.x - w * 0.5f - 4.0f, p.y - 6.0f, w + 8.0f, 12.0f }, juce::Justification::centred,
              figureFont, kInk, section);
    }

    if (scale.caption.isNotEmpty())
    {
        const auto captionFont = fonts.font (2, 10.0f, 0.16f);
        // Large knobs (radius over 25) get a 7-unit gap, smaller knobs 9.
        const float y = c.y + r + (r > 25.0f ? kCaptionGap : kSmallCaptionGap);
        text (g, scale.caption, { c.x - 30.0f + 0.8f, y, 60.0f, 10.0f }, juce::Justification::centred, captionFont, kInk, section);
    }
}

void SkinPainter::paintLampCaptions (juce::Graphics& g) const
{
    const auto legendFont = fonts.font (1, 9.0f, 0.06f);
    const auto captionFont = fonts.font (2, 9.5f, 0.16f);

    // Captions over a lamp column, centred on it.
    auto columnCaption = [&] (const char* prefix, const char* caption)
    {
        // The caption is centred over the union of the column's lamps, 14 units above its top. A
        // column with no parts gets no caption.
        auto u = layout.unionOf (String (prefix));
        if (u.isEmpty())
            return;
        text (g, caption, { u.getCentreX() - 30.0f, u.getY() - 14.0f, 60.0f, 11.0f }, juce::Justification::centred,
              captionFont, kInk, SkinLayout::sectionOfPart (prefix));
    };

    // The band lamps carry their values on the knob's side, inside the band's frame.
    auto legends = [&] (const char* prefix)
    {
        // Legend i goes to part prefix + i, right-aligned in a 40-wide box ending 4 units left of
        // the lamp. Missing parts are skipped.
        const auto texts = lampLegends (prefix);
        for (int i = 0; i < texts.size(); ++i)
            if (auto* p = layout.find (prefix + String (i)))
                text (g, texts[i], { p->box.getX() - 44.0f, p->box.getY(), 40.0f, p->box.getHeight() },
                      juce::Justification::centredRight, legendFont, kInk, SkinLayout::sectionOfPart (p->name));
    };

    legends ("hpf");
    legends ("mid_q");
    legends ("lpf");
    columnCaption ("hpf", "HPF");
    columnCaption ("mid_q", "Q");
    columnCaption ("lpf", "LPF");

    // Switch block: a two-key row carries its caption in the free first column, a three-key row above it.
    auto rowCaption = [&] (const char* prefix, const char* caption)
    {
        auto u = layout.unionOf (String (prefix));
        auto block = layout.unionOf ({ "step", "range", "stmode", "edit" });
        if (u.isEmpty())
            return;
        // A row starting more than 30 units right of the block's left edge has its caption placed
        // in that gap, on the row. Otherwise the caption goes 13 units above the row. These
        // captions always belong to section 4.
        if (u.getX() - block.getX() > 30.0f)
            text (g, caption, { block.getX(), u.getY(), u.getX() - block.getX() - 4.0f, u.getHeight() },
                  juce::Justification::centredLeft, captionFont, kInk, 4);
        else
            text (g, caption, { block.getX(), u.getY() - 13.0f, u.getWidth(), 11.0f }, juce::Justification::centredLeft,
                  captionFont, kInk, 4);
    };
    rowCaption ("step", "STEP");
    rowCaption ("range", "RANGE");
    rowCaption ("stmode", "STEREO");
    rowCaption ("edit", "EDIT");

    auto lampCaption = [&] (const char* name, const char* caption)
    {
        if (auto* p = layout.find (name))
            text (g, caption, { p->centre.x - 40.0f, p->box.getY() - 14.0f, 80.0f, 11.0f }, juce::Justification::centred,
                  captionFont, kInk, SkinLayout::sectionOfPart (name));
    };
    lampCaption ("eqin", "EQ IN");
    lampCaption ("autogain", "AUTO GAIN");
    lampCaption ("delta", "DELTA");

    // The maker mark is drawn only when an "eqin" part exists: it goes under that lamp's centre,
    // 62 units above the panel's bottom edge.
    if (auto* eq = layout.find ("eqin"))
    {
        const auto maker = fonts.font (3, 15.0f, 0.2f);
        const auto makerSub = fonts.font (2, 7.5f, 0.4f);
        const float y = (float) layout.height - 62.0f;
        text (g, "VEMO", { eq->centre.x - 40.0f + 1.5f, y, 80.0f, 16.0f }, juce::Justification::centred, maker, kInk);
        text (g, "DSP", { eq->centre.x - 40.0f + 1.5f, y + 16.0f, 80.0f, 9.0f }, juce::Justification::centred, makerSub, kInkSoft);
    }
}

//==============================================================================
void SkinPainter::paintLamp (juce::Graphics& g, const SkinPart& p, bool lit) const
{
    const auto box = p.box;
    if (isRoundLamp (p))
    {
        const auto c = box.getCentre();
        const float R = box.getWidth() * 0.5f;
        // Lamps with a radius over 11 get deeper insets. Example: radius 12 gives bezel 11.5,
        // recess 9 and lens 7.2. Radius 8 gives 7.5, 6.2 and 4.8.
        const bool large = R > 11.0f;
        const float bezelR = R - 0.5f, recessR = large ? R - 3.0f : R - 1.8f, lensR = large ? R - 4.8f : R - 3.2f;

        g.setGradientFill (juce::ColourGradient (Colour (0xffe4eaec), c.x + bezelR, c.y - bezelR, Colour (0xff56636a), c.x - bezelR, c.y + bezelR, false));
        g.fillEllipse (Rectangle<float> (2 * bezelR, 2 * bezelR).withCentre (c));
        g.setColour (Colour (0xff0b0d0e));
        g.fillEllipse (Rectangle<float> (2 * recessR, 2 * recessR).withCentre (c));

        auto lens = Rectangle<float> (2 * lensR, 2 * lensR).withCentre (c);
        // The "delta" lamp has its own lit and dark colours, and every other round lamp uses the
        // shared lamp colours.
        const bool isDelta = p.name == "delta";
        const auto litMid = isDelta ? Colour (0xffff7a4a) : kLampLit;
        const auto litEdge = isDelta ? Colour (0xffc8381e) : kLampLitEdge;
        if (lit)
        {
            // A radial glow inside the recess, fading from 75 % alpha at the centre to nothing at
            // the recess edge.
            juce::ColourGradient glow (litMid.withAlpha (0.75f), c.x, c.y, litMid.withAlpha (0.0f), c.x + recessR, c.y, true);
            g.setGradientFill (glow);
            g.fillEllipse (Rectangle<float> (2 * recessR, 2 * recessR).withCentre (c));
            // A radial gradient from a core offset toward the upper right to the edge colour, with
            // the lit colour at 45 %.
            juce::ColourGradient body (kLampLitCore, c.x + lensR * 0.2f, c.y - lensR * 0.2f, litEdge, c.x + lensR, c.y + lensR, true);
            body.addColour (0.45, litMid);
            g.setGradientFill (body);
            g.fillEllipse (lens);
        }
        else
        {
            juce::ColourGradient body (isDelta ? Colour (0xff3e2420) : kLampDark, c.x + lensR * 0.3f, c.y - lensR * 0.3f,
                                       kLampDarkEdge, c.x + lensR, c.y + lensR, true);
            g.setGradientFill (body);
            g.fillEllipse (lens);
        }
        // Specular spot of the lens.
        g.setColour (juce::Colours::white.withAlpha (lit ? 0.55f : 0.22f));
        // The spot sits in the lens's upper right and is stronger when lit.
        g.fillEllipse (c.x + lensR * 0.05f, c.y - lensR * 0.7f, lensR * 0.55f, lensR * 0.4f);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawEllipse (lens, 0.6f);
        return;
    }

    // Rectangular push key with its legend on the face.
    auto frame = box.reduced (0.5f);
    g.setColour (Colour (0xff101315));
    g.fillRoundedRectangle (frame, 3.0f);
    auto face = frame.reduced (1.5f);
    if (lit)
    {
        g.setGradientFill (juce::ColourGradient (kLampLitCore, 0, face.getY(), Colour (0xfff0ac40), 0, face.getBottom(), false));
        g.fillRoundedRectangle (face, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.fillRect (face.getX() + 2.0f, face.getY() + 0.5f, face.getWidth() - 4.0f, 1.0f);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (Colour (0xff454c51), 0, face.getY(), Colour (0xff272c30), 0, face.getBottom(), false));
        g.fillRoundedRectangle (face, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.fillRect (face.getX() + 2.0f, face.getY() + 0.5f, face.getWidth() - 4.0f, 1.0f);
    }

    auto label = switchLabel (p.name);
    if (label.isNotEmpty())
    {
        const bool isSymbol = label == "=";
        // The "=" symbol is 14 high with no tracking. Other legends are 45 % of the box height,
        // clamped to 7.5 to 12. Example: height 20 gives 9, and height 30 gives 12 (13.5 clamped).
        const auto font = fonts.font (2, isSymbol ? 14.0f : juce::jlimit (7.5f, 12.0f, 0.45f * box.getHeight()), isSymbol ? 0.0f : 0.04f);
        // A small rightward shift (2 % of the font height) for text with tracking, and none for
        // the symbol.
        const float nudge = isSymbol ? 0.0f : font.getHeight() * 0.02f;
        text (g, label, face.translated (nudge, isSymbol ? -0.5f : 0.0f), juce::Justification::centred, font, lit ? kKeyLabelLit : kKeyLabelDark);
    }
}

void SkinPainter::paintLed (juce::Graphics& g, const SkinPart& p, bool lit) const
{
    const auto colour = ledColour (p);
    const auto box = p.box;
    const bool isWidth = p.meter == "width";
    // Level LEDs are packed at a 4-unit pitch: the segment takes three rows of the box, leaving a gap.
    auto seg = isWidth ? Rectangle<float> (box.getX(), box.getY() + 1.0f, box.getWidth(), box.getHeight() - 2.0f)
                       : Rectangle<float> (box.getX(), box.getY() + 1.0f, box.getWidth(), 3.0f);
    // Unlit LEDs are the meter colour moved 82 % of the way toward near-black, with no halo.
    if (! lit)
    {
        g.setColour (colour.interpolatedWith (Colour (0xff05080a), 0.82f));
        g.fillRoundedRectangle (seg, 0.7f);
        return;
    }
    // Lit LEDs stack three layers: a faint halo one unit taller on each side, the full colour, and
    // a pale centre inset 1 unit on the left and right and 30 % of the height at the top and
    // bottom.
    g.setColour (colour.withAlpha (0.28f));
    g.fillRoundedRectangle (seg.expanded (0.0f, 1.0f), 1.2f);
    g.setColour (colour);
    g.fillRoundedRectangle (seg, 0.7f);
    g.setColour (colour.interpolatedWith (juce::Colours::white, 0.55f));
    g.fillRoundedRectangle (seg.reduced (1.0f, seg.getHeight() * 0.3f), 0.5f);
}

//==============================================================================
void SkinPainter::paintKnob (juce::Graphics& g, const SkinPart& knob, float position) const
{
    const auto c = knob.centre;
    const float r = knob.radius;
    // The position is clamped to 0..1 before it becomes an angle, so out-of-range values draw at
    // the end stops.
    const float angle = kStartAngle + juce::jlimit (0.0f, 1.0f, position) * kTravel;
    // Example: radius 29 gives skirt 31, body 27 and cap 22.
    const float skirtR = r + 2.0f, bodyR = r - 2.0f, capR = r - 7.0f;

    auto disc = [c] (float radius) { return Rectangle<float> (2 * radius, 2 * radius).withCentre (c); };

    // Skirt, lit from the upper right.
    g.setGradientFill (juce::ColourGradient (Colour (0xff3a4147), c.x + skirtR * 0.7f, c.y - skirtR * 0.7f,
                                             Colour (0xff0b0d0f), c.x - skirtR * 0.7f, c.y + skirtR * 0.7f, false));
    g.fillEllipse (disc (skirtR));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (disc (skirtR - 0.3f), 0.6f);

    // Knurled flank: ridges turn with the knob, the light does not.
    g.setGradientFill (juce::ColourGradient (Colour (0xff2c3237), c.x + bodyR, c.y - bodyR, Colour (0xff0e1012), c.x - bodyR, c.y + bodyR, false));
    g.fillEllipse (disc (bodyR));
    // Ridges turn with the pointer angle, while their brightness depends on cos(a - pi/4). With
    // polar's clockwise-from-up angles this peaks at the upper right, the light's direction. Each
    // ridge has a dark partner half a ridge step further round.
    const int ridges = r > 25.0f ? 36 : 30;
    for (int i = 0; i < ridges; ++i)
    {
        const float a = angle + (float) i * 2.0f * kPi / (float) ridges;
        const float light = 0.5f + 0.5f * std::cos (a - kPi * 0.25f);
        g.setColour (juce::Colours::white.withAlpha (0.05f + 0.16f * light));
        g.drawLine (juce::Line<float> (polar (c, capR + 0.8f, a), polar (c, bodyR - 0.4f, a)), 0.9f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawLine (juce::Line<float> (polar (c, capR + 0.8f, a + kPi / (float) ridges), polar (c, bodyR - 0.4f, a + kPi / (float) ridges)), 0.7f);
    }

    // Cap: slightly domed, rim catching the light.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (disc (capR + 0.9f));
    juce::ColourGradient cap (Colour (0xff4b535a), c.x + capR * 0.55f, c.y - capR * 0.55f, Colour (0xff15181b), c.x - capR * 0.8f, c.y + capR * 0.8f, false);
    cap.addColour (0.45, Colour (0xff2a3035));
    g.setGradientFill (cap);
    g.fillEllipse (disc (capR));
    // The rim highlight fades from the cap's upper right toward its centre and is stroked just
    // inside the cap edge.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), c.x + capR * 0.7f, c.y - capR * 0.7f,
                                             juce::Colours::white.withAlpha (0.0f), c.x, c.y, false));
    g.drawEllipse (disc (capR - 0.4f), 0.8f);

    // Pointer line across cap and flank.
    const float pointerW = r > 25.0f ? 2.4f : 2.0f;
    juce::Path pointer;
    pointer.startNewSubPath (polar (c, capR * 0.28f, angle));
    pointer.lineTo (polar (c, skirtR - 1.2f, angle));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (pointer, juce::PathStrokeType (pointerW + 1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (Colour (0xfff4f1ea));
    g.strokePath (pointer, juce::PathStrokeType (pointerW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Image SkinPainter::renderKnobShadow (const SkinPart& knob, int scale) const
{
    const int w = juce::roundToInt (knob.shadowBox.getWidth()) * scale;
    const int h = juce::roundToInt (knob.shadowBox.getHeight()) * scale;
    juce::Image mask (juce::Image::SingleChannel, w, h, true);
    // Offsets and blur scale with radius / 29, so a radius-29 knob uses the numbers as written,
    // and a smaller knob scales them down proportionally.
    const float k = knob.radius / 29.0f;
    {
        juce::Graphics g (mask);
        g.addTransform (juce::AffineTransform::translation (-knob.shadowBox.getX(), -knob.shadowBox.getY()).scaled ((float) scale));
        const auto c = knob.centre;
        const float skirtR = knob.radius + 2.0f;
        // Long shadow towards the lower left, then a tight contact shadow.
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        // Two overlapping discs shifted toward the lower left. Where they overlap, the alpha adds
        // up, so it is darkest near the knob.
        g.fillEllipse (Rectangle<float> (2 * skirtR, 2 * skirtR).withCentre (c.translated (-14.0f * k, 9.0f * k)));
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillEllipse (Rectangle<float> (2 * skirtR, 2 * skirtR).withCentre (c.translated (-5.0f * k, 3.5f * k)));
    }

    // Three box passes approximate a Gaussian; work on a plain buffer, then write black with that alpha.
    std::vector<float> a ((size_t) (w * h));
    {
        juce::Image::BitmapData src (mask, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                a[(size_t) (y * w + x)] = src.getPixelColour (x, y).getFloatAlpha();
    }
    // The blur radius in output pixels. Example: knob radius 29 at scale 2 gives 14. A radius of 0
    // makes each pass a plain copy.
    const int radius = juce::roundToInt (7.0f * k * (float) scale);
    // Sized to the longer side so one buffer serves both the row and the column passes.
    std::vector<float> line ((size_t) juce::jmax (w, h));
    // A running box sum: each output is the window sum divided by 2*radius+1, and the sum then
    // adds the entering sample and drops the leaving one. The cost per line therefore does not
    // depend on the radius. The line is copied out first because a is overwritten in place.
    auto pass = [&] (int count, int length, auto index)
    {
        for (int n = 0; n < count; ++n)
        {
            for (int i = 0; i < length; ++i)
                line[(size_t) i] = a[index (n, i)];
            float sum = 0.0f;
            for (int i = -radius; i <= radius; ++i)
                sum += line[(size_t) juce::jlimit (0, length - 1, i)];
            for (int i = 0; i < length; ++i)
            {
                a[index (n, i)] = sum / (float) (2 * radius + 1);
                const int add = i + radius + 1, drop = i - radius;
                sum += (add < length ? line[(size_t) add] : 0.0f) - (drop >= 0 ? line[(size_t) drop] : 0.0f);
            }
        }
    };
    // Each round blurs the rows, then the columns. Three rounds of this box filter approximate a
    // Gaussian.
    for (int round = 0; round < 3; ++round)
    {
        pass (h, w, [w] (int row, int i) { return (size_t) (row * w + i); });
        pass (w, h, [w] (int col, int i) { return (size_t) (i * w + col); });
    }

    // The output is pure black with the blurred alpha, clamped to 0..1.
    juce::Image out (juce::Image::ARGB, w, h, true);
    juce::Image::BitmapData dst (out, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dst.setPixelColour (x, y, juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, a[(size_t) (y * w + x)])));
    return out;
}
} // namespace skin
