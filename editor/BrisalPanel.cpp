// Construction, the layout document's parts and controls, the screen's axes, section rectangles,
// skin images and the parameter plumbing every action goes through.
#include "editor/BrisalPanel.h"

#include "UiData.h"
#include "editor/PanelSections.h"
#include "ui/MenuLook.h"

#include <cmath>

namespace
{
// The display tick period: 33 ms gives about 30 ticks a second for meters, analyser and parameter
// changes.
constexpr int kTimerMs = 33;

// Reads a four-number array as corners [x0, y0, x1, y1], not as x, y, width, height. Any other
// shape gives an empty rectangle, and inverted corners clamp to zero size: [10, 20, 5, 40] gives x
// 10, y 20, width 0, height 20.
juce::Rectangle<float> readRect (const juce::var& v)
{
    auto* a = v.getArray();
    if (a == nullptr || a->size() != 4)
        return {};
    const auto x0 = (float) (double) (*a)[0], y0 = (float) (double) (*a)[1];
    const auto x1 = (float) (double) (*a)[2], y1 = (float) (double) (*a)[3];
    return { x0, y0, juce::jmax (0.0f, x1 - x0), juce::jmax (0.0f, y1 - y0) };
}

// Needs at least two entries and ignores any beyond them. On failure both outputs are left
// untouched, so callers keep their initial values.
bool readPair (const juce::var& v, float& first, float& second)
{
    auto* a = v.getArray();
    if (a == nullptr || a->size() < 2)
        return false;
    first = (float) (double) (*a)[0];
    second = (float) (double) (*a)[1];
    return true;
}

// Only an integer or a double counts. A numeric string or a missing key does not, which lets
// callers fall back to their own defaults.
bool hasNumber (const juce::var& object, const char* key)
{
    const auto& v = object[key];
    return v.isInt() || v.isInt64() || v.isDouble();
}
} // namespace

// Order matters here. The size comes first, the parts are parsed before the controls built from
// them, and one refresh runs before the timer starts, so the first paint already has parameter
// state.
BrisalPanel::BrisalPanel (BrisalProcessor& p) : processor (p), panelLook (std::make_unique<vemo::MenuLook>())
{
    const auto size = panelSizeFromLayout();
    setSize (size.width, size.height);
    parsePanelLayout (panelLayout());
    buildPanelControls();
    setWantsKeyboardFocus (true);
    setOpaque (true);
    refreshFromProcessor();
    startTimer (kTimerMs);
}

// The timer stops first so no tick runs during teardown. The analyser tap is then set back to 0,
// the value setAnalyzerMode uses for off.
BrisalPanel::~BrisalPanel()
{
    stopTimer();
    processor.analyserTap.exchange (0);
    // A drag cut short by the editor closing still closes the host gestures it opened.
    endDragGestures();
    dismissValueEditor();
}

