/*
 * Turns the layout JSON into a SkinLayout and answers geometric questions about it. parse checks
 * "size", then "screen", then each entry of "parts", and stops at the first problem with a message
 * naming the key. "door" is optional. frequencyToX and gainToY map audio values onto the screen's
 * plot using the parsed spans. The section and union queries pass the part map to the
 * panelsections helpers, so they agree with whatever those helpers compute from the same parts.
 */
#include "SkinLayout.h"

#include "editor/PanelSections.h"

#include <cmath>

namespace skin
{
namespace
{
// Reads [x0, y0, x1, y1] corner coordinates and accepts only four numbers with x1 >= x0 and y1 >=
// y0, so zero-size boxes pass. out is written only on success. Example: [10, 20, 40, 30] gives x
// 10, y 20, w 30, h 10.
bool readRect (const juce::var& v, juce::Rectangle<float>& out)
{
    auto* a = v.getArray();
    if (a == nullptr || a->size() != 4)
        return false;
    for (auto& n : *a)
        if (! (n.isInt() || n.isDouble() || n.isInt64()))
            return false;
    auto x0 = (float) (double) (*a)[0], y0 = (float) (double) (*a)[1];
    auto x1 = (float) (double) (*a)[2], y1 = (float) (double) (*a)[3];
    if (x1 < x0 || y1 < y0)
        return false;
    out = { x0, y0, x1 - x0, y1 - y0 };
    return true;
}

// Unlike readRect, the two elements are not checked to be numbers before they are converted.
bool readPair (const juce::var& v, float& a, float& b)
{
    auto* arr = v.getArray();
    if (arr == nullptr || arr->size() != 2)
        return false;
    a = (float) (double) (*arr)[0];
    b = (float) (double) (*arr)[1];
    return true;
}
} // namespace

std::optional<SkinLayout> SkinLayout::parse (const juce::String& jsonText, juce::String& error)
{
    juce::var doc;
    auto result = juce::JSON::parse (jsonText, doc);
    if (result.failed() || ! doc.isObject())
    {
        error = "layout document is not a JSON object: " + result.getErrorMessage();
        return std::nullopt;
    }

    SkinLayout layout;
    float w = 0, h = 0;
    // The size must be positive, and it is rounded to whole panel pixels.
    if (! readPair (doc["size"], w, h) || w <= 0 || h <= 0)
    {
        error = "\"size\" must be two positive numbers";
        return std::nullopt;
    }
    layout.width = juce::roundToInt (w);
    layout.height = juce::roundToInt (h);

    // Optional: on failure, door keeps its default empty rectangle.
    readRect (doc["door"], layout.door);

    auto screen = doc["screen"];
    // db, dbPx and mid are checked for presence only, not for being numbers.
    if (! readRect (screen["rect"], layout.screen)
        || ! readPair (screen["plot"], layout.plotLeft, layout.plotRight)
        || ! readPair (screen["f"], layout.freqLow, layout.freqHigh)
        || ! screen.hasProperty ("db") || ! screen.hasProperty ("dbPx") || ! screen.hasProperty ("mid"))
    {
        error = "\"screen\" needs rect, plot, f, db, dbPx and mid";
        return std::nullopt;
    }
    layout.gainSpanDb = (float) (double) screen["db"];
    layout.gainSpanPx = (float) (double) screen["dbPx"];
    layout.zeroDbY = (float) (double) screen["mid"];

    // Null when "parts" is missing or is not a JSON object.
    auto* parts = doc["parts"].getDynamicObject();
    if (parts == nullptr)
    {
        error = "\"parts\" must be an object";
        return std::nullopt;
    }

    for (auto& prop : parts->getProperties())
    {
        const auto& v = prop.value;
        SkinPart p;
        p.name = prop.name.toString();
        p.kind = v["kind"].toString();
        p.meter = v["meter"].toString();
        if (! readRect (v["box"], p.box))
        {
            error = "part \"" + p.name + "\" has no valid box";
            return std::nullopt;
        }
        // A missing or invalid shadowBox falls back to the part's own box.
        if (! v.hasProperty ("shadowBox") || ! readRect (v["shadowBox"], p.shadowBox))
            p.shadowBox = p.box;
        float cx = 0, cy = 0;
        if (! readPair (v["centre"], cx, cy))
        {
            error = "part \"" + p.name + "\" has no centre";
            return std::nullopt;
        }
        p.centre = { cx, cy };
        p.radius = v.hasProperty ("radius") ? (float) (double) v["radius"] : 0.0f;
        // A missing "frames" converts to 0, which the check below rejects for knobs only.
        p.frames = (int) v["frames"];
        p.thresholdDb = v.hasProperty ("db") ? (float) (double) v["db"] : 0.0f;
        p.widthIndex = v.hasProperty ("i") ? (int) v["i"] : -1;
        if (p.isKnob() && p.frames <= 0)
        {
            error = "knob \"" + p.name + "\" needs frames";
            return std::nullopt;
        }
        // std::map keeps the parts sorted by name, so every later loop over parts runs in name
        // order rather than document order.
        layout.parts[p.name] = p;
    }
    return layout;
}

float SkinLayout::frequencyToX (double hz) const
{
    // Logarithmic interpolation between the plot edges. Example: freqLow 20, freqHigh 20000, plot
    // from 0 to 300: 632 Hz gives log(31.6)/log(1000) = 0.5, so x is 150. hz must be positive for
    // the log to be finite.
    return plotLeft + (plotRight - plotLeft) * (float) (std::log (hz / freqLow) / std::log ((double) freqHigh / freqLow));
}

float SkinLayout::gainToY (double db) const
{
    // gainSpanPx is the pixel distance covered by gainSpanDb, and positive gains go up. Example:
    // zeroDbY 100, 12 dB over 100 px: +6 dB gives y = 50.
    return zeroDbY - (float) (db / gainSpanDb) * gainSpanPx;
}

juce::Rectangle<float> SkinLayout::meterArea() const
{
    // The strip of the screen right of the plot. Its width is clamped at 0, so it is empty when
    // the plot reaches the screen's right edge.
    return { plotRight, screen.getY(), juce::jmax (0.0f, screen.getRight() - plotRight), screen.getHeight() };
}

const SkinPart* SkinLayout::find (const juce::String& name) const
{
    auto it = parts.find (name);
    // The pointer refers into the map and stays valid only while the layout and its parts are
    // unchanged.
    return it == parts.end() ? nullptr : &it->second;
}

juce::Rectangle<float> SkinLayout::unionOf (const juce::String& prefix) const
{
    return panelsections::unionOfParts (parts, juce::StringArray (prefix));
}

juce::Rectangle<float> SkinLayout::unionOf (std::initializer_list<const char*> prefixes) const
{
    return panelsections::unionOfParts (parts, juce::StringArray (prefixes.begin(), (int) prefixes.size()));
}

juce::Rectangle<int> SkinLayout::partsBounds (std::initializer_list<const char*> prefixes) const
{
    return panelsections::partsBounds (parts, juce::StringArray (prefixes.begin(), (int) prefixes.size()));
}

juce::Rectangle<int> SkinLayout::sectionRect (int section) const
{
    return panelsections::sectionBounds (parts, screen, section);
}

// Groups are tried in order and the first match wins. Matching uses panelsections::belongsTo, so
// "mid_q1" gives 2 and an unlisted name gives -1.
int SkinLayout::sectionOfPart (const juce::String& name)
{
    auto in = [&name] (std::initializer_list<const char*> prefixes)
    {
        for (auto* prefix : prefixes)
            if (panelsections::belongsTo (name, prefix))
                return true;
        return false;
    };
    if (in ({ "low_freq", "low_gain", "hpf" }))
        return 1;
    if (in ({ "mid_freq", "mid_gain", "mid_q" }))
        return 2;
    if (in ({ "high_freq", "high_gain", "lpf" }))
        return 3;
    if (in ({ "step", "range", "stmode", "edit" }))
        return 4;
    if (in ({ "iron", "output", "mix", "autogain", "delta" }))
        return 5;
    return -1;
}
} // namespace skin
