// What the mouse, the wheel and the arrow keys do on the panel: hit-testing, knob and band-handle
// drags as host gestures, switch presses, double-click resets, wheel steps, Alt solo and tooltips.
#include "editor/BrisalPanel.h"

#include "editor/PanelKnobScale.h"
#include "ui/TextWrapping.h"

#include <cmath>

namespace
{
constexpr float kHandleGrabRadius = 9.0f;
constexpr float kKnobTravelPx = 200.0f;   // a whole knob travel per 200 px of vertical drag
constexpr float kFineDivisor = 5.0f;      // Shift slows drags down five times
constexpr float kAxisLockPx = 4.0f;       // Ctrl-drag distance before the handle picks an axis
// Wheel steps are in knob position 0..1, so one notch moves 2% of the travel, or 0.4% with Shift,
// and 50 plain notches cover a whole knob.
constexpr float kWheelStep = 0.02f, kFineWheelStep = 0.004f;

// Only the three side-A frequency ids get a step table, and the empty span returned for every
// other id tells callers to use the parameter's own normalised value instead.
std::span<const float> stepsForKnob (const juce::String& id)
{
    if (id == "lowFreq")
        return brisal::lowFreqSteps;
    if (id == "midFreq")
        return brisal::midFreqSteps;
    if (id == "highFreq")
        return brisal::highFreqSteps;
    return {};
}

// Indexes its table directly with the band number, so the band must lie in 0..2.
const char* bandFrequencyId (int band)
{
    static const char* const ids[] = { "lowFreq", "midFreq", "highFreq" };
    return ids[band];
}

const char* bandGainId (int band)
{
    static const char* const ids[] = { "lowGain", "midGain", "highGain" };
    return ids[band];
}

// Turns the parameter's normalised value back into real units through the parameter's own
// conversion.
float realValue (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getValue());
}

// Knob position 0..1 of a parameter: the stepped scale for the frequency knobs, else its normalised value.
float knobPosition (const juce::String& sideAId, const juce::RangedAudioParameter* p)
{
    // A missing parameter shows as a knob at its bottom position.
    if (p == nullptr)
        return 0.0f;
    const auto steps = stepsForKnob (sideAId);
    if (steps.empty())
        return p->getValue();
    // Snaps the value to one the range can hold before mapping it onto the step table, so the knob
    // shows the value the parameter really has.
    return frequencyToPosition (p->getNormalisableRange().snapToLegalValue (realValue (*p)), steps);
}

// Each beginGestures must be matched by endGestures on the same list; beginDragGestures and
// endDragGestures keep that pairing for drags through dragGesturesOpen.
void beginGestures (const std::vector<juce::RangedAudioParameter*>& targets)
{
    for (auto* p : targets)
        p->beginChangeGesture();
}

void endGestures (const std::vector<juce::RangedAudioParameter*>& targets)
{
    for (auto* p : targets)
        p->endChangeGesture();
}
} // namespace

//==============================================================================
float BrisalPanel::controlPosition (const Control& control) const
{
    // Reads the parameter of the side being edited, but picks the step table by the control's
    // side-A id, so both sides share one scale.
    return knobPosition (control.parameterId, parameter (editSideId (control.parameterId)));
}

void BrisalPanel::setControlPosition (const Control& control, float position,
                                      const std::vector<juce::RangedAudioParameter*>& targets)
{
    if (targets.empty())
        return;
    // NaN is replaced before clamping because jlimit's comparisons would otherwise let NaN through
    // unchanged.
    position = juce::jlimit (0.0f, 1.0f, std::isnan (position) ? 0.0f : position);
    const auto steps = stepsForKnob (control.parameterId);
    if (steps.empty())
    {
        // On a knob without steps, the position is already the normalised value.
        writeValue (targets, position);
        return;
    }
    // The first target's range converts the value for every target, so all targets are treated as
    // sharing one range.
    const auto& range = targets.front()->getNormalisableRange();
    writeValue (targets, range.convertTo0to1 (range.snapToLegalValue (positionToFrequency (position, steps))));
}