//==============================================================================
void BrisalPanel::parsePanelLayout (const juce::var& document)
{
    // Every piece of layout-derived state goes back to its default first, so a rejected or partial
    // document leaves no geometry from an earlier one.
    parts.clear();
    imageCache.clear();
    paramSignature.clear(); // the next tick redraws curves and handles on the new geometry
    screenRect = meterArea = {};
    plotLeft = 0.0f;
    plotRight = 1.0f;
    freqLow = 20.0f;
    freqHigh = 20000.0f;
    gainSpanDb = 12.0f;
    gainSpanPx = 100.0f;
    zeroDbY = 0.0f;
    meterLevels.clear();
    // A non-object document returns here with no parts at all, and the meter levels stay empty
    // because their seeding loop is skipped.
    if (! document.isObject())
        return;

    // A screen missing any of its keys keeps the defaults: the curves then have no place to go.
    const auto& screen = document["screen"];
    // The screen is accepted only as a whole. The range checks keep the axis maths finite: low > 0
    // and high > low for the logarithms in frequencyToX, right > left for xToFrequency's divisor,
    // and db > 0 for gainToY's divisor.
    float left = 0, right = 0, low = 0, high = 0;
    if (screen.isObject() && readRect (screen["rect"]).getWidth() > 0.0f && readPair (screen["plot"], left, right)
        && readPair (screen["f"], low, high) && hasNumber (screen, "db") && hasNumber (screen, "dbPx")
        && hasNumber (screen, "mid") && right > left && low > 0.0f && high > low && (double) screen["db"] > 0.0)
    {
        screenRect = readRect (screen["rect"]);
        plotLeft = left;
        plotRight = right;
        freqLow = low;
        freqHigh = high;
        gainSpanDb = (float) (double) screen["db"];
        gainSpanPx = (float) (double) screen["dbPx"];
        zeroDbY = (float) (double) screen["mid"];
        // The meters take the strip from the plot's right edge to the screen's right edge. With a
        // screen spanning x 100 to 600 and plotRight 540, the strip starts at x 540 and is 60
        // wide; a plotRight past the edge gives width 0.
        meterArea = { plotRight, screenRect.getY(), juce::jmax (0.0f, screenRect.getRight() - plotRight), screenRect.getHeight() };
    }

    // Each property of "parts" becomes one Part keyed by the property name, so map order, and with
    // it the order of knob controls, is alphabetical by name.
    if (auto* object = document["parts"].getDynamicObject())
    {
        for (auto& property : object->getProperties())
        {
            const auto& v = property.value;
            float cx = 0, cy = 0;
            // A part without a box or a centre cannot be drawn or hit: it is left out.
            if (! v.isObject() || readRect (v["box"]).isEmpty() || ! readPair (v["centre"], cx, cy))
                continue;
            Part part;
            part.name = property.name.toString();
            part.kind = v["kind"].toString();
            part.box = readRect (v["box"]);
            // Without its own shadowBox, a part shares its box.
            part.shadowBox = v.hasProperty ("shadowBox") ? readRect (v["shadowBox"]) : part.box;
            part.centre = { cx, cy };
            part.radius = hasNumber (v, "radius") ? (float) (double) v["radius"] : 0.0f;
            part.frames = (int) v["frames"];
            part.meter = v["meter"].toString();
            part.thresholdDb = hasNumber (v, "db") ? (float) (double) v["db"] : 0.0f;
            // -1 marks a part with no "i" entry.
            part.widthIndex = hasNumber (v, "i") ? (int) v["i"] : -1;
            parts[part.name] = part;
        }
    }

    // The four meter keys always exist after a parsed document, each starting at -100, whether or
    // not the parts name them.
    for (auto* meter : { "in_l", "in_r", "out_l", "out_r" })
        meterLevels[meter] = -100.0f;
}

void BrisalPanel::buildPanelControls()
{
    // The list order is fixed: knobs, switch positions, mid Q lamps, toggles, then the three band
    // handles. Since a control's index is its identity for hover, drag and readout, any reorder
    // changes those indices.
    controls.clear();

    for (auto& [name, part] : parts)
        if (part.kind == "knob")
            if (const auto id = parameterForPart (name); id.isNotEmpty())
                controls.push_back ({ ControlKind::knob, name, id, -1, -1,
                                      juce::Rectangle<float> (2.4f * part.radius, 2.4f * part.radius).withCentre (part.centre) });

    struct SwitchGroup
    {
        const char* prefix;
        const char* id;
        int count;
    };
    // Each group maps parts named prefix plus position to one parameter, for example "hpf0" to
    // "hpf5" as positions 0 to 5 of "hpf". A missing part skips only its own position, keeping the
    // other indices.
    const SwitchGroup switches[] = { { "step", "step", 2 },       { "range", "range", 2 }, { "stmode", "stMode", 3 },
                                     { "edit", "stereoEdit", 3 }, { "hpf", "hpf", 6 },     { "lpf", "lpf", 5 } };
    for (auto& group : switches)
        for (int i = 0; i < group.count; ++i)
            if (auto it = parts.find (group.prefix + juce::String (i)); it != parts.end())
                controls.push_back ({ ControlKind::switchPosition, it->first, group.id, i, -1, it->second.box });

    // The lamps mid_q0 to mid_q2 each stand for one index of "midQ".
    for (int i = 0; i < 3; ++i)
        if (auto it = parts.find ("mid_q" + juce::String (i)); it != parts.end())
            controls.push_back ({ ControlKind::midQLamp, it->first, "midQ", i, -1, it->second.box });

    const std::pair<const char*, const char*> toggles[] = { { "eqin", "eqIn" }, { "autogain", "autoGain" }, { "delta", "delta" } };
    for (auto& [name, id] : toggles)
        if (auto it = parts.find (name); it != parts.end())
            controls.push_back ({ ControlKind::toggle, it->first, id, -1, -1, it->second.box });

    // Band handles carry no part, parameter or hit area, only their band number.
    for (int band = 0; band < numBands; ++band)
        controls.push_back ({ ControlKind::bandHandle, {}, {}, -1, band, {} });
}

