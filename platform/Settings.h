// The one per-user settings store of the process: every key the product reads or writes, the store
// itself (built on first use, released when JUCE shuts its interface layer down) and its list helpers.
#pragma once

#include "platform/SettingsStore.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vemo::settings
{
    // Every settings key. Lists are stored as one value, entries joined with line feeds.
    namespace keys
    {
        inline constexpr const char* tooltips = "tooltips";                   // bool, default true
        inline constexpr const char* analyzer = "analyzer";                   // int 0..2, default 2
        inline constexpr const char* presetKeepOpen = "presetKeepOpen";       // bool, default false
        inline constexpr const char* showHiddenPresets = "showHiddenPresets"; // bool, default false
        inline constexpr const char* quickTourSeen = "quickTourSeen";         // bool, default false
        inline constexpr const char* checkForUpdates = "checkForUpdates";     // bool, default true
        inline constexpr const char* lastUpdateCheck = "lastUpdateCheck";     // int64 text, default "0"
        inline constexpr const char* updateUrl = "updateUrl";                 // text, set by hand only
        inline constexpr const char* criticalShownPrefix = "criticalShown_";  // + version: bool, default false
        inline constexpr const char* favourites = "favourites";               // list of preset list keys
        inline constexpr const char* recentPresets = "recentPresets";         // list, newest first, at most 10
        inline constexpr const char* hiddenPresets = "hiddenPresets";         // list of factory preset names
    }

    // The store's options. On Linux the file does not live where PropertiesFile::Options would put
    // it (a folder in the home folder), so ask settingsFilePath() for the path, not getDefaultFile().
    juce::PropertiesFile::Options settingsOptions();

    // <config>/Vemo DSP/BRISAL/settings.xml, and its folder. Only paths: nothing is created.
    juce::File settingsFilePath();
    juce::File settingsFolderPath();

    // The process-wide store, created on first use. Safe to call from any thread; the store's own
    // lock serialises its use.
    SettingsStore& settingsFile();

    // Deletes the store (pending changes are saved); the next settingsFile() builds it again from
    // the file. JUCE's shutdown does this after the last plug-in instance has gone.
    void releaseSettingsStore();

    void saveSettingsList (const juce::String& key, const juce::StringArray& entries);

    // The key's lines; empty and blank lines dropped, order and duplicates kept.
    juce::StringArray loadSettingsList (const juce::String& key);

    // Loads, changes and stores one list against the newest file content, under the file lock, so
    // that an entry another process added in the meantime is not lost. When the lock stays taken,
    // change is kept and runs again on the file's content at the next write: it must own (copy)
    // whatever it uses.
    void updateSettingsList (const juce::String& key, const std::function<void (juce::StringArray&)>& change);

    // Booleans with the defaults of the key table.
    bool readFlag (const juce::String& key);
    void writeFlag (const juce::String& key, bool value);

    // The analyser source 0 off, 1 input, 2 output, clamped both ways.
    int analyzerMode();
    void setAnalyzerMode (int mode);
}
