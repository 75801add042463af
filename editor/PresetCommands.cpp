#include "editor/PresetCommands.h"

#include "engine/BrisalProcessor.h"
#include "platform/FactoryPresets.h"
#include "platform/PresetLibrary.h"
#include "platform/SafeFiles.h"
#include "ui/Dialogs.h"

namespace
{
const juce::String productName { "BRISAL EQ" };
const juce::String notWritable { "The preset could not be saved: the presets folder is not writable." };
const juce::String noUsableName { "Please give the preset a name a file can have." };
const juce::String fileNotWritten { "The preset file could not be written." };
const juce::String presetPattern { "*.brisal" };

juce::FileBrowserComponent* fileBrowserIn (juce::Component* component)
{
    if (component == nullptr)
        return nullptr;
    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (component))
        return browser;
    for (auto* child : component->getChildren())
        if (auto* browser = fileBrowserIn (child))
            return browser;
    return nullptr;
}

// JUCE's file browser reads a name beginning with "~" as a user's home folder ("~user") and, finding
// no such user, hands back the bare name, which lands at the root of the file system. The name was
// meant for the folder the browser shows.
juce::File inShownFolder (const juce::File& chosen, const juce::FileBrowserComponent* browser)
{
    const auto name = chosen.getFileName();
    if (browser == nullptr || ! name.startsWithChar ('~') || ! chosen.getParentDirectory().isRoot()
        || browser->getRoot().isRoot())
        return chosen;
    return vemo::files::childFile (browser->getRoot(), name);
}
} // namespace

vemo::PresetMetaPlate::Options plateOptions()
{
    vemo::PresetMetaPlate::Options options;
    options.categories.add ("User");
    options.categories.addArray (tessara::presetCategories());
    options.parseTags = [] (const juce::String& text) { return tessara::parseTypedPresetTags (text); };
    options.tagSuggestions = tessara::allFactoryTags();
    return options;
}

PresetCommands::PresetCommands (BrisalProcessor& p, Context c) : processor (p), context (std::move (c)), editor (context.editor)
{
}

PresetCommands::~PresetCommands() = default;

juce::LookAndFeel* PresetCommands::look() const
{
    return context.look ? context.look() : nullptr;
}

juce::Component* PresetCommands::dialogParent() const
{
    // The view carries the window's scale; a dialog takes the size of what it is opened over.
    return context.view != nullptr ? context.view : context.editor;
}

void PresetCommands::refreshBrowser() const
{
    if (context.refreshBrowser)
        context.refreshBrowser();
}

void PresetCommands::showMessage (const juce::String& message)
{
    if (context.showMessage)
        return context.showMessage (message);
    vemo::showMessage (dialogParent(), look(), productName, message);
}

juce::File PresetCommands::chooserStartLocation()
{
    // A chooser given no folder, or one that does not exist, opens at the root of the file system. A new
    // account has neither the presets folder nor (without XDG folders) a documents folder yet: the presets
    // folder is made here, and where it cannot be, the home folder always exists.
    if (const auto presets = tessara::presetsFolder(); presets.createDirectory().wasOk() && presets.isDirectory())
        return presets;
    if (const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); documents.isDirectory())
        return documents;
    if (const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory); home.isDirectory())
        return home;
    return {};
}

//==============================================================================
void PresetCommands::saveCurrentPreset()
{
    // "No usable name" also covers a preset that is not a user preset, one whose file has gone, and
    // one whose file name the name cleaner would change ("Kick #2"): saving that one would replace
    // another preset's file ("Kick 2") without asking. Save as asks.
    const auto result = processor.getPlatform().overwriteUserPreset();

    if (result == tessara::saveOk)
        refreshBrowser();
    else if (result == tessara::saveNameEmpty)
        showSaveAs();
    else if (result == tessara::saveFailed)
        showMessage (notWritable);
}

void PresetCommands::showSaveAs()
{
    const auto preset = processor.getPlatform().presetForSave();
    openSavePlate ({ preset.name, preset.meta.category, preset.meta.tags, preset.meta.description });
}

void PresetCommands::openSavePlate (const vemo::PresetMetaPlate::Values& values)
{
    if (context.view == nullptr)
        return;

    auto safe = editor;
    vemo::openPresetMetaPlate (
        *context.view, "Save preset", true, values, plateOptions(),
        [this, safe] (const vemo::PresetMetaPlate::Values& v) {
            if (safe != nullptr)
                saveAsWith (v.name, v.category, v.tags, v.description, false);
        },
        context.plateScale ? context.plateScale() : 1.0f);
}