//==============================================================================
float BrisalPanel::frequencyToX (double frequency) const
{
    // A logarithmic axis. With 20 Hz to 20 kHz across x 0 to 300, 632 Hz gives log(31.6) /
    // log(1000) = 0.5, so x 150; a frequency of 0 or below has no finite result.
    return plotLeft + (plotRight - plotLeft) * (float) (std::log (frequency / freqLow) / std::log ((double) freqHigh / freqLow));
}

double BrisalPanel::xToFrequency (double x) const
{
    // The inverse of frequencyToX: x 150 on that axis gives 20 * 1000^0.5, about 632 Hz.
    return freqLow * std::pow ((double) freqHigh / freqLow, (x - plotLeft) / ((double) plotRight - plotLeft));
}

float BrisalPanel::gainToY (double gainDb) const
{
    // Positive gain moves up. With 12 dB over 100 px and 0 dB at y 200, +6 dB gives 200 - 0.5 *
    // 100 = 150.
    return zeroDbY - (float) (gainDb / gainSpanDb) * gainSpanPx;
}

juce::Rectangle<float> BrisalPanel::handleArea() const
{
    // The area reaches 12 px left of the plot and 6 px past its right edge, since the width grows
    // by 18, and is inset 3 px at top and bottom.
    return { plotLeft - 12.0f, screenRect.getY() + 3.0f, plotRight - plotLeft + 18.0f, juce::jmax (0.0f, screenRect.getHeight() - 6.0f) };
}

juce::Rectangle<float> BrisalPanel::unionOfParts (const juce::StringArray& names) const
{
    return panelsections::unionOfParts (parts, names);
}

juce::Rectangle<int> BrisalPanel::partsBounds (const juce::StringArray& names) const
{
    return panelsections::partsBounds (parts, names);
}

juce::Rectangle<int> BrisalPanel::sectionBounds (int section) const
{
    return panelsections::sectionBounds (parts, screenRect, section);
}

juce::Rectangle<int> BrisalPanel::tourHotspot() const
{
    // Section 4 is the switch block and section 1 the low band. The hotspot takes the switch
    // block's columns, starts at the low band's top and is a fixed 75 px tall.
    const auto s = sectionBounds (4);
    const auto u = sectionBounds (1);
    if (s.getWidth() <= 0 || s.getHeight() <= 0 || u.getWidth() <= 0 || u.getHeight() <= 0)
        return {};
    return { s.getX(), u.getY(), s.getWidth(), 75 };
}