int BrisalPanel::controlAt (juce::Point<float> point) const
{
    // A handle is found only where it is drawn: never on the bezel or over the meters beside the glass.
    const bool onGlass = handleArea().contains (point);
    // The onGlass test stops this loop entirely off the glass. Handles are tested before the other
    // controls, so a handle that lies over a knob's hit area wins.
    for (int band = 0; band < numBands && onGlass; ++band)
        if (point.getDistanceFrom (handlePoints[(size_t) band]) < kHandleGrabRadius)
            if (const int index = findControl (ControlKind::bandHandle, band); index >= 0)
                return index;

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& c = controls[i];
        if (c.kind == ControlKind::bandHandle)
            continue;
        if (c.kind == ControlKind::knob)
        {
            // Knobs answer to the circle inscribed in their hit area's width, so the corners do
            // not count; a 40 px wide area catches points less than 20 px from its centre.
            if (point.getDistanceFrom (c.hitArea.getCentre()) < c.hitArea.getWidth() * 0.5f)
                return (int) i;
        }
        else if (c.hitArea.contains (point))
        {
            return (int) i;
        }
    }
    // -1 means no control is under the point; every caller checks for a negative index.
    return -1;
}

int BrisalPanel::findControl (ControlKind kind, int band) const
{
    // Returns the first match in controls order.
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i].kind == kind && controls[i].band == band)
            return (int) i;
    return -1;
}

juce::String BrisalPanel::parameterIdAt (int index) const
{
    if (index < 0 || index >= (int) controls.size())
        return {};
    const auto& c = controls[(size_t) index];
    if (c.kind == ControlKind::bandHandle)
        return c.band >= 0 && c.band < numBands ? editSideId (bandGainId (c.band)) : juce::String();
    return editSideId (c.parameterId);
}

//==============================================================================
void BrisalPanel::mouseMove (const juce::MouseEvent& e)
{
    // The cursor is set on every move, but hover state and a repaint change only when the control
    // under the mouse changes.
    const int hit = controlAt (e.position);
    const bool pointing = hit >= 0 || tourHotspot().toFloat().contains (e.position);
    setMouseCursor (pointing ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (hit == hoverIndex)
        return;
    hoverIndex = hit;
    // Hovering a handle also selects its band, so keyPressed's arrow keys act on the last handle
    // pointed at.
    if (hit >= 0 && controls[(size_t) hit].kind == ControlKind::bandHandle)
        selectedBand = controls[(size_t) hit].band;
    repaint();
}

void BrisalPanel::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex < 0)
        return;
    hoverIndex = -1;
    repaint();
}

