// How the panel paints itself and keeps its display current: the skin, lit lamps and LEDs, knobs,
// EDIT labels, curves and handles, the spectrum, the learn pulse and the value bubble; the 33 ms tick
// that runs the meters and the analyser and notices parameter changes.
#include "editor/BrisalPanel.h"

#include "engine/BandSettings.h"
#include "engine/FilterDesign.h"
#include "ui/Fonts.h"

#include <cmath>

namespace
{
const juce::Colour kSideA { 0xffffb04a };
const juce::Colour kSideB { 0xff5cc8e0 };
const juce::Colour kHandleDisc { 0xff07090b };
const juce::Colour kMissingBackground { 0xffa9bbc0 };
const juce::Colour kBubbleFill { 0xe6061630 };
const juce::Colour kBubbleText { 0xfff2e8d5 };
const juce::Colour kLabelOnLit { 0xff14110c };
const juce::Colour kLabelOnDark { 0xffe9e1cf };
const juce::Colour kEditGreyed { 0x73b4c6cb };
const juce::Colour kLearnPulse { 0xffc2412d };
const juce::Colour kSpectrumFill { 0xff121b21 };
const juce::Colour kSpectrumEdge { 0xff4c6878 };

// 2x skin images are used only when the context is scaled more than 1% above 1:1.
constexpr float kPhysicalScaleFor2x = 1.01f;
// Also insets handle positions from the glass edges in syncPanelFromParameters, so the whole disc
// stays visible.
constexpr float kHandleDiscRadius = 6.5f;
// Bypass dims the lit lamps but not the LEDs, which keep showing the signal.
constexpr float kBypassedLampOpacity = 0.35f;
// The floor is used for missing meters, silence and non-finite readings.
constexpr float kMeterFloorDb = -100.0f;
// At the 33 ms tick this is a fall of about 20 dB per second.
constexpr float kMeterFallDbPerTick = 0.6667f;
// The shown width closes a quarter of the remaining gap each tick.
constexpr float kWidthSmoothing = 0.25f;
// Width LEDs map -36..0 dB onto indices 0..15; for example -18 dB gives 7.5, which lights indices
// 0 to 7.
constexpr float kWidthRangeDb = 36.0f;
// Meter changes smaller than this between ticks do not trigger a repaint.
constexpr float kMeterRepaintDb = 0.05f;

// The embedded face every free text of the panel uses: JUCE on Linux has no default face to fall back on.
juce::Font panelFont (float height)
{
    return vemo::makeFont (6, height, 0.0f);
}

juce::Rectangle<int> roundRect (juce::Rectangle<float> r)
{
    // Rounds position and size separately, so the edges can differ by a pixel from rounding each
    // edge.
    return { juce::roundToInt (r.getX()), juce::roundToInt (r.getY()), juce::roundToInt (r.getWidth()),
             juce::roundToInt (r.getHeight()) };
}

// A reading that is not a finite number shows as the meter's floor instead of freezing the display.
float finiteOr (float value, float fallback)
{
    return std::isfinite (value) ? value : fallback;
}

void drawCurve (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float alpha)
{
    // An empty clip means nothing here would reach the screen, so both strokes are skipped.
    if (path.isEmpty() || g.getClipBounds().isEmpty())
        return;
    // A wide faint stroke under a thin bright one gives the curve a glow; alpha scales both.
    g.setColour (colour.withAlpha (0.16f * alpha));
    g.strokePath (path, juce::PathStrokeType (4.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (colour.withAlpha (0.95f * alpha));
    g.strokePath (path, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

const char* const kNoteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
} // namespace

//==============================================================================
float BrisalPanel::meterLevel (const juce::String& meter) const
{
    auto it = meterLevels.find (meter);
    // A meter not yet followed reads as the floor.
    return it == meterLevels.end() ? kMeterFloorDb : it->second;
}

bool BrisalPanel::isPartLit (const Part& part) const
{
    if (part.kind == "led")
    {
        if (part.meter == "width")
            return part.widthIndex >= 0 && (widthShownDb + kWidthRangeDb) / kWidthRangeDb * 15.0f > (float) part.widthIndex;
        auto it = meterLevels.find (part.meter);
        // Other LEDs are lit once the shown level reaches their threshold.
        return it != meterLevels.end() && it->second >= part.thresholdDb;
    }

    // For lamps, switches and toggles, the first control naming the part decides.
    for (auto& c : controls)
    {
        if (c.partName != part.name)
            continue;
        switch (c.kind)
        {
            case ControlKind::midQLamp:
                // The Q lamp is lit when the edited side's Q lies within 2% of its step.
                return std::abs (rawValue (editSide() == 2 ? "midQ2" : "midQ") / brisal::qSteps[(size_t) juce::jlimit (0, 2, c.index)] - 1.0f)
                       <= 0.02f;
            case ControlKind::switchPosition:
                if (c.parameterId == "stereoEdit" && stereoMode() == 0)
                    return false;
                return choiceValue (editSideId (c.parameterId)) == c.index;
            case ControlKind::toggle:
                return rawValue (c.parameterId) > 0.5f;
            default:
                return false;
        }
    }
    return false;
}

//==============================================================================
bool BrisalPanel::wantsDoubleImages (juce::Graphics& g)
{
    // Picks the 2x images from the physical scale of the context that is actually painting.
    return g.getInternalContext().getPhysicalPixelScaleFactor() > kPhysicalScaleFor2x;
}

void BrisalPanel::paint (juce::Graphics& g)
{
    const bool use2x = wantsDoubleImages (g);
    const auto bounds = getLocalBounds().toFloat();

    // Without a background image the panel is filled with a flat colour.
    if (auto bg = skinImage ("bg", use2x); bg.isValid())
        g.drawImage (bg, bounds);
    else
        g.fillAll (kMissingBackground);

    const auto* bypass = processor.getBypassParameter();
    const bool bypassed = bypass != nullptr && bypass->getValue() > 0.5f;

    for (auto& [name, part] : parts)
    {
        // Knobs are drawn by drawKnobs; only lit lamp and LED overlays are drawn here.
        if (part.kind == "knob" || ! isPartLit (part))
            continue;
        if (auto lit = skinImage (name + "_on", use2x); lit.isValid())
        {
            g.setOpacity (bypassed && part.kind != "led" ? kBypassedLampOpacity : 1.0f);
            g.drawImage (lit, part.box);
        }
    }
    g.setOpacity (1.0f);

    {
        juce::Graphics::ScopedSaveState state (g);
        drawEditLabels (g);
    }

    drawKnobs (g, use2x);

    {
        juce::Graphics::ScopedSaveState state (g);
        // Everything up to the wash is clipped to the glass, so curves and handles never paint
        // over the bezel.
        g.reduceClipRegion (roundRect (handleArea()));

        if (analyserMode != 0 && spectrumVisible && ! spectrum.path().isEmpty())
        {
            juce::Graphics::ScopedSaveState spectrumState (g);
            // The spectrum is limited further to the plot's columns.
            g.reduceClipRegion (roundRect ({ plotLeft, screenRect.getY(), plotRight - plotLeft, screenRect.getHeight() }));
            g.setColour (kSpectrumFill);
            g.fillPath (spectrum.path());
            g.setColour (kSpectrumEdge.withAlpha ((juce::uint8) 230));
            g.strokePath (spectrum.path(), juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }

        // The curve not being edited is drawn first at 0.75 alpha, so the edited curve always sits
        // on top.
        const bool editsB = editSide() == 2;
        if (showCurveB && ! editsB)
            drawCurve (g, curveB, kSideB, 0.75f);
        drawCurve (g, curveA, kSideA, showCurveB && editsB ? 0.75f : 1.0f);
        if (showCurveB && editsB)
            drawCurve (g, curveB, kSideB, 1.0f);

        drawHandles (g);

        // A faint white gradient from the top-right corner to the bottom centre is laid over the
        // glass after the handles.
        juce::ColourGradient wash (juce::Colours::white.withAlpha ((juce::uint8) 11), screenRect.getRight(), screenRect.getY(),
                                   juce::Colours::white.withAlpha ((juce::uint8) 0), screenRect.getCentreX(),
                                   screenRect.getBottom(), false);
        g.setGradientFill (wash);
        g.fillRect (screenRect);
    }

    drawLearnPulse (g);
    // The bubble follows the dragged control, otherwise the hovered one.
    drawReadout (g, dragIndex >= 0 ? dragIndex : hoverIndex);
}

void BrisalPanel::drawEditLabels (juce::Graphics& g) const
{
    const int mode = stereoMode();
    // Parts edit0..edit2: in mode 0 all three are greyed out; otherwise edit1 stays as it is, and
    // the outer two read LEFT/RIGHT in mode 1 or MID/SIDE in mode 2.
    for (int i = 0; i < 3; ++i)
    {
        auto it = parts.find ("edit" + juce::String (i));
        if (it == parts.end())
            continue;
        const auto& part = it->second;
        if (mode == 0)
        {
            g.setColour (kEditGreyed);
            g.fillRoundedRectangle (part.box, 2.0f);
            continue;
        }
        if (i == 1)
            continue;
        const juce::String text = mode == 1 ? (i == 0 ? "LEFT" : "RIGHT") : (i == 0 ? "MID" : "SIDE");
        // Text height is 45% of the box, clamped to 7.5..12.
        g.setFont (vemo::makeFont (2, juce::jlimit (7.5f, 12.0f, 0.45f * part.box.getHeight()), 0.04f));
        g.setColour (isPartLit (part) ? kLabelOnLit : kLabelOnDark);
        g.drawText (text, part.box, juce::Justification::centred, false);
    }

    // The printed legend names M/S's sides: L/R writes its own over it, and ST, with one curve, has none.
    if (mode != 2 && ! screenRect.isEmpty())
    {
        // A dark strip covers the printed legend 11 px below the glass top.
        const float b = screenRect.getY() + 11.0f;
        g.setColour (kHandleDisc);
        g.fillRect (juce::Rectangle<float> (plotLeft + 24.0f, b - 6.0f, 56.0f, 12.0f));
    }
    if (mode == 1 && ! screenRect.isEmpty())
    {
        const float b = screenRect.getY() + 11.0f;
        g.setFont (vemo::makeFont (2, 9.4f, 0.04f));
        g.setColour (kSideA);
        g.drawText ("LEFT", juce::Rectangle<float> (plotLeft + 26.0f, b - 6.0f, 26.0f, 12.0f), juce::Justification::centredLeft, false);
        g.setColour (kSideB);
        g.drawText ("RIGHT", juce::Rectangle<float> (plotLeft + 52.0f, b - 6.0f, 28.0f, 12.0f), juce::Justification::centredLeft, false);
    }
}

void BrisalPanel::drawKnobs (juce::Graphics& g, bool use2x) const
{
    for (auto& c : controls)
    {
        if (c.kind != ControlKind::knob)
            continue;
        auto it = parts.find (c.partName);
        if (it == parts.end())
            continue;
        const auto& part = it->second;
        if (auto shadow = skinImage (c.partName + "_shadow", use2x); shadow.isValid())
            g.drawImage (shadow, part.shadowBox);
        auto strip = skinImage (c.partName, use2x);
        // A strip with no frames, or one shorter than its frame count, is skipped.
        if (! strip.isValid() || part.frames <= 0)
            continue;
        const int frameHeight = strip.getHeight() / part.frames;
        if (frameHeight <= 0)
            continue;
        // Frame from the knob position; for example, 101 frames at position 0.25 picks frame 25.
        const int frame = juce::jlimit (0, part.frames - 1, juce::roundToInt ((float) (part.frames - 1) * controlPosition (c)));
        // The source is one frame-tall slice of the vertical strip, scaled into the part's box.
        g.drawImage (strip, juce::roundToInt (part.box.getX()), juce::roundToInt (part.box.getY()),
                     juce::roundToInt (part.box.getWidth()), juce::roundToInt (part.box.getHeight()), 0, frame * frameHeight,
                     strip.getWidth(), frameHeight);
    }
}

void BrisalPanel::drawHandles (juce::Graphics& g) const
{
    const bool editsB = editSide() == 2;
    const auto colour = editsB ? kSideB : kSideA;
    const int active = dragIndex >= 0 ? dragIndex : hoverIndex;
    // Solo numbers 0..2 name side A's bands and 3..5 side B's, so the ring lights only for the
    // side being edited.
    const int solo = processor.soloRequest.load (std::memory_order_relaxed);

    for (int band = 0; band < numBands; ++band)
    {
        const auto p = handlePoints[(size_t) band];
        const bool isActive = active >= 0 && active < (int) controls.size()
                              && controls[(size_t) active].kind == ControlKind::bandHandle && controls[(size_t) active].band == band;
        // The 12 px ring sits just inside the 13 px disc.
        const juce::Rectangle<float> ring (p.x - 6.0f, p.y - 6.0f, 12.0f, 12.0f);

        g.setColour (kHandleDisc);
        g.fillEllipse (p.x - kHandleDiscRadius, p.y - kHandleDiscRadius, 2.0f * kHandleDiscRadius, 2.0f * kHandleDiscRadius);
        if (solo == (editsB ? band + 3 : band))
        {
            g.setColour (colour.withAlpha ((juce::uint8) 89));
            g.fillEllipse (ring);
        }
        g.setColour (colour.withAlpha ((juce::uint8) (isActive ? 255 : 217)));
        g.drawEllipse (ring, isActive ? 1.6f : 1.2f);
        g.setFont (panelFont (9.5f));
        g.drawText (juce::String (band + 1), ring, juce::Justification::centred, false);
    }
}

void BrisalPanel::drawLearnPulse (juce::Graphics& g) const
{
    if (learnTarget.isEmpty())
        return;
    const auto t = (double) juce::Time::getMillisecondCounter();
    // Alpha swings between 0.1 and 1.0 with a period of about 785 ms.
    const auto alpha = (float) (std::sin (t * 0.008) * 0.45 + 0.55);
    g.setColour (kLearnPulse.withAlpha (alpha));
    const bool editsB = editSide() == 2;

    for (auto& c : controls)
    {
        if (c.kind == ControlKind::bandHandle || c.parameterId.isEmpty())
            continue;
        // When side B is edited, a control also pulses if its second-channel id is the learn
        // target.
        const auto* twin = brisal::secondChannelParamId (c.parameterId);
        if (c.parameterId != learnTarget && ! (editsB && twin != nullptr && learnTarget == twin))
            continue;
        if (c.kind == ControlKind::knob)
        {
            const auto r = c.hitArea;
            // The knob ring is inset 2 px, and jmax keeps its size from going negative on tiny hit
            // areas.
            g.drawEllipse (r.getX() + 2.0f, r.getY() + 2.0f, juce::jmax (0.0f, r.getWidth() - 4.0f),
                           juce::jmax (0.0f, r.getHeight() - 4.0f), 2.0f);
        }
        else
        {
            g.drawRoundedRectangle (c.hitArea.expanded (1.5f), 3.0f, 1.6f);
        }
    }
}

void BrisalPanel::drawReadout (juce::Graphics& g, int index) const
{
    if (index < 0 || index >= (int) controls.size())
        return;
    const auto& c = controls[(size_t) index];
    juce::String text;
    juce::Point<float> anchor;
    if (c.kind == ControlKind::knob)
    {
        auto it = parts.find (c.partName);
        auto* p = parameter (editSideId (c.parameterId));
        if (it == parts.end() || p == nullptr)
            return;
        text = p->getCurrentValueAsText();
        // The knob bubble sits 1.2 radii plus 12 px above the knob's centre.
        anchor = { it->second.centre.x, it->second.centre.y - 1.2f * it->second.radius - 12.0f };
    }
    else if (c.kind == ControlKind::bandHandle && c.band >= 0 && c.band < numBands)
    {
        text = bandReadoutText (c.band);
        anchor = handlePoints[(size_t) c.band].translated (0.0f, -18.0f);
    }
    else
    {
        return;
    }

    const auto font = panelFont (11.0f);
    const float w = font.getStringWidthFloat (text) + 14.0f;
    float left = anchor.x - w * 0.5f;
    float top = anchor.y - 8.5f;
    if (c.kind == ControlKind::bandHandle)
    {
        // A handle's bubble is kept inside the glass with 2 px margins, and jmax stops the bounds
        // from crossing when the glass is narrower than the bubble. A bubble that would rise above
        // the glass is moved below the handle instead.
        left = juce::jlimit (screenRect.getX() + 2.0f, juce::jmax (screenRect.getX() + 2.0f, screenRect.getRight() - w - 2.0f), left);
        if (top < screenRect.getY() + 2.0f)
            top = handlePoints[(size_t) c.band].y + 10.0f;
    }
    const juce::Rectangle<float> bubble (left, top, w, 17.0f);
    g.setColour (kBubbleFill);
    g.fillRoundedRectangle (bubble, 3.0f);
    g.setColour (kBubbleText);
    g.setFont (font);
    g.drawText (text, bubble, juce::Justification::centred, true);
}

juce::String BrisalPanel::bandReadoutText (int band) const
{
    auto* frequency = bandParameter (band, false);
    auto* gain = bandParameter (band, true);
    if (frequency == nullptr || gain == nullptr)
        return {};
    const auto f = frequency->getNormalisableRange().snapToLegalValue (frequency->convertFrom0to1 (frequency->getValue()));
    // Nearest note number with A 440 at 69: 1000 Hz gives 12·log2(2.273)+69 = 83.2, which rounds
    // to 83, shown as B5.
    const int n = juce::roundToInt (12.0 * std::log2 ((double) f / 440.0) + 69.0);
    // The double modulo keeps the name index in 0..11 even for a negative n.
    const auto note = juce::String (kNoteNames[((n % 12) + 12) % 12]) + juce::String (n / 12 - 1);
    const juce::String dot = juce::CharPointer_UTF8 (" \xc2\xb7 ");
    auto text = frequency->getCurrentValueAsText() + dot + note + dot + gain->getCurrentValueAsText();
    // Only the mid band has a Q to show.
    if (band == 1)
        if (auto* q = parameter (editSideId ("midQ")))
            text += dot + "Q " + q->getCurrentValueAsText();
    return text;
}

//==============================================================================
void BrisalPanel::syncPanelFromParameters()
{
    // Builds one side's band settings from side-A ids or their second-channel twins; step and
    // range are shared by both sides.
    auto sideSettings = [this] (bool sideB)
    {
        auto id = [sideB] (const char* sideA) { return juce::String (sideB ? brisal::secondChannelParamId (sideA) : sideA); };
        brisal::RawBandValues raw;
        raw.lowFreq = rawValue (id ("lowFreq"));
        raw.lowGain = rawValue (id ("lowGain"));
        raw.midFreq = rawValue (id ("midFreq"));
        raw.midGain = rawValue (id ("midGain"));
        raw.midQ = rawValue (id ("midQ"));
        raw.highFreq = rawValue (id ("highFreq"));
        raw.highGain = rawValue (id ("highGain"));
        raw.hpf = choiceValue (id ("hpf"));
        raw.lpf = choiceValue (id ("lpf"));
        return brisal::bandSettingsFromParameters (raw, choiceValue ("step"), choiceValue ("range"));
    };
    const auto sideA = sideSettings (false);
    const auto sideB = sideSettings (true);
    showCurveB = stereoMode() != 0;
    // With eqIn off, curves are flat and handles sit at 0 dB.
    const bool eqOn = rawValue ("eqIn") > 0.5f;

    auto trace = [&] (juce::Path& path, const brisal::BandSettings& settings)
    {
        path.clear();
        bool first = true;
        // One point per pixel column up to and including plotRight; the 0.01 slack keeps the last
        // column despite float stepping.
        for (float x = plotLeft; x <= plotRight + 0.01f; x += 1.0f)
        {
            const auto gain = eqOn ? brisal::eqResponseDb (settings, xToFrequency (x)) : 0.0;
            // A non-finite response is drawn at 0 dB so the path stays continuous.
            const juce::Point<float> point (x, gainToY (std::isfinite (gain) ? gain : 0.0));
            if (first)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
            first = false;
        }
    };
    trace (curveA, sideA);
    curveB.clear();
    if (showCurveB)
        trace (curveB, sideB);

    // The high band reaches past the plot's 20 kHz, and shelves and bands add up past the gain the
    // screen shows: such a handle waits at the glass's edge, where it can be seen and grabbed, while
    // the curve keeps its true shape.
    const auto area = handleArea();
    const float left = plotLeft, right = juce::jmax (plotLeft, plotRight);
    const float top = area.getY() + kHandleDiscRadius, bottom = juce::jmax (top, area.getBottom() - kHandleDiscRadius);
    // Handles follow the side being edited.
    const auto& edited = editSide() == 2 ? sideB : sideA;
    const double frequencies[] = { edited.lowFreq, edited.midFreq, edited.highFreq };
    for (int band = 0; band < numBands; ++band)
    {
        const auto gain = eqOn ? brisal::eqResponseDb (edited, frequencies[band]) : 0.0;
        // Handles are clamped to the plot horizontally and to the glass inset by the disc radius
        // vertically; jmax keeps the bounds from inverting.
        handlePoints[(size_t) band] = { juce::jlimit (left, right, frequencyToX (frequencies[band])),
                                        juce::jlimit (top, bottom, gainToY (std::isfinite (gain) ? gain : 0.0)) };
    }
}

void BrisalPanel::updateMeters()
{
    auto follow = [this] (const char* meter, float peak)
    {
        float level = kMeterFloorDb;
        // Peak to dB, floored at -100; silence or a non-finite peak gives the floor.
        if (std::isfinite (peak) && peak > 0.0f)
            level = juce::jmax (20.0f * std::log10 (peak), kMeterFloorDb);
        auto& shown = meterLevels[meter];
        shown = finiteOr (shown, kMeterFloorDb);
        // Rises at once and falls at most 0.6667 dB per tick: shown -10 with a new -30 becomes
        // -10.67.
        shown = level >= shown ? level : juce::jmax (shown - kMeterFallDbPerTick, level);
    };

    // A copy from before the tick lets the change test below compare every meter.
    std::map<juce::String, float> before = meterLevels;
    const float widthBefore = widthShownDb;

    follow ("in_l", processor.inputPeak[0].load (std::memory_order_relaxed));
    follow ("in_r", processor.inputPeak[1].load (std::memory_order_relaxed));
    follow ("out_l", processor.outputPeak[0].load (std::memory_order_relaxed));
    follow ("out_r", processor.outputPeak[1].load (std::memory_order_relaxed));

    const float rms = processor.outputRms[0].load (std::memory_order_relaxed) + processor.outputRms[1].load (std::memory_order_relaxed);
    // When the combined output RMS is below 1e-5 or non-finite, width drops to the floor at once.
    if (! std::isfinite (rms) || rms < 0.00001f)
    {
        widthShownDb = kMeterFloorDb;
    }
    else
    {
        const float reading = juce::jlimit (kMeterFloorDb, 0.0f, finiteOr (processor.widthDb.load (std::memory_order_relaxed), kMeterFloorDb));
        widthShownDb = finiteOr (widthShownDb, kMeterFloorDb);
        // Otherwise it is smoothed, so shown -20 with a reading of -12 becomes -18.
        widthShownDb += (reading - widthShownDb) * kWidthSmoothing;
    }

    bool moved = std::abs (widthShownDb - widthBefore) > kMeterRepaintDb;
    for (auto& [meter, level] : meterLevels)
        moved = moved || std::abs (level - before[meter]) > kMeterRepaintDb;
    if (moved)
        repaint (roundRect (meterArea));
}

bool BrisalPanel::updateAnalyzer()
{
    if (analyserMode == 0)
        return false;
    const int arrived = spectrum.drain (processor.analyserFifo);
    const bool visible = spectrum.update (arrived > 0, processor.getSampleRate(),
                                          { screenRect, plotLeft, plotRight, freqLow, freqHigh });
    // Also repaints on the tick that visibility turns off, so the last spectrum is cleared.
    const bool repaints = visible || visible != spectrumVisible;
    spectrumVisible = visible;
    if (repaints)
    {
        const auto area = roundRect (screenRect).getIntersection (getLocalBounds());
        if (! area.isEmpty())
            repaint (area);
    }
    return repaints;
}

void BrisalPanel::refreshFromProcessor()
{
    updateMeters();
    updateAnalyzer();

    // A signature of every parameter's value to 5 decimals; any difference re-traces curves and
    // handles and repaints the whole panel, while smaller changes go unnoticed.
    juce::String signature;
    signature.preallocateBytes (300);
    for (auto* p : processor.getParameters())
        signature << juce::String (p->getValue(), 5) << ",";
    if (signature != paramSignature)
    {
        paramSignature = signature;
        syncPanelFromParameters();
        repaint();
    }
}
