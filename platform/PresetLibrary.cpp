/*
 * Works out preset names, finds the user preset folder and does the file operations on user
 * presets: listing, saving, renaming, deleting and editing the stored metadata. Every path is
 * built by userPresetFile, so a name that cannot form a file in the presets folder gives the empty
 * File and each operation then fails or skips it. A name goes through sanitisePresetName before it
 * is saved or renamed to, and the name stored inside the file is set to that legal name. Renames
 * and deletes also rewrite the favourites and recent-preset lists, which key user presets as "U:"
 * plus the name.
 */
#include "platform/PresetLibrary.h"

#include "platform/PresetLists.h"
#include "platform/SafeFiles.h"
#include "platform/Settings.h"
#include "platform/Trash.h"
#include "platform/UserPresetNames.h"

#include <algorithm>
#include <unistd.h>

namespace tessara
{
    namespace
    {
        constexpr const char* kExtension = ".brisal";
        constexpr int kExtensionLength = 7;

        // Linux allows 255 bytes per file name; the extension takes 7.
        constexpr int kMaxNameBytes = 255 - kExtensionLength;

        // Keeps every character from space upward except DEL (0x7f), so non-ASCII letters survive.
        // Removing line breaks and tabs here means a name cannot split a line-based settings list.
        juce::String withoutControlCharacters (const juce::String& text)
        {
            juce::String result;

            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
                if (*p >= 0x20 && *p != 0x7f)
                    result << juce::String::charToString (*p);

            return result;
        }

        // Each dot removed is followed by trimEnd, so "Bass. ." becomes "Bass. ", then "Bass.",
        // then "Bass".
        juce::String withoutTrailingDots (juce::String text)
        {
            while (text.isNotEmpty() && text.getLastCharacter() == '.')
                text = text.dropLastCharacters (1).trimEnd();

            return text;
        }

        // Matches the whole name only and ignores case ("con" is reserved, "CON1" and "CON x" are
        // not).
        bool isReservedDeviceName (const juce::String& name)
        {
            static const juce::StringArray reserved {
                "CON", "PRN", "AUX", "NUL",
                "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"
            };

            return reserved.contains (name, true);
        }

        juce::String userPresetListKey (const juce::String& name)
        {
            return presetListKey (true, name);
        }
    }

    juce::String sanitisePresetName (const juce::String& name)
    {
        // Control characters go before createLegalFileName runs, and the result is trimmed again
        // because removing characters can leave spaces at either end.
        auto legal = juce::File::createLegalFileName (withoutControlCharacters (name.trim())).trim();
        legal = withoutTrailingDots (legal);

        // Cuts one character at a time until the UTF-8 form fits, stripping any dots the cut
        // exposes, so a long name never ends in a dot. Counting bytes rather than characters keeps
        // multi-byte names within the limit.
        while ((int) legal.getNumBytesAsUTF8() > kMaxNameBytes)
            legal = withoutTrailingDots (legal.dropLastCharacters (1).trimEnd());

        return isReservedDeviceName (legal) ? juce::String() : legal;
    }

    juce::File presetsFolder()
    {
        return vemo::settings::settingsFolderPath().getChildFile ("Presets");
    }

    juce::File userPresetFile (const juce::String& name)
    {
        if (! canNameUserPresetFile (name))
            return {};

        return vemo::files::childFile (presetsFolder(), name + kExtension);
    }

    bool isUserPresetFile (const juce::File& file)
    {
        const auto fileName = file.getFileName();

        if (! fileName.endsWith (kExtension))
            return false;

        // Passing the bare name back through userPresetFile rejects any name that would give no
        // file or a different file name, such as "..".
        const auto expected = userPresetFile (fileName.dropLastCharacters (kExtensionLength));

        if (expected == juce::File() || expected.getFileName() != fileName)
            return false;

        const auto folder = file.getParentDirectory();
        const auto presets = presetsFolder();
        // The spelling check comes first because it needs no file system call; isSameFile still
        // accepts a folder reached by another path.
        return folder == presets || vemo::files::isSameFile (folder, presets);
    }

    juce::Array<juce::File> listUserPresetFiles()
    {
        juce::Array<juce::File> found;
        const auto folder = presetsFolder();

        if (! folder.isDirectory())
            return found;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            const auto fileName = file.getFileName();

            // JUCE matches patterns ignoring case; "X.BRISAL" is not the file of preset "X" here.
            if (! fileName.endsWith (kExtension))
                continue;

            // Skips files whose names could not have been produced by userPresetFile, so every
            // listed file can be reopened by its own name.
            if (userPresetFile (fileName.dropLastCharacters (kExtensionLength)) == juce::File())
                continue;

            found.add (file);
        }