void BrisalPanel::mouseDown (const juce::MouseEvent& e)
{
    const int hit = controlAt (e.position);
    const bool right = e.mods.isRightButtonDown();

    // The tour hotspot counts only for a left press with no control under it.
    if (hit < 0 && ! right && onQuickTour != nullptr && tourHotspot().toFloat().contains (e.position))
    {
        onQuickTour();
        return;
    }

    if (right)
    {
        if (hit >= 0 && controls[(size_t) hit].kind == ControlKind::bandHandle)
            showHandleMenu (controls[(size_t) hit].band);
        else if (const auto id = parameterIdAt (hit); id.isNotEmpty() && onControlMenu != nullptr)
            onControlMenu (id);
        return;
    }

    // Ctrl-click on a knob opens the value editor and starts no drag.
    if (e.mods.isCtrlDown() && hit >= 0 && controls[(size_t) hit].kind == ControlKind::knob)
    {
        showValueEditor (editSideId (controls[(size_t) hit].parameterId), {});
        return;
    }

    // A press always starts from a clean slate, even if a release went missing.
    endDragGestures();
    // Only knob and handle presses keep dragIndex; the other kinds reset it to -1 below, so
    // mouseDrag and mouseUp ignore them.
    dragIndex = hit;
    if (hit < 0)
        return;
    dragAnchor = e.position;
    const auto control = controls[(size_t) hit];

    switch (control.kind)
    {
        case ControlKind::knob:
            // Writes go to every parameter from targetParameters, while the start position is read
            // from the edited side's parameter alone.
            dragTargets = targetParameters (control.parameterId);
            dragSource = parameter (editSideId (control.parameterId));
            beginDragGestures();
            dragStartPosition = knobPosition (control.parameterId, dragSource);
            shiftAtAnchor = e.mods.isShiftDown();
            break;

        case ControlKind::switchPosition:
            // The stereoEdit switch does nothing while stereoMode is 0, which matches isPartLit
            // showing it unlit then.
            if (! (control.parameterId == "stereoEdit" && stereoMode() == 0))
                if (auto* p = parameter (control.parameterId))
                    setParameterValue (control.parameterId, p->convertTo0to1 ((float) control.index));
            dragIndex = -1;
            break;

        case ControlKind::toggle:
            if (auto* p = parameter (control.parameterId))
                setParameterValue (control.parameterId, p->getValue() > 0.5f ? 0.0f : 1.0f);
            dragIndex = -1;
            break;

        case ControlKind::bandHandle:
        {
            const int band = control.band;
            selectedBand = band;
            // Focus is taken only while showing, so that later arrow keys reach keyPressed after a
            // handle press.
            if (isShowing())
                grabKeyboardFocus();
            dragTargets = targetParameters (bandFrequencyId (band));
            dragGainTargets = targetParameters (bandGainId (band));
            dragSource = bandParameter (band, false);
            dragGainSource = bandParameter (band, true);
            beginDragGestures();
            // These fallbacks are never used in a drag, because mouseDrag returns early when
            // either source is null.
            dragStartFrequency = dragSource != nullptr ? realValue (*dragSource) : 1000.0;
            dragStartGain = dragGainSource != nullptr ? realValue (*dragGainSource) : 0.0;
            axisLock = 0;
            shiftAtAnchor = e.mods.isShiftDown();
            soloByAlt = e.mods.isAltDown();
            // An Alt-press solos the band only for this drag; mouseUp puts back the menu's solo
            // choice.
            if (soloByAlt)
                setSolo (band, true);
            break;
        }

        case ControlKind::midQLamp:
            // The lamp index is clamped to the three Q steps.
            setMidQ (brisal::qSteps[(size_t) juce::jlimit (0, 2, control.index)]);
            dragIndex = -1;
            break;
    }
    repaint();
}

void BrisalPanel::beginDragGestures()
{
    beginGestures (dragTargets);
    beginGestures (dragGainTargets);
    // The flag lets endDragGestures close only gestures that were opened, so the host never sees
    // an unmatched end.
    dragGesturesOpen = true;
}

void BrisalPanel::endDragGestures()
{
    if (dragGesturesOpen)
    {
        endGestures (dragTargets);
        endGestures (dragGainTargets);
    }
    dragGesturesOpen = false;
    dragTargets.clear();
    dragGainTargets.clear();
    dragSource = dragGainSource = nullptr;
}

