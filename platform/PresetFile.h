// The preset record and its file form: a ".brisal" file is one XML element "BRISALPRESET" whose
// attributes are the parameter values followed by the name, category, tags and description.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tessara
{
    struct PresetMeta
    {
        juce::String category { "User" };
        juce::StringArray tags;  // lower case, no "#", no empty or repeated entries
        juce::String description;
    };

    struct Preset
    {
        juce::String name;
        PresetMeta meta;
        juce::NamedValueSet values; // parameter ID -> real value (double)
    };

    // bypass, delta, os and stereoEdit belong to the session, not to a sound: never in a preset.
    bool isExcludedFromPresets (const juce::String& parameterId);
    bool isStoredInPresets (const juce::String& parameterId);

    // presetName, presetCategory, presetTags, presetDescription.
    bool isPresetMetaAttribute (const juce::String& attributeName);

    // Splits at "," and ";" (not inside double quotes), trims, strips leading "#", lower-cases,
    // and drops empty and repeated tags.
    juce::StringArray parsePresetTags (const juce::String& text);

    // Tags as a user types them: parsePresetTags with every double quote dropped first. A quote in a
    // tag would keep the file's list together from there on ("\"warm, bright" reads back as one tag),
    // and no spelling of a lone quote reads back; files that hold quotes still read as before.
    juce::StringArray parseTypedPresetTags (const juce::String& text);

    // Writes the file through a temporary file beside it; the target is either replaced whole or left
    // as it was. The folder must exist.
    bool writePresetFile (const juce::File& file, const Preset& preset);

    // The files other programs and users hand us are outside input: anything but a regular file of at
    // most kMaxPresetFileBytes holding a well-formed document with the right root reads as no preset.
    std::optional<Preset> readPresetFile (const juce::File& file);

    // The same, from bytes already in memory (the file name supplies the default preset name).
    std::optional<Preset> readPresetData (const void* data, size_t numBytes, const juce::String& fallbackName);

    inline constexpr size_t kMaxPresetFileBytes = 1 << 20;

    // Our files hold 30 attributes; a file with more than this many is not one of ours.
    inline constexpr int kMaxPresetAttributes = 1024;

    // The document exactly as writePresetFile stores it.
    juce::String presetFileText (const Preset& preset);
}