juce::Image BrisalPanel::skinImage (const juce::String& name, bool use2x) const
{
    // A resource matches when its file name up to the first dot equals the key, so "knob" at 2x
    // looks for "knob_2x.*". A miss is cached as a null image too, so it is searched for only once
    // until parsePanelLayout clears the cache.
    const auto key = name + (use2x ? "_2x" : "_1x");
    if (auto it = imageCache.find (key); it != imageCache.end())
        return it->second;

    juce::Image image;
    for (int i = 0; i < UiData::namedResourceListSize; ++i)
    {
        if (juce::String (UiData::originalFilenames[i]).upToFirstOccurrenceOf (".", false, false) != key)
            continue;
        int size = 0;
        if (auto* data = UiData::getNamedResource (UiData::namedResourceList[i], size); data != nullptr && size >= 5)
            image = juce::ImageCache::getFromMemory (data, size);
        // The first name match ends the search even when its data is missing or under 5 bytes,
        // leaving the image null.
        break;
    }
    imageCache[key] = image;
    return image;
}

//==============================================================================
juce::RangedAudioParameter* BrisalPanel::parameter (const juce::String& id) const
{
    // An empty ID returns null without asking the parameter tree.
    return id.isEmpty() ? nullptr : processor.apvts.getParameter (id);
}

float BrisalPanel::rawValue (const juce::String& id) const
{
    auto* p = parameter (id);
    // The value is denormalised into the parameter's own range; a missing parameter reads 0.
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
}

int BrisalPanel::choiceValue (const juce::String& id) const
{
    return juce::roundToInt (rawValue (id));
}

int BrisalPanel::stereoMode() const
{
    // An out-of-range choice is clamped, so callers see only 0, 1 or 2.
    return juce::jlimit (0, 2, choiceValue ("stMode"));
}

int BrisalPanel::editSide() const
{
    // With stereo mode 0 the EDIT selection is ignored and side 0 is reported.
    if (stereoMode() == 0)
        return 0;
    return juce::jlimit (0, 2, choiceValue ("stereoEdit"));
}

juce::String BrisalPanel::editSideId (const juce::String& id) const
{
    // Only on side B, and only for IDs with a twin, does the ID change; every other ID passes
    // through.
    if (editSide() == 2)
        if (auto* twin = brisal::secondChannelParamId (id))
            return twin;
    return id;
}

std::vector<juce::RangedAudioParameter*> BrisalPanel::targetParameters (const juce::String& id) const
{
    std::vector<juce::RangedAudioParameter*> targets;
    auto* twin = brisal::secondChannelParamId (id);
    // With EDIT on "=" and a twin present, both sides are targeted, side A first. Missing
    // parameters are dropped, so the list can be empty.
    if (twin != nullptr && editSide() == 1)
    {
        if (auto* p = parameter (id))
            targets.push_back (p);
        if (auto* p = parameter (twin))
            targets.push_back (p);
    }
    else if (auto* p = parameter (editSideId (id)))
    {
        targets.push_back (p);
    }
    return targets;
}

void BrisalPanel::writeValue (const std::vector<juce::RangedAudioParameter*>& targets, float normalisedValue)
{
    // NaN becomes 0 before clamping to 0..1. No gesture is opened here; drags bracket these writes
    // themselves.
    const float v = juce::jlimit (0.0f, 1.0f, std::isnan (normalisedValue) ? 0.0f : normalisedValue);
    for (auto* p : targets)
        p->setValueNotifyingHost (v);
}

void BrisalPanel::setParameterValue (const juce::String& id, float normalisedValue)
{
    const float v = juce::jlimit (0.0f, 1.0f, std::isnan (normalisedValue) ? 0.0f : normalisedValue);
    // Each target gets its own begin, set and end, so a click on a linked control makes one
    // gesture per side.
    for (auto* p : targetParameters (id))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (v);
        p->endChangeGesture();
    }
}

juce::RangedAudioParameter* BrisalPanel::bandParameter (int band, bool gain) const
{
    if (band < 0 || band >= numBands)
        return nullptr;
    // Reads go through editSideId so they come from the side being edited; on "=" that is side A.
    return parameter (editSideId (gain ? bandGainIds[band] : bandFrequencyIds[band]));
}

