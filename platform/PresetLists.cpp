/*
 * Keeps the per-user preset lists in the settings store as line-based string lists: favourites,
 * recently loaded presets and hidden factory presets. Each change is checked so that no entry can
 * hold a line break. Changes to an existing list go through updateSettingsList with a lambda that
 * edits the current list, and saveFavourites stores a cleaned copy of the given list. The
 * two-argument setFactoryPresetHidden checks the name against indexOfFactoryPreset before it
 * forwards the call.
 */
#include "platform/PresetLists.h"

#include "platform/FactoryPresets.h"

#include "platform/Settings.h"

namespace tessara
{
    namespace settings = vemo::settings;

    namespace
    {
        // A list is stored as lines: an entry holding a line break would come back as two entries.
        bool fitsOnOneLine (const juce::String& entry)
        {
            return ! entry.containsAnyOf ("\r\n");
        }
    }

    juce::String presetListKey (bool isUser, const juce::String& name)
    {
        // "U:Bass" and "F:Bass" stay separate entries, so a user preset can share a factory
        // preset's name in the same list.
        return (isUser ? "U:" : "F:") + name;
    }

    juce::StringArray loadFavourites()
    {
        return settings::loadSettingsList (settings::keys::favourites);
    }

    void saveFavourites (const juce::StringArray& favourites)
    {
        juce::StringArray cleaned;

        // Keeps the first occurrence of each entry in its original order, so "F:A", "U:B", "F:A"
        // is stored as "F:A", "U:B".
        for (const auto& entry : favourites)
            if (entry.isNotEmpty() && fitsOnOneLine (entry) && ! cleaned.contains (entry))
                cleaned.add (entry);

        settings::saveSettingsList (settings::keys::favourites, cleaned);
    }

    juce::StringArray loadRecentPresets()
    {
        return settings::loadSettingsList (settings::keys::recentPresets);
    }

    void pushRecentPreset (bool isUser, const juce::String& name)
    {
        const auto key = presetListKey (isUser, name);

        if (! fitsOnOneLine (key))
            return;

        settings::updateSettingsList (settings::keys::recentPresets, [key] (juce::StringArray& recent)
        {
            // Removing the key before inserting moves an existing entry to the front instead of
            // listing it twice. The list is then cut from the end down to kMaxRecentPresets.
            recent.removeString (key);
            recent.insert (0, key);

            while (recent.size() > kMaxRecentPresets)
                recent.remove (recent.size() - 1);
        });
    }

    juce::StringArray loadHiddenPresets()
    {
        return settings::loadSettingsList (settings::keys::hiddenPresets);
    }

    void setFactoryPresetHidden (const juce::String& name, bool hidden,
                                 const std::function<bool (const juce::String&)>& isFactoryPresetName)
    {
        // "Init" is refused here, whatever the callback says.
        if (name == "Init" || ! fitsOnOneLine (name) || ! isFactoryPresetName (name))
            return;

        settings::updateSettingsList (settings::keys::hiddenPresets, [name, hidden] (juce::StringArray& hiddenList)
        {
            if (hidden)
                hiddenList.addIfNotAlreadyThere (name);
            else
                hiddenList.removeString (name);
        });
    }

    bool getShowHiddenPresets()
    {
        return settings::readFlag (settings::keys::showHiddenPresets);
    }

    void setShowHiddenPresets (bool show)
    {
        settings::writeFlag (settings::keys::showHiddenPresets, show);
    }

    void replaceInSettingsList (const juce::String& key, const juce::String& oldEntry, const juce::String& newEntry)
    {
        // Renaming "Bass" to "Bass." keeps the name: replacing an entry by itself would remove it.
        if (oldEntry == newEntry || ! fitsOnOneLine (newEntry))
            return;

        settings::updateSettingsList (key, [oldEntry, newEntry] (juce::StringArray& entries)
        {
            const auto index = entries.indexOf (oldEntry);

            if (index < 0)
                return;

            // When newEntry is already listed, the old entry is removed rather than replaced, so
            // the list never holds the same entry twice. An empty newEntry, as passed on delete,
            // also removes it.
            if (newEntry.isNotEmpty() && ! entries.contains (newEntry))
                entries.set (index, newEntry);
            else
                entries.remove (index);
        });
    }
}

namespace tessara
{
    void setFactoryPresetHidden (const juce::String& name, bool hidden)
    {
        setFactoryPresetHidden (name, hidden, [] (const juce::String& candidate)
        {
            return indexOfFactoryPreset (candidate) >= 0;
        });
    }
}