void BrisalPanel::mouseDrag (const juce::MouseEvent& e)
{
    // Drags are ignored after a switch, toggle or lamp press, or after endDragGestures has already
    // closed the gestures.
    if (dragIndex < 0 || dragIndex >= (int) controls.size() || ! dragGesturesOpen)
        return;
    const auto& control = controls[(size_t) dragIndex];
    const bool shift = e.mods.isShiftDown();

    if (control.kind == ControlKind::knob)
    {
        // Shift changes the scale: re-anchor first, so the travel so far is not rescaled into a jump.
        if (shift != shiftAtAnchor)
        {
            dragStartPosition = knobPosition (control.parameterId, dragSource);
            dragAnchor = e.position;
            shiftAtAnchor = shift;
        }
        const float s = shift ? kFineDivisor : 1.0f;
        // Position comes from the anchor, not from the last event: 200 px per travel, or 1000 px
        // with Shift.
        setControlPosition (control, dragStartPosition + (dragAnchor.y - e.position.y) / (kKnobTravelPx * s), dragTargets);
        if (shift)
        {
            // With Shift the anchor follows every event, so each fine move starts from the value
            // just written.
            dragStartPosition = knobPosition (control.parameterId, dragSource);
            dragAnchor = e.position;
        }
        repaint();
        return;
    }

    if (control.kind != ControlKind::bandHandle || dragSource == nullptr || dragGainSource == nullptr)
        return;

    // A change of Shift rebases on the current values and clears the axis lock, so the new scale
    // applies only to travel made from here on.
    if (shift != shiftAtAnchor)
    {
        shiftAtAnchor = shift;
        dragStartFrequency = realValue (*dragSource);
        dragStartGain = realValue (*dragGainSource);
        dragAnchor = e.position;
        axisLock = 0;
    }

    const auto delta = e.position - dragAnchor;
    const double s = shift ? kFineDivisor : 1.0;
    const bool ctrl = e.mods.isCtrlDown();
    // Without Ctrl both axes move; with Ctrl the axis is chosen once the drag passes 4 px, by its
    // larger component, with ties going to frequency. For example, delta (3, -5) has length 5.83,
    // which is over 4, and |3| < |5| locks to gain.
    if (! ctrl)
        axisLock = 0;
    else if (axisLock == 0 && std::hypot (delta.x, delta.y) > kAxisLockPx)
        axisLock = std::abs (delta.x) >= std::abs (delta.y) ? 1 : 2;

    const bool movesFrequency = ! ctrl || axisLock == 1;
    const bool movesGain = ! ctrl || axisLock == 2;
    // Range choice 1 triples the dB moved per pixel.
    const double k = choiceValue ("range") == 1 ? 3.0 : 1.0;

    // Frequency scales exponentially: dragging across the whole plot width multiplies it by
    // freqHigh/freqLow, and half the width with a ratio of 1000 multiplies it by about 31.6. Shift
    // divides the exponent by 5.
    const double frequency = movesFrequency
                                 ? dragStartFrequency * std::pow ((double) freqHigh / freqLow, delta.x / ((double) plotRight - plotLeft) / s)
                                 : dragStartFrequency;
    // Gain is linear in pixels: gainSpanPx pixels move gainSpanDb, times k and divided by s, and
    // moving up raises the gain.
    const double gain = movesGain ? dragStartGain - delta.y / gainSpanPx * gainSpanDb * k / s : dragStartGain;

    const auto& fr = dragSource->getNormalisableRange();
    const auto& gr = dragGainSource->getNormalisableRange();
    // Both parameters are written on every event; a locked axis rewrites its start value.
    writeValue (dragTargets, fr.convertTo0to1 (fr.snapToLegalValue ((float) frequency)));
    writeValue (dragGainTargets, gr.convertTo0to1 (gr.snapToLegalValue ((float) gain)));
}

void BrisalPanel::mouseUp (const juce::MouseEvent&)
{
    if (dragIndex >= 0)
    {
        endDragGestures();
        if (soloByAlt)
        {
            // Ending an Alt solo restores menuSolo and repaints only the screen area.
            processor.soloRequest.store (menuSolo, std::memory_order_relaxed);
            soloByAlt = false;
            repaint (screenRect.getSmallestIntegerContainer());
        }
    }
    // Reset even when no drag was running, so no later drag event acts on a stale index.
    dragIndex = -1;
    repaint();
}

void BrisalPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int hit = controlAt (e.position);
    if (hit >= 0)
    {
        const auto& c = controls[(size_t) hit];
        if (c.kind == ControlKind::knob)
        {
            // Writes the parameter's default value as its new normalised value.
            if (auto* p = parameter (c.parameterId))
                setParameterValue (c.parameterId, p->getDefaultValue());
        }
        else if (c.kind == ControlKind::bandHandle)
        {
            resetBand (c.band);
        }
        return;
    }

    // An Alt double-click on empty glass left of plotRight resets all three gains by their side-A
    // ids.
    if (e.mods.isAltDown() && screenRect.contains (e.position) && e.position.x < plotRight)
        for (auto* id : { "lowGain", "midGain", "highGain" })
            if (auto* p = parameter (id))
                setParameterValue (id, p->getDefaultValue());
}

void BrisalPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int hit = controlAt (e.position);
    if (hit < 0 || wheel.deltaY == 0.0f)
        return;
    // Up is +1 and down is -1; a reversed wheel flips the sign.
    const float direction = (wheel.deltaY > 0.0f ? 1.0f : -1.0f) * (wheel.isReversed ? -1.0f : 1.0f);
    const bool fine = e.mods.isShiftDown();
    const auto control = controls[(size_t) hit];

    if (control.kind == ControlKind::bandHandle)
    {
        if (e.mods.isCtrlDown())
            nudgeBand (control.band, direction * (fine ? 1.0 / 96.0 : 1.0 / 24.0), 0.0);
        else if (control.band == 1)
            setMidQ (rawValue (editSideId ("midQ")) * std::pow (fine ? 1.012f : 1.06f, direction));
        else
            nudgeBand (control.band, 0.0, direction * (fine ? 0.1 : 0.5));
    }
    else if (control.kind == ControlKind::knob)
    {
        // Each wheel notch is wrapped in its own gesture pair, so the host sees one gesture per
        // notch.
        const auto targets = targetParameters (control.parameterId);
        beginGestures (targets);
        setControlPosition (control, controlPosition (control) + direction * (fine ? kFineWheelStep : kWheelStep), targets);
        endGestures (targets);
    }
}

bool BrisalPanel::keyPressed (const juce::KeyPress& key)
{
    // A hovered handle takes priority over the selected band.
    int band = selectedBand;
    if (hoverIndex >= 0 && hoverIndex < (int) controls.size() && controls[(size_t) hoverIndex].kind == ControlKind::bandHandle)
        band = controls[(size_t) hoverIndex].band;
    const auto mods = key.getModifiers();
    // With no band or with Ctrl, the key is handed on by returning false.
    if (band < 0 || mods.isCtrlDown())
        return false;

    const bool fine = mods.isShiftDown();
    // Left and right move the frequency by 1/12 (Shift 1/48) in nudgeBand's frequency argument; up
    // and down move the gain by 0.5 (Shift 0.1).
    const double octave = fine ? 1.0 / 48.0 : 1.0 / 12.0;
    const double db = fine ? 0.1 : 0.5;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::leftKey)
        nudgeBand (band, -octave, 0.0);
    else if (code == juce::KeyPress::rightKey)
        nudgeBand (band, octave, 0.0);
    else if (code == juce::KeyPress::upKey)
        nudgeBand (band, 0.0, db);
    else if (code == juce::KeyPress::downKey)
        nudgeBand (band, 0.0, -db);
    else
        return false;
    // Only the four arrow keys are consumed.
    return true;
}

juce::String BrisalPanel::getTooltip()
{
    // No tooltip while dragging, without a help callback, or when nothing is hovered.
    if (dragIndex >= 0 || helpTextFor == nullptr || hoverIndex < 0 || hoverIndex >= (int) controls.size())
        return {};
    // Handles show the value bubble instead of a tooltip.
    if (controls[(size_t) hoverIndex].kind == ControlKind::bandHandle)
        return {};
    const auto id = parameterIdAt (hoverIndex);
    // The tooltip window wraps long help: a number stays on the line of its unit.
    return id.isNotEmpty() ? vemo::keepNumbersWithUnits (helpTextFor (id)) : juce::String();
}
