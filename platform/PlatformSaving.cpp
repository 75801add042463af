// The platform's preset saving and file operations, with identity and A/B slots following them.
#include "platform/Platform.h"
#include "platform/PlatformDetail.h"

#include "platform/FactoryPresets.h"
#include "platform/PresetLibrary.h"
#include "platform/PresetValues.h"
#include "platform/SafeFiles.h"

namespace tessara
{
using namespace detail;

//==============================================================================
Preset Platform::presetForSave() const
{
    const auto current = currentIdentity();
    Preset preset;
    // The factory "Init" preset saves under a fresh default name; any other identity keeps its own
    // name.
    preset.name = (current.bank == PresetBank::factory && current.name == "Init") ? juce::String ("My preset") : current.name;

    if (current.bank == PresetBank::user)
    {
        // A user preset's metadata is reread from its file, and a factory preset's comes from its
        // list entry (except index 0 and unknown names). A file preset, or an unreadable user
        // file, saves with empty metadata.
        if (const auto stored = readPresetFile (userPresetFile (current.name)))
            preset.meta = stored->meta;
    }
    else if (current.bank == PresetBank::factory)
    {
        if (const auto index = indexOfFactoryPreset (current.name); index > 0)
        {
            const auto& entry = factoryPresets()[(size_t) index];
            preset.meta.category = entry.category;
            preset.meta.tags = entry.tags;
            preset.meta.description = entry.description;
        }
    }

    preset.values = writeParametersToState (processor);
    return preset;
}

int Platform::saveAsUserPreset (const juce::String& name, const PresetMeta& meta, bool allowReplace)
{
    // Pending work runs first, so the saved values and the identity set below come after it.
    runPending();

    Preset preset;
    preset.name = name;
    preset.meta = meta;
    preset.values = writeParametersToState (processor);

    juce::String savedName;
    const auto result = saveUserPreset (preset, allowReplace, savedName);

    // Only a successful save moves the identity to the user bank. It uses the name the library
    // actually saved under, which may differ from the one asked for.
    if (result == saveOk)
    {
        auto updated = currentIdentity();
        updated.name = savedName;
        updated.bank = PresetBank::user;
        setIdentity (updated, true);
    }

    return result;
}

int Platform::overwriteUserPreset()
{
    const auto current = currentIdentity();

    // Only a user preset can be overwritten in place; any other bank returns saveNameEmpty without
    // writing.
    if (current.bank != PresetBank::user)
        return saveNameEmpty;

    // A file whose name the sanitiser would change ("Kick #2" copied in by hand) cannot be saved
    // under its own name: saving would write another preset's file. Save As asks instead.
    if (sanitisePresetName (current.name) != current.name)
        return saveNameEmpty;

    // The stored metadata is kept, so an overwrite changes only the values. A missing or
    // unreadable file returns saveNameEmpty.
    const auto stored = readPresetFile (userPresetFile (current.name));

    if (! stored.has_value())
        return saveNameEmpty;

    return saveAsUserPreset (current.name, stored->meta, true);
}

bool Platform::updatePresetMeta (const juce::String& name, const PresetMeta& meta)
{
    const auto written = updatePresetFileMeta (name, meta);
    // Listeners are told whether or not the write succeeded.
    changes.sendChangeMessage();
    return written;
}

bool Platform::renamePreset (const juce::String& oldName, const juce::String& newName)
{
    runPending();

    // The rename returns the name it actually used, or an empty string on failure.
    const auto used = renameUserPreset (oldName, newName);

    if (used.isEmpty())
        return false;

    Identity updated;
    {
        const juce::ScopedLock sl (lock);

        // Slots holding the old user preset follow the rename, so switching to them later shows
        // the new name.
        for (auto& slot : slots)
            if (slot.filled && slot.target.bank == PresetBank::user && slot.target.name == oldName)
                slot.target.name = used;

        updated = identity;
    }

    if (updated.bank == PresetBank::user && updated.name == oldName)
        updated.name = used;

    setIdentity (updated, true);
    return true;
}

bool Platform::removePreset (const juce::String& name)
{
    runPending();

    if (! deleteUserPreset (name))
        return false;

    // The settings stay; with the file gone they are only a file's settings now, in the slots too.
    Identity updated;
    {
        const juce::ScopedLock sl (lock);

        for (auto& slot : slots)
            if (slot.filled && slot.target.bank == PresetBank::user && slot.target.name == name)
                slot.target.bank = PresetBank::file;

        updated = identity;
    }

    // For example, if the current user preset "Pad" is deleted, it becomes a file preset still
    // named "Pad". The identity is set again in every case so listeners hear of it.
    if (updated.bank == PresetBank::user && updated.name == name)
        updated.bank = PresetBank::file;

    setIdentity (updated, true);
    return true;
}

juce::File Platform::withPresetExtension (const juce::File& path)
{
    // A path already ending in the preset extension is kept; any other path has its extension
    // replaced or added.
    if (path.getFileExtension() == kPresetExtension)
        return path;

    return path.withFileExtension (kPresetExtension);
}

Platform::ExportResult Platform::exportPresetFile (const juce::File& path, bool replaceConfirmed)
{
    runPending();

    const auto file = withPresetExtension (path);

    // A name made of only the extension, or a path that is a directory, cannot be written.
    if (file.getFileName() == kPresetExtension || file.isDirectory())
        return { ExportResult::failed, file };

    // The user answered for the path they chose; a file the changed extension points at is
    // another file, which is only replaced after asking about it.
    const auto confirmed = replaceConfirmed && file == path;

    if (vemo::files::isPathTaken (file) && ! confirmed)
        return { ExportResult::askToReplace, file };

    auto preset = presetForSave();
    // The exported preset is named after the file, whatever the current identity's name is.
    preset.name = file.getFileNameWithoutExtension();

    if (! writePresetFile (file, preset))
        return { ExportResult::failed, file };

    // Exporting into the user folder makes the export the current user preset. Elsewhere only
    // listeners are told.
    if (isUserPresetFile (file))
    {
        auto updated = currentIdentity();
        updated.name = preset.name;
        updated.bank = PresetBank::user;
        setIdentity (updated, true);
    }
    else
    {
        changes.sendChangeMessage();
    }

    return { ExportResult::exported, file };
}
} // namespace tessara
