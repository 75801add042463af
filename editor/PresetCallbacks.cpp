/*
 * Fills the preset browser's callback set from the processor's platform, the preset library and
 * lists, and the stored settings, and picks each row's chip colours. Rows, favourites, recent
 * presets and the current key are read again on every call, while the categories are taken once
 * when the set is built. Rename, remove and the current key go through the processor's platform;
 * hiding, favourites and revealing a file go through the library, the lists and the settings
 * directly.
 */
#include "editor/PresetCallbacks.h"

#include "engine/BrisalProcessor.h"
#include "platform/FactoryPresets.h"
#include "platform/PresetLibrary.h"
#include "platform/PresetListModel.h"
#include "platform/PresetLists.h"
#include "platform/Settings.h"
#include "ui/DesktopOpener.h"
#include "ui/Theme.h"

namespace tessara::ui
{
vemo::PresetBrowser::ChipLook presetChipLook (const vemo::PresetBrowser::Item& row)
{
    // 217 of 255 keeps about 85% of the stereo chip colour's opacity; any other chip text, empty
    // included, gets the slate pair below.
    if (row.chip == "L/R" || row.chip == "M/S")
        return { theme::stereoChip().withAlpha ((juce::uint8) 217), juce::Colour (0xff0e1a20u) };
    return { juce::Colour (0xff3e5560u), juce::Colour (0xffe6eef0u) };
}

vemo::PresetBrowser::Callbacks presetCallbacks (BrisalProcessor& processor)
{
    using Item = vemo::PresetBrowser::Item;
    vemo::PresetBrowser::Callbacks c;
    auto* proc = &processor;

    // Built from the processor's parameter state each time the browser asks, so the list reflects
    // the state at that moment.
    c.items = [proc] { return buildBrowserEntries (collectPresetItems (proc->apvts)); };
    // Copied once here, unlike the rows, which are rebuilt on every call.
    c.categories = presetCategories();
    c.chipGroupLabel = "STEREO";
    c.chipLook = presetChipLook;
    c.favourites = [] { return vemo::settings::loadSettingsList (vemo::settings::keys::favourites); };
    c.setFavourites = [] (const juce::StringArray& keys) { saveFavourites (keys); };

    c.renameItem = [proc] (const Item& row, const juce::String& newName) -> juce::String {
        // On success the browser gets the name as it is stored after cleaning; an empty string
        // tells it the rename failed.
        if (proc->getPlatform().renamePreset (row.name, newName))
            return sanitisePresetName (newName);
        return {};
    };

    c.removeItem = [proc] (const Item& row) { return proc->getPlatform().removePreset (row.name); };

    // The desktop's file browsers cannot be asked to select a file without a shell: open its folder.
    c.revealItem = [] (const Item& row) {
        const auto file = userPresetFile (row.name);
        // A default File means the name has no user preset file, and nothing is opened.
        if (file != juce::File())
            vemo::desktop::openFolder (file.getParentDirectory());
    };

    c.currentKey = [proc]() -> juce::String {
        const auto identity = proc->getPlatform().currentIdentity();
        // A preset loaded from a file has no key in the preset lists, so no row is marked current.
        if (identity.bank == PresetBank::file)
            return {};
        return presetListKey (identity.bank == PresetBank::user, identity.name);
    };

    c.setHidden = [] (const Item& row, bool hidden) { setFactoryPresetHidden (row.name, hidden); };
    c.recent = [] { return vemo::settings::loadSettingsList (vemo::settings::keys::recentPresets); };
    return c;
}
} // namespace tessara::ui