void PresetCommands::saveAsWith (const juce::String& name, const juce::String& category, const juce::StringArray& tags,
                                 const juce::String& description, bool allowReplace)
{
    tessara::PresetMeta meta;
    meta.category = category;
    meta.tags = tags;
    meta.description = description;

    const auto result = processor.getPlatform().saveAsUserPreset (name, meta, allowReplace);

    if (result == tessara::saveOk)
        return refreshBrowser();

    if (result == tessara::saveNameExists)
    {
        auto safe = editor;
        vemo::askYesNo (dialogParent(), look(), "Save preset",
                        "A preset named \"" + tessara::sanitisePresetName (name) + "\" exists. Replace it?", "REPLACE", "CANCEL",
                        [this, safe, name, category, tags, description] {
                            if (safe != nullptr)
                                saveAsWith (name, category, tags, description, true);
                        });
        return;
    }

    if (result == tessara::saveNameEmpty || result == tessara::saveFailed)
    {
        // What was typed stays: the plate comes back under the message, holding it.
        openSavePlate ({ name, category, tags, description });
        showMessage (result == tessara::saveNameEmpty ? noUsableName : notWritable);
    }
}

void PresetCommands::showEditMeta (const juce::String& name)
{
    const auto stored = tessara::readPresetFile (tessara::userPresetFile (name));
    if (! stored.has_value() || context.view == nullptr)
        return;

    auto safe = editor;
    vemo::openPresetMetaPlate (
        *context.view, "Edit preset", false, { name, stored->meta.category, stored->meta.tags, stored->meta.description },
        plateOptions(),
        [this, safe, name] (const vemo::PresetMetaPlate::Values& v) {
            if (safe != nullptr)
                applyEditedMeta (name, v);
        },
        context.plateScale ? context.plateScale() : 1.0f);
}

void PresetCommands::applyEditedMeta (const juce::String& name, const vemo::PresetMetaPlate::Values& values)
{
    tessara::PresetMeta meta;
    meta.category = values.category;
    meta.tags = values.tags;
    meta.description = values.description;

    const auto written = processor.getPlatform().updatePresetMeta (name, meta);
    refreshBrowser();

    if (! written)
        showMessage (fileNotWritten);
}

//==============================================================================
void PresetCommands::loadPresetFile()
{
    auto safe = editor;
    fileChooser.reset();
    fileChooser = std::make_unique<vemo::ChooserDialog> (
        chooserLook,
        vemo::ChooserDialog::Options { "Load preset file", chooserStartLocation(), presetPattern,
                                       juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                       context.view },
        [this, safe] (const juce::File& chosen) {
            if (safe != nullptr)
                readPresetFileChosen (chosen);
        });
}

void PresetCommands::readPresetFileChosen (const juce::File& file)
{
    if (file == juce::File())
        return;

    if (! processor.getPlatform().loadFile (file))
        showMessage ("This is not a " + productName + " preset file.");
}

void PresetCommands::savePresetFile()
{
    const auto name = processor.getPlatform().currentName();
    const auto start = chooserStartLocation();
    // Not getChildFile: it reads a name beginning with "~" as a path in the home folder.
    const auto initial = vemo::files::childFile (start, juce::File::createLegalFileName (name) + ".brisal");
    auto safe = editor;
    fileChooser.reset();
    fileChooser = std::make_unique<vemo::ChooserDialog> (
        chooserLook,
        vemo::ChooserDialog::Options { "Save preset file", initial, presetPattern,
                                       juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                           | juce::FileBrowserComponent::warnAboutOverwriting,
                                       context.view },
        [this, safe] (const juce::File& chosen) {
            if (safe != nullptr)
                writePresetFileChosen (chosen);
        });
    saveBrowser = fileBrowserIn (juce::Component::getCurrentlyModalComponent());
}

void PresetCommands::writePresetFileChosen (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    // The chooser asked about the name as chosen (when it existed), not about a name moved back
    // into its folder.
    const auto file = inShownFolder (chosen, saveBrowser);
    exportTo (file, file == chosen && file.existsAsFile());
}

void PresetCommands::exportTo (const juce::File& path, bool replaceConfirmed)
{
    const auto result = processor.getPlatform().exportPresetFile (path, replaceConfirmed);

    if (result.code == tessara::Platform::ExportResult::askToReplace)
    {
        // The chooser asked about the name typed; ".brisal" was added and names another file.
        auto safe = editor;
        const auto target = result.file;
        vemo::askYesNo (dialogParent(), look(), "Save preset file",
                        "A file named \"" + target.getFileName() + "\" exists. Replace it?", "REPLACE", "CANCEL",
                        [this, safe, target] {
                            if (safe != nullptr)
                                exportTo (target, true);
                        });
        return;
    }

    if (result.code == tessara::Platform::ExportResult::failed)
        showMessage (fileNotWritten);

    refreshBrowser();
}
