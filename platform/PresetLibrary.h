// The user preset folder and the file operations on user presets: legal names, listing, saving,
// renaming, editing the description and removing (to the desktop Trash).
#pragma once

#include "platform/PresetFile.h"

namespace tessara
{
    // The name made a legal file name: characters a file name must not hold and control characters
    // removed, trailing dots dropped, at most 128 characters and at most 248 bytes of UTF-8 (with
    // ".brisal" that is the file system's 255-byte limit); device names such as "CON" give "".
    juce::String sanitisePresetName (const juce::String& name);

    // <config>/Vemo DSP/BRISAL/Presets (not created here).
    juce::File presetsFolder();

    // presetsFolder() / (name + ".brisal"). A name that could leave the folder or name no file of its
    // own (empty, ".", "..", holding "/" or "\\" or control characters) gives the empty File().
    juce::File userPresetFile (const juce::String& name);

    // True exactly for userPresetFile (its name without ".brisal"): the extension is case-sensitive
    // on Linux, and the folder is compared by identity, not by spelling.
    bool isUserPresetFile (const juce::File& file);

    // The user preset files directly in the presets folder, in natural order of their names
    // ("Bass 2" before "Bass 10", case ignored).
    juce::Array<juce::File> listUserPresetFiles();

    enum SaveResult
    {
        saveOk = 0,
        saveNameExists = 1,
        saveNameEmpty = 2,
        saveFailed = 3
    };

    // 0 saved (savedName receives the legal name), 1 exists and overwrite is false, 2 no legal
    // name, 3 the folder or the file could not be written.
    int saveUserPreset (const Preset& preset, bool overwrite, juce::String& savedName);

    // The new legal name, or "" when nothing changed. Never replaces another preset file.
    juce::String renameUserPreset (const juce::String& oldName, const juce::String& newName);

    // Moves the file to the desktop Trash (deletes it only when that fails) and drops the preset from
    // favourites and recent presets.
    bool deleteUserPreset (const juce::String& name);

    // Rewrites the file with new category, tags (normalised again) and description.
    bool updatePresetFileMeta (const juce::String& name, const PresetMeta& meta);
}
