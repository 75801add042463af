// The editor's preset commands: save over the current user preset, save as, edit a user preset's
// metadata on the plate, and load or write a preset file anywhere through JUCE's own file chooser.
// The editor owns one and forwards its commands to it; every asynchronous step checks that the
// editor still exists before it touches anything.
#pragma once

#include "ui/ChooserDialog.h"
#include "ui/PresetMetaPlate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class BrisalProcessor;

/** Categories ("User" then the factory ones), the preset tag parser and every factory tag. */
vemo::PresetMetaPlate::Options plateOptions();

class PresetCommands
{
public:
    struct Context
    {
        juce::Component* editor = nullptr;      // must own this object
        juce::Component* view = nullptr;        // what the plate covers; parent of the dialogs
        std::function<juce::LookAndFeel*()> look;
        std::function<float()> plateScale;      // design units to view pixels
        std::function<void()> refreshBrowser;   // the open browser, when there is one
        std::function<void (const juce::String&)> showMessage; // the editor's message box; empty: the kit's
    };

    PresetCommands (BrisalProcessor& processor, Context context);
    ~PresetCommands();

    void saveCurrentPreset();
    void showSaveAs();
    void saveAsWith (const juce::String& name, const juce::String& category, const juce::StringArray& tags,
                     const juce::String& description, bool allowReplace);
    void showEditMeta (const juce::String& name);
    void applyEditedMeta (const juce::String& name, const vemo::PresetMetaPlate::Values& values);
    void loadPresetFile();
    void readPresetFileChosen (const juce::File& chosen);
    void savePresetFile();
    void writePresetFileChosen (const juce::File& chosen);

    /** The chooser launched last (replaced by the next launch), with the questions it asks. */
    vemo::ChooserDialog* getFileChooser() const noexcept { return fileChooser.get(); }

    /** Where both file choosers start: the presets folder (made when missing), else the documents
        folder, else the home folder. */
    static juce::File chooserStartLocation();

    void showMessage (const juce::String& message);

private:
    void openSavePlate (const vemo::PresetMetaPlate::Values& values);
    void exportTo (const juce::File& path, bool replaceConfirmed);
    juce::LookAndFeel* look() const;
    juce::Component* dialogParent() const;
    void refreshBrowser() const;

    BrisalProcessor& processor;
    Context context;
    juce::Component::SafePointer<juce::Component> editor;
    vemo::ChooserLook chooserLook; // outlives the chooser's dialog, which paints with it
    std::unique_ptr<vemo::ChooserDialog> fileChooser;
    juce::Component::SafePointer<juce::FileBrowserComponent> saveBrowser; // the save chooser's, while it is open
};
