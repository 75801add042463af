// The per-user preset lists kept in the settings store: favourites, recently loaded presets and
// hidden factory presets. Entries of the first two are preset list keys: "F:" or "U:" plus the name.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tessara
{
    inline constexpr int kMaxRecentPresets = 10;

    juce::String presetListKey (bool isUser, const juce::String& name);

    juce::StringArray loadFavourites();
    // Stores the list without empty and repeated entries (first occurrence kept).
    void saveFavourites (const juce::StringArray& favourites);

    juce::StringArray loadRecentPresets();
    // Moves the preset to the front of the recent list, keeping at most ten entries.
    void pushRecentPreset (bool isUser, const juce::String& name);

    juce::StringArray loadHiddenPresets();
    // Only real factory presets other than "Init" can be hidden. The factory names come from the
    // factory preset list; the second form takes the check explicitly.
    void setFactoryPresetHidden (const juce::String& name, bool hidden);
    void setFactoryPresetHidden (const juce::String& name, bool hidden,
                                 const std::function<bool (const juce::String&)>& isFactoryPresetName);

    bool getShowHiddenPresets();
    void setShowHiddenPresets (bool show);

    // Replaces the first entry equal to oldEntry by newEntry, or removes it when newEntry is empty or
    // already listed. Equal entries change nothing.
    void replaceInSettingsList (const juce::String& key, const juce::String& oldEntry, const juce::String& newEntry);
}
