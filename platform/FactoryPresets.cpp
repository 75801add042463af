/*
 * Holds the factory presets in a compact authored form and expands them, on first use, into the
 * published list. Each row's band settings become named parameter values for both sides, plus the
 * shared controls. The rows are regrouped in presetCategories order behind an "Init" entry. The
 * list is a function-local static, so every call returns the same vector and the indices from
 * indexOfFactoryPreset stay stable. Lookup by name, conversion to a NamedValueSet and the sorted
 * tag vocabulary all read that one list.
 */
#include "platform/FactoryPresets.h"

#include "engine/ParameterLayout.h"

namespace tessara
{
namespace
{
// These are the values the rows below pass as stMode; expandFactoryPreset writes them out as
// floats.
constexpr int kST = 0;
constexpr int kMS = 2;

// Positional form keeps each authored row on one line, in the same column order as the
// preset sheet: low f/g, mid f/g/q, high f/g, HPF index, LPF index.
FactoryChannelBands bands (float lowFreq, float lowGain,
                           float midFreq, float midGain, float midQ,
                           float highFreq, float highGain,
                           int hpf = 0, int lpf = 0)
{
    // Filter indices default to 0, so most rows can omit the last two columns. For example, bands
    // (40, 1, 1000, 0, 1, 10000, 0, 1, 0) sets hpf to 1 and lpf to 0.
    return { lowFreq, lowGain, midFreq, midGain, midQ, highFreq, highGain, hpf, lpf };
}

FactoryPresetSettings sameBothSides (FactoryChannelBands a, int stMode, float iron, bool autoGain)
{
    // No row sets output or mix, so these keep the defaults of FactoryPresetSettings.
    FactoryPresetSettings s;
    s.sideA = a;
    s.sideB = a;
    s.sideBDiffers = false;
    s.stMode = stMode;
    s.iron = iron;
    s.autoGain = autoGain;
    return s;
}

FactoryPresetSettings ownSideB (FactoryChannelBands a, FactoryChannelBands b, int stMode, float iron, bool autoGain)
{
    // Builds on sameBothSides so the shared controls are set in one place, then replaces side B
    // and flags it as different.
    auto s = sameBothSides (a, stMode, iron, autoGain);
    s.sideB = b;
    s.sideBDiffers = true;
    return s;
}

struct AuthoredPreset
{
    const char* category;
    const char* name;
    FactoryPresetSettings settings;
    const char* description;
    const char* tagText;
};

juce::StringArray tagsFromText (const juce::String& tagText)
{
    juce::StringArray words;
    // Lower-cases the text, splits it on spaces and drops empty words, so "master  Width" gives
    // "master" and "width".
    words.addTokens (tagText.toLowerCase(), " ", "");
    words.removeEmptyStrings();
    return words;
}

// Authoring order; the published order groups these by category afterwards.
const std::vector<AuthoredPreset>& authoredPresets()
{
    // A row whose category is not in presetCategories would never be published, because
    // factoryPresets walks only that list.
    static const std::vector<AuthoredPreset> table {
        { "Mastering", "Master - Open Top",
          sameBothSides (bands (60, 0, 1000, 0, 1, 14000, 1.5f), kST, 5, false),
          "A wide high shelf that opens the top without edge.", "master air" },
        { "Mastering", "Master - Side Air",
          ownSideB (bands (60, 0, 1000, 0, 1, 14000, 0), bands (60, 0, 1000, 0, 1, 14000, 2.5f), kMS, 5, false),
          "Air on the sides only: width that keeps the centre still.", "master width air" },
        { "Mastering", "Master - Low Weight",
          sameBothSides (bands (40, 1, 1000, 0, 1, 10000, 0, 1, 0), kST, 5, false),
          "A touch of weight with the sub rumble filtered.", "master low" },
        { "Mastering", "Master - Gentle Smile",
          sameBothSides (bands (60, 1, 1000, 0, 1, 10000, 1), kST, 5, false),
          "The classic broadcast smile, two decibels at most.", "master" },
        { "Mastering", "Master - Mid Focus",
          ownSideB (bands (60, 0, 2800, 1, 0.5f, 10000, 0), bands (60, 0, 2800, 0, 0.5f, 10000, 0), kMS, 5, false),
          "Brings the centre forward a little, sides untouched.", "master vocal" },
        { "Mastering", "Master - Vinyl Ready",
          ownSideB (bands (100, 0, 1000, 0, 1, 10000, 0, 0, 2), bands (100, -3, 1000, 0, 1, 10000, 0, 0, 2), kMS, 5, false),
          "Mono-ish lows and a soft top for a lacquer cut.", "master vinyl mono" },

        { "Mix Bus", "Bus - Glue Shine",
          sameBothSides (bands (60, 0, 1000, 0, 1, 10000, 2), kST, 6, false),
          "Bright and a little thick, for the mix bus.", "bus" },
        { "Mix Bus", "Bus - Wide Pads",
          ownSideB (bands (60, 0, 1000, 0, 1, 7000, 0), bands (60, 0, 1000, 0, 1, 7000, 3), kMS, 5, true),
          "Sides lifted from 7 kHz up.", "bus width" },
        { "Mix Bus", "Bus - Tidy Low Mids",
          sameBothSides (bands (60, 0, 250, -2, 1, 10000, 0), kST, 5, false),
          "Clears the boxy low mids of a busy mix.", "bus mud" },

        { "Vocals", "Vocal - Presence",
          sameBothSides (bands (60, 0, 4000, 2, 0.5f, 10000, 0), kST, 5, false),
          "Forward and clear, no sibilant bite.", "vocal lead" },
        { "Vocals", "Vocal - Air Lift",
          sameBothSides (bands (60, 0, 1000, 0, 1, 14000, 3, 4, 0), kST, 5, true),
          "Breath and air on a lead vocal.", "vocal air" },
        { "Vocals", "Vocal - De-Box",
          sameBothSides (bands (60, 0, 500, -3, 1, 10000, 0), kST, 5, false),
          "Takes the cardboard out of a small room.", "vocal" },
        { "Vocals", "Vocal - Warm Body",
          sameBothSides (bands (150, 2, 1000, 0, 1, 10000, 0), kST, 7, false),
          "Chest and warmth for thin voices.", "vocal warm" },

        { "Drums", "Drums - Overhead Sheen",
          sameBothSides (bands (60, 0, 1000, 0, 1, 10000, 3), kST, 5, true),
          "Cymbals open without getting harsh.", "drums cymbals" },
        { "Drums", "Drums - Kick Weight",
          sameBothSides (bands (60, 3, 350, -2, 1, 10000, 0), kST, 5, true),
          "Round low end, less mud.", "drums kick" },
        { "Drums", "Drums - Room Width",
          ownSideB (bands (60, 0, 1400, 0, 1, 7000, 0), bands (60, 0, 1400, 2, 1, 7000, 2), kMS, 5, false),
          "A wider room mic, centre kept.", "drums room width" },

        { "Bass", "Bass - Solid Low",
          sameBothSides (bands (60, 2, 1000, 0, 1, 10000, 0, 2, 0), kST, 5, false),
          "Firm bottom, rumble gone.", "bass" },
        { "Bass", "Bass - Growl",
          sameBothSides (bands (60, 0, 700, 2, 2, 10000, 0), kST, 5, false),
          "Brings the string growl forward.", "bass" },

        { "Acoustic", "Acoustic - Sparkle",
          sameBothSides (bands (60, 0, 250, -1, 1, 10000, 2), kST, 5, false),
          "Bright strings, less boom.", "acoustic guitar" },

        { "Guitar & Keys", "Piano - Wide Air",
          ownSideB (bands (60, 0, 1000, 0, 1, 14000, 0), bands (60, 0, 1000, 0, 1, 14000, 2), kMS, 5, false),
          "A wider top on a stereo piano.", "piano keys width" },
        { "Guitar & Keys", "Guitar - Bite",
          sameBothSides (bands (60, 0, 2000, 2, 1, 10000, 0), kST, 5, false),
          "Pick attack and bite.", "guitar" },

        { "Width", "Width - Side Lift",
          ownSideB (bands (60, 0, 2800, 0, 1, 10000, 0), bands (60, 0, 2800, 2, 1, 10000, 2), kMS, 5, false),
          "The sides lift from the upper mids up.", "width" },
        { "Width", "Width - Mono Lows",
          ownSideB (bands (100, 0, 1000, 0, 1, 10000, 0), bands (100, -6, 1000, 0, 1, 10000, 0), kMS, 5, false),
          "Tightens the low end toward mono.", "width mono low" },
    };
    return table;
}

void appendSide (FactoryPresetValueList& out, const FactoryChannelBands& b, bool secondSide)
{
    // Nine values per side, with the filter indices converted to float; this order is the order of
    // the expanded list.
    const std::pair<const char*, float> sideValues[] = {
        { "lowFreq", b.lowFreq },   { "lowGain", b.lowGain },
        { "midFreq", b.midFreq },   { "midGain", b.midGain },   { "midQ", b.midQ },
        { "highFreq", b.highFreq }, { "highGain", b.highGain },
        { "hpf", (float) b.hpf },   { "lpf", (float) b.lpf },
    };

    for (const auto& [id, value] : sideValues)
        out.emplace_back (secondSide ? juce::String (brisal::secondChannelParamId (id)) : juce::String (id), value);
}
} // namespace

FactoryPresetValueList expandFactoryPreset (const FactoryPresetSettings& s)
{
    FactoryPresetValueList values;
    // 26 = 9 values for side A, 9 for side B and 8 shared controls below; reserving that many
    // avoids regrowth.
    values.reserve (26);

    appendSide (values, s.sideA, false);
    // When sideBDiffers is false, side A is written a second time and whatever sideB holds is
    // ignored.
    appendSide (values, s.sideBDiffers ? s.sideB : s.sideA, true);

    // These three get the same fixed values in every expanded preset; no row can change them.
    values.emplace_back ("eqIn", 1.0f);
    values.emplace_back ("step", 1.0f);  // "Fine"
    values.emplace_back ("range", 0.0f); // "15 dB"
    values.emplace_back ("stMode", (float) s.stMode);
    values.emplace_back ("iron", s.iron);
    values.emplace_back ("output", s.output);
    values.emplace_back ("autoGain", s.autoGain ? 1.0f : 0.0f);
    values.emplace_back ("mix", s.mix);
    return values;
}

const juce::StringArray& presetCategories()
{
    // This is the published order, which differs from the authoring order: Acoustic rows come
    // after Guitar & Keys.
    static const juce::StringArray categories { "Mastering", "Mix Bus", "Vocals", "Drums",
                                                "Bass", "Guitar & Keys", "Acoustic", "Width" };
    return categories;
}

const std::vector<FactoryPreset>& factoryPresets()
{
    static const std::vector<FactoryPreset> list = []
    {
        std::vector<FactoryPreset> result;
        // Init's value list is empty rather than an expansion, so factoryPresetValues gives it an
        // empty set.
        result.push_back ({ "Init", "Init", {}, "Every band at 0 dB, IRON 5, filters off.",
                            tagsFromText ("default init flat") });

        // Putting category outside and table inside keeps each category's rows in authoring order.
        // The scan covers 8 categories by 23 rows and runs once.
        for (const auto& category : presetCategories())
            for (const auto& authored : authoredPresets())
                if (category == authored.category)
                    result.push_back ({ authored.category, authored.name,
                                        expandFactoryPreset (authored.settings),
                                        authored.description, tagsFromText (authored.tagText) });
        return result;
    }();
    return list;
}

int indexOfFactoryPreset (const juce::String& name)
{
    const auto& list = factoryPresets();

    // A linear scan where the first match wins, -1 means no match, and index 0 is Init.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return (int) i;

    return -1;
}

juce::NamedValueSet factoryPresetValues (const FactoryPreset& preset)
{
    juce::NamedValueSet values;

    for (const auto& [id, value] : preset.values)
        values.set (juce::Identifier (id), (double) value);

    return values;
}

juce::StringArray allFactoryTags()
{
    juce::StringArray tags;

    for (const auto& preset : factoryPresets())
        for (const auto& tag : preset.tags)
            tags.addIfNotAlreadyThere (tag);

    tags.sort (true);
    return tags;
}
} // namespace tessara