        std::sort (found.begin(), found.end(), [] (const juce::File& a, const juce::File& b)
        {
            const auto nameA = a.getFileName();
            const auto nameB = b.getFileName();
            const auto natural = nameA.compareNatural (nameB, false);
            // Breaking ties with a case-sensitive compare gives "bass" and "Bass" a fixed order,
            // so the list, and the indices taken from it, stay the same on each call.
            return natural != 0 ? natural < 0 : nameA.compare (nameB) < 0;
        });

        return found;
    }

    int saveUserPreset (const Preset& preset, bool overwrite, juce::String& savedName)
    {
        const auto legal = sanitisePresetName (preset.name);

        if (legal.isEmpty())
            return saveNameEmpty;

        // Runs before the existence check, so saveFailed is returned whenever the folder is
        // missing and cannot be made, even if overwrite is false.
        if (! presetsFolder().createDirectory().wasOk())
            return saveFailed;

        const auto file = userPresetFile (legal);

        if (vemo::files::isPathTaken (file) && ! overwrite)
            return saveNameExists;

        auto copy = preset;
        copy.name = legal;

        if (! writePresetFile (file, copy))
            return saveFailed;

        savedName = legal;
        return saveOk;
    }

    juce::String renameUserPreset (const juce::String& oldName, const juce::String& newName)
    {
        const auto newLegal = sanitisePresetName (newName);
        const auto oldFile = userPresetFile (oldName);

        if (newLegal.isEmpty() || ! vemo::files::isRegularFile (oldFile))
            return {};

        const auto newFile = userPresetFile (newLegal);
        // The same path appears when the new name sanitises to the old one, for example "Bass."
        // renamed to "Bass": then only the name stored inside the file is rewritten.
        const bool samePath = newFile.getFullPathName() == oldFile.getFullPathName();
        const bool targetTaken = ! samePath && vemo::files::isPathTaken (newFile);

        // On a case-insensitive file system "Kick" may already be "kick" itself; anything else is
        // another preset, which a rename never replaces.
        if (targetTaken && ! vemo::files::isSameFile (oldFile, newFile))
            return {};

        auto preset = readPresetFile (oldFile);

        if (! preset.has_value())
            return {};

        preset->name = newLegal;

        if (samePath)
        {
            if (! writePresetFile (oldFile, *preset))
                return {};
        }
        else
        {
            // Move first: a failure after this point moves the file back, so a failed rename leaves
            // the file exactly as it was.
            const bool moved = targetTaken ? vemo::files::moveReplacing (oldFile, newFile)
                                           : vemo::files::moveWithoutReplacing (oldFile, newFile);

            if (! moved)
                return {};

            if (! writePresetFile (newFile, *preset))
            {
                // After a case-only move onto the same file there is no separate old path to move
                // back to, so the file stays under its new spelling.
                if (! targetTaken)
                    vemo::files::moveWithoutReplacing (newFile, oldFile);

                return {};
            }
        }

        // Runs only once the file is in place. replaceInSettingsList changes nothing when the old
        // and new keys are equal, and drops the old key when the new one is already listed.
        replaceInSettingsList (vemo::settings::keys::favourites, userPresetListKey (oldName), userPresetListKey (newLegal));
        replaceInSettingsList (vemo::settings::keys::recentPresets, userPresetListKey (oldName), userPresetListKey (newLegal));
        return newLegal;
    }

    bool deleteUserPreset (const juce::String& name)
    {
        const auto file = userPresetFile (name);

        if (! file.existsAsFile())
            return false;

        // unlink is tried only when the move to the Trash fails, and the lists are left alone if
        // both fail.
        if (! vemo::files::moveToTrash (file)
            && ::unlink (file.getFullPathName().toRawUTF8()) != 0)
            return false;

        replaceInSettingsList (vemo::settings::keys::favourites, userPresetListKey (name), {});
        replaceInSettingsList (vemo::settings::keys::recentPresets, userPresetListKey (name), {});
        return true;
    }

    bool updatePresetFileMeta (const juce::String& name, const PresetMeta& meta)
    {
        const auto file = userPresetFile (name);
        auto preset = readPresetFile (file);

        if (! preset.has_value())
            return false;

        preset->meta = meta;
        // Joining and splitting again sends the tags through the same normalisation as typed
        // input: quotes are dropped, case is lowered and repeated tags are removed. A tag holding
        // "," comes back as two tags.
        preset->meta.tags = parseTypedPresetTags (meta.tags.joinIntoString (","));
        return writePresetFile (file, *preset);
    }
}