void BrisalPanel::setMidQ (float q)
{
    auto* p = parameter ("midQ");
    if (p == nullptr)
        return;
    const auto& range = p->getNormalisableRange();
    // Q is clamped to the parameter's range before normalising, so out-of-range requests land on
    // the nearest end.
    setParameterValue ("midQ", range.convertTo0to1 (juce::jlimit (range.start, range.end, q)));
}

void BrisalPanel::nudgeBand (int band, double octaves, double db)
{
    if (band < 0 || band >= numBands)
        return;
    if (octaves != 0.0)
        if (auto* p = bandParameter (band, false))
        {
            // Octaves scale the frequency by powers of 2: 1000 Hz nudged by 0.5 becomes about 1414
            // Hz, then snapped to a legal value. The write uses side A's ID, and setParameterValue
            // resolves it to the edited sides.
            const auto f = p->convertFrom0to1 (p->getValue()) * std::pow (2.0, octaves);
            setParameterValue (bandFrequencyIds[band], p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue ((float) f)));
        }
    if (db != 0.0)
        if (auto* p = bandParameter (band, true))
        {
            // Gain moves additively in dB, then is snapped to a legal value.
            const auto g = p->convertFrom0to1 (p->getValue()) + db;
            setParameterValue (bandGainIds[band], p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue ((float) g)));
        }
}

int BrisalPanel::soloRequestFor (int band) const
{
    // Side B's bands are requested as 3 to 5: band 1 edited on B gives 4.
    return editSide() == 2 ? band + 3 : band;
}

void BrisalPanel::setSolo (int band, bool on)
{
    // Any request that is off, or any negative band, stores -1. Only the screen is repainted.
    processor.soloRequest.store (on && band >= 0 ? soloRequestFor (band) : -1, std::memory_order_relaxed);
    repaint (screenRect.toNearestInt());
}

void BrisalPanel::resetBand (int band)
{
    if (band < 0 || band >= numBands)
        return;
    // Only the gain returns to its default; the frequency stays. The mid band also resets its Q to
    // 1.
    if (auto* p = parameter (bandGainIds[band]))
        setParameterValue (bandGainIds[band], p->getDefaultValue());
    if (band == 1)
        setMidQ (1.0f);
}

void BrisalPanel::copyBandToOtherSide (int band)
{
    if (band < 0 || band >= numBands)
        return;
    juce::StringArray ids { bandFrequencyIds[band], bandGainIds[band] };
    if (band == 1)
        ids.add ("midQ");
    // The copy runs from the edited side to the other: from B to A when editing B, otherwise from
    // A to B. The normalised value is copied as is, and an ID skips when either side's parameter
    // is missing.
    const bool fromB = editSide() == 2;
    for (auto& id : ids)
    {
        auto* a = parameter (id);
        auto* b = parameter (brisal::secondChannelParamId (id));
        if (a == nullptr || b == nullptr)
            continue;
        auto* source = fromB ? b : a;
        auto* destination = fromB ? a : b;
        destination->beginChangeGesture();
        destination->setValueNotifyingHost (source->getValue());
        destination->endChangeGesture();
    }
}

//==============================================================================
void BrisalPanel::setLearnMarks (const juce::String& target, std::vector<tessara::MidiCcMap::Mapping> mappings)
{
    // The whole panel repaints because marks can sit on any control.
    learnTarget = target;
    learnedMappings = std::move (mappings);
    repaint();
}

void BrisalPanel::setAnalyzerMode (int mode)
{
    // The tap is given the clamped mode. Only off hides and clears the spectrum at once; modes 1
    // and 2 leave showing it to the next tick.
    mode = juce::jlimit (0, 2, mode);
    analyserMode = mode;
    processor.analyserTap.exchange (mode);
    if (mode == 0)
    {
        spectrumVisible = false;
        spectrum.clearDisplay();
        repaint (screenRect.toNearestInt());
    }
}

void BrisalPanel::timerCallback()
{
    // Every tick is one full refresh; see refreshFromProcessor.
    refreshFromProcessor();
}
