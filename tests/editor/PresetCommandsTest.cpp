// The editor's preset commands over a real processor with a temporary home folder: the save plate,
// replacing and naming questions, metadata edits, and preset files through JUCE's own file chooser.
#include "editor/PresetCommands.h"
#include "engine/BrisalProcessor.h"
#include "platform/PresetLibrary.h"
#include "platform/SafeFiles.h"
#include "tests/editor/PointerDriver.h"
#include "tests/platform/TemporaryUserFolders.h"
#include "ui/Dialogs.h"

#include <gtest/gtest.h>

using vemo::PresetMetaPlate;

namespace
{
// The file browser inside JUCE's file chooser dialog, or null.
juce::FileBrowserComponent* fileBrowserIn (juce::Component& dialog)
{
    // Searches depth-first, checking the component itself before its children, and returns the
    // first file browser found.
    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&dialog))
        return browser;
    for (auto* child : dialog.getChildren())
        if (auto* browser = fileBrowserIn (*child))
            return browser;
    return nullptr;
}

// Stands in for the editor: a window with a view the plates cover, owning the commands.
struct Editor : juce::Component
{
    // The view fills the window through resized(). The context counts browser refreshes and
    // records each message; it also shows the message as a modal alert, so a test must answer that
    // alert before the next step.
    explicit Editor (BrisalProcessor& processor)
    {
        addAndMakeVisible (view);
        setSize (1100, 700);
        PresetCommands::Context context;
        context.editor = this;
        context.view = &view;
        // A fixed scale of 1, so the plates are laid out and snapshotted at one pixel per unit.
        context.plateScale = [] { return 1.0f; };
        context.refreshBrowser = [this] { ++refreshes; };
        context.showMessage = [this] (const juce::String& text) {
            messages.add (text);
            vemo::showMessage (this, nullptr, "BRISAL EQ", text);
        };
        // The commands are created only after every context callback is set, and they take a copy
        // of that context.
        commands = std::make_unique<PresetCommands> (processor, context);
    }
    void resized() override { view.setBounds (getLocalBounds()); }

    juce::Component view;
    std::unique_ptr<PresetCommands> commands;
    int refreshes = 0;
    juce::StringArray messages;
};

// Members are built in declaration order: the temporary folders come first, then the processor,
// then the editor that uses the processor. Last comes the guard that puts the editor on the
// desktop at (10, 10).
struct Commands : ::testing::Test
{
    TemporaryUserFolders folders;
    BrisalProcessor processor;
    tessara::Platform& platform = processor.getPlatform();
    Editor editor { processor };
    pointer::OnDesktop shown { editor, 10, 10 };

    // A plate that is closing can still be a child of the view. It is skipped so it is never taken
    // for the plate that is open.
    PresetMetaPlate* plate()
    {
        for (auto* child : editor.view.getChildren())
            if (auto* p = dynamic_cast<PresetMetaPlate*> (child); p != nullptr && ! p->isClosing())
                return p;
        return nullptr;
    }

    // Null when no modal is open or when the top modal is not an alert window, for example a file
    // chooser.
    juce::AlertWindow* dialog() { return dynamic_cast<juce::AlertWindow*> (pointer::topModal()); }

    // Button texts in child order; the REPLACE question gives { "REPLACE", "CANCEL" }.
    static juce::StringArray buttonsOf (juce::AlertWindow& window)
    {
        juce::StringArray texts;
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                texts.add (button->getButtonText());
        return texts;
    }

    // Sends the key to the alert on top, then pumps messages so the alert's result callback runs
    // before the test checks the outcome.
    void answer (int keyCode)
    {
        auto* window = dialog();
        ASSERT_NE (window, nullptr);
        pointer::key (*window, keyCode);
        pumpMessagesFor (30);
    }

    // The parameter takes a value from 0 to 1, so the real value is converted first. set
    // ("lowGain", 4.0f) is then read back as 4.0 by get.
    void set (const juce::String& id, float real)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (real));
    }

    float get (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    // Chooses a path in the open JUCE file chooser and presses its OK key.
    void choose (const juce::File& file)
    {
        // Points the browser at the file's folder and types its name, then pumps so the browser
        // catches up. It then clicks the last button labelled "Open" or "Save" that a depth-first
        // search finds, and pumps long enough for the chooser's callback to finish.
        auto* box = dynamic_cast<juce::FileChooserDialogBox*> (pointer::topModal());
        ASSERT_NE (box, nullptr);
        auto* browser = fileBrowserIn (*box);
        ASSERT_NE (browser, nullptr);
        browser->setRoot (file.getParentDirectory());
        browser->setFileName (file.getFileName());
        pumpMessagesFor (20);
        juce::TextButton* ok = nullptr;
        std::function<void (juce::Component&)> findOk = [&] (juce::Component& c) {
            if (auto* t = dynamic_cast<juce::TextButton*> (&c); t != nullptr && (t->getButtonText() == "Open" || t->getButtonText() == "Save"))
                ok = t;
            for (auto* child : c.getChildren())
                findOk (*child);
        };
        findOk (*box);
        ASSERT_NE (ok, nullptr);
        ok->triggerClick();
        pumpMessagesFor (60);
    }

    // Any alerts left open are dismissed and every plate is closed, and messages are pumped, so
    // none of them outlive the editor and processor that the fixture destroys next.
    void TearDown() override
    {
        pointer::dismissAllDialogs();
        for (auto* child : editor.view.getChildren())
            if (auto* p = dynamic_cast<PresetMetaPlate*> (child))
                p->close();
        pumpMessagesFor (20);
    }
};
} // namespace

// With Init current there is no user file to overwrite, so saving opens the plate with the default
// name "My preset" and the category "User".
TEST_F (Commands, SaveWithInitCurrentOpensTheSavePlate)
{
    editor.commands->saveCurrentPreset();
    auto* p = plate();
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getNameBox().getText(), "My preset");
    EXPECT_EQ (p->currentValues().category, "User");
    pointer::savePng (editor, 1.0f, "commands-save-plate-1x.png");
}

// When the current preset is a user preset with a file, saving overwrites that file at once, with
// no plate. It keeps the stored category and writes the new gain, and the browser refreshes
// exactly once.
TEST_F (Commands, SaveOverwritesTheCurrentUserPresetKeepingItsMetadata)
{
    tessara::PresetMeta meta;
    meta.category = "Drums";
    meta.tags = { "punchy" };
    ASSERT_EQ (platform.saveAsUserPreset ("Kick", meta, false), 0);
    set ("lowGain", 4.0f);
    editor.commands->saveCurrentPreset();
    EXPECT_EQ (plate(), nullptr);
    const auto stored = tessara::readPresetFile (tessara::userPresetFile ("Kick"));
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->meta.category, "Drums");
    EXPECT_NEAR ((double) stored->values["lowGain"], 4.0, 1.0e-6);
    EXPECT_EQ (editor.refreshes, 1);

    // Its file deleted outside the plug-in: SAVE asks for a name instead.
    tessara::userPresetFile ("Kick").deleteFile();
    editor.commands->saveCurrentPreset();
    ASSERT_NE (plate(), nullptr);
    EXPECT_EQ (plate()->getNameBox().getText(), "Kick");
}

// Saving as a name already taken asks first. Escape answers CANCEL and leaves the file byte for
// byte as it was; Return answers REPLACE and writes both the new metadata and the new values.
TEST_F (Commands, SaveAsOverATakenNameAsksBeforeReplacing)
{
    ASSERT_EQ (platform.saveAsUserPreset ("bass", {}, false), 0);
    const auto before = tessara::userPresetFile ("bass").loadFileAsString();
    set ("midGain", 3.0f);

    editor.commands->saveAsWith ("bass", "Bass", { "deep" }, "Low end", false);
    auto* window = dialog();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (buttonsOf (*window), juce::StringArray ({ "REPLACE", "CANCEL" }));
    pointer::savePng (*window, 2.0f, "commands-replace-question-2x.png");
    answer (juce::KeyPress::escapeKey);
    EXPECT_EQ (tessara::userPresetFile ("bass").loadFileAsString(), before);
    EXPECT_EQ (dialog(), nullptr);

    editor.commands->saveAsWith ("bass", "Bass", { "deep" }, "Low end", false);
    answer (juce::KeyPress::returnKey);
    const auto stored = tessara::readPresetFile (tessara::userPresetFile ("bass"));
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->meta.category, "Bass");
    EXPECT_NEAR ((double) stored->values["midGain"], 3.0, 1.0e-6);
}

// Both "..." and "CON" are refused with the same message. After it is dismissed, the plate reopens
// holding the name, category, tags and description exactly as they were typed.
TEST_F (Commands, AnUnusableNameSaysSoAndTheSavePlateComesBackWithWhatWasTyped)
{
    for (auto name : { "...", "CON" })
    {
        SCOPED_TRACE (name);
        editor.messages.clear();
        editor.commands->saveAsWith (name, "Drums", { "punchy", "tight" }, "My snare", false);
        EXPECT_EQ (editor.messages, juce::StringArray ({ "Please give the preset a name a file can have." }));
        ASSERT_NE (dialog(), nullptr);
        answer (juce::KeyPress::returnKey);

        auto* p = plate();
        ASSERT_NE (p, nullptr);
        const auto values = p->currentValues();
        EXPECT_EQ (values.name, name);
        EXPECT_EQ (values.category, "Drums");
        EXPECT_EQ (values.tags, juce::StringArray ({ "punchy", "tight" }));
        EXPECT_EQ (values.description, "My snare");
        p->close();
        pumpMessagesFor (20);
    }
}

// With the presets folder path taken by a plain file, saving fails and says so. Dismissing the
// message brings the plate back with what was typed.
TEST_F (Commands, AnUnwritableFolderSaysSoAndKeepsWhatWasTyped)
{
    // The parent folder is made first so that a file can be written where the presets folder would
    // be.
    tessara::presetsFolder().getParentDirectory().createDirectory();
    tessara::presetsFolder().replaceWithText ("not a folder");
    editor.commands->saveAsWith ("Snare", "Drums", { "tight" }, "Crack", false);
    EXPECT_EQ (editor.messages, juce::StringArray ({ "The preset could not be saved: the presets folder is not writable." }));
    answer (juce::KeyPress::escapeKey);
    ASSERT_NE (plate(), nullptr);
    EXPECT_EQ (plate()->currentValues().name, "Snare");
    EXPECT_EQ (plate()->currentValues().tags, juce::StringArray ({ "tight" }));
}

TEST_F (Commands, EditMetadataWritesTheFileOrSaysItCouldNot)
{
    ASSERT_EQ (platform.saveAsUserPreset ("Kick", {}, false), 0);
    editor.commands->showEditMeta ("Kick");
    ASSERT_NE (plate(), nullptr);
    // The plate for editing metadata locks the name, so only the metadata can change.
    EXPECT_TRUE (plate()->getNameBox().isReadOnly());
    plate()->getDescriptionBox().setText ("Round and deep");
    pointer::click (*plate(), plate()->saveBounds().getCentre());
    pumpMessagesFor (20);
    auto stored = tessara::readPresetFile (tessara::userPresetFile ("Kick"));
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->meta.description, "Round and deep");
    EXPECT_TRUE (editor.messages.isEmpty());

    // The file went away while the plate was open: saying nothing would lose the edit silently.
    editor.commands->showEditMeta ("Kick");
    ASSERT_NE (plate(), nullptr);
    tessara::userPresetFile ("Kick").deleteFile();
    plate()->getDescriptionBox().setText ("Lost?");
    pointer::click (*plate(), plate()->saveBounds().getCentre());
    pumpMessagesFor (20);
    EXPECT_EQ (editor.messages, juce::StringArray ({ "The preset file could not be written." }));
}

// A file with the preset extension but no preset inside is refused with a message, and the
// parameter keeps the value set before the load.
TEST_F (Commands, LoadingATextFileSaysItIsNoPresetAndChangesNothing)
{
    set ("lowGain", 2.0f);
    const auto text = folders.home.getChildFile ("notes.brisal");
    text.replaceWithText ("just some words");
    // The chooser opens asynchronously, so messages are pumped until it is on screen before it is
    // used.
    editor.commands->loadPresetFile();
    pumpMessagesFor (50);
    pointer::savePng (*pointer::topModal(), 1.0f, "commands-load-chooser-1x.png");
    choose (text);
    EXPECT_EQ (editor.messages, juce::StringArray ({ "This is not a BRISAL EQ preset file." }));
    EXPECT_NEAR (get ("lowGain"), 2.0f, 1.0e-4f);
}

// Loading applies the stored gain, overwriting the 0 set just before, and the current name becomes
// the file name without its extension.
TEST_F (Commands, LoadingAPresetFileAppliesIt)
{
    set ("lowGain", 5.0f);
    const auto file = folders.home.getChildFile ("shared.brisal");
    ASSERT_EQ (platform.exportPresetFile (file, false).code, tessara::Platform::ExportResult::exported);
    set ("lowGain", 0.0f);
    editor.commands->loadPresetFile();
    pumpMessagesFor (50);
    choose (file);
    EXPECT_TRUE (editor.messages.isEmpty());
    EXPECT_NEAR (get ("lowGain"), 5.0f, 1.0e-4f);
    EXPECT_EQ (platform.currentName(), "shared");
}

// The typed name "mine" gets ".brisal" added, which matches a file that already exists, so the
// same REPLACE question appears. Escape leaves "keep me" in place; Return writes a readable preset
// over it.
TEST_F (Commands, SavingAPresetFileAddsTheExtensionAndAsksBeforeReplacingThatFile)
{
    const auto target = folders.home.getChildFile ("mine.brisal");
    target.replaceWithText ("keep me");

    editor.commands->savePresetFile();
    pumpMessagesFor (50);
    choose (folders.home.getChildFile ("mine"));
    auto* window = dialog();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (buttonsOf (*window), juce::StringArray ({ "REPLACE", "CANCEL" }));
    answer (juce::KeyPress::escapeKey);
    EXPECT_EQ (target.loadFileAsString(), "keep me");

    editor.commands->savePresetFile();
    pumpMessagesFor (50);
    choose (folders.home.getChildFile ("mine"));
    answer (juce::KeyPress::returnKey);
    EXPECT_TRUE (tessara::readPresetFile (target).has_value());
    EXPECT_TRUE (editor.messages.isEmpty());
    EXPECT_GE (editor.refreshes, 1);
}

// The current name "Kick: Big" is proposed as "Kick Big.brisal" inside the presets folder, cleaned
// the same way a rename is.
TEST_F (Commands, TheSaveChooserProposesTheLegalPresetNameInThePresetsFolder)
{
    tessara::presetsFolder().createDirectory();
    ASSERT_EQ (platform.saveAsUserPreset ("Kick", {}, false), 0);
    platform.setIdentity ({ "Kick: Big", tessara::PresetBank::file, 0 }, false);
    editor.commands->savePresetFile();
    pumpMessagesFor (50);
    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (pointer::topModal());
    ASSERT_NE (box, nullptr);
    ASSERT_NE (editor.commands->getFileChooser(), nullptr);
    pointer::savePng (*box, 1.0f, "commands-save-chooser-1x.png");
    auto* browser = fileBrowserIn (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getSelectedFile (0), tessara::presetsFolder().getChildFile ("Kick Big.brisal"));
    pointer::dismissAllDialogs();
    // After the chooser is dismissed, the start location is still the presets folder.
    EXPECT_EQ (PresetCommands::chooserStartLocation(), tessara::presetsFolder());
}

// Where each chooser opens, read from the file browser it shows.
struct ChooserStart : Commands
{
    // Launches the chooser through the given member pointer and reads the root of its file
    // browser. If no chooser appears, it returns a default juce::File, which fails the path
    // comparisons.
    juce::File rootOfChooser (void (PresetCommands::*launch)())
    {
        (editor.commands.get()->*launch)();
        pumpMessagesFor (50);
        juce::File root;
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (pointer::topModal()))
            if (auto* browser = fileBrowserIn (*box))
                root = browser->getRoot();
        pointer::dismissAllDialogs();
        return root;
    }

    // Both chooser launches, so each test checks the load and the save chooser alike.
    static constexpr void (PresetCommands::*launches[])() = { &PresetCommands::loadPresetFile, &PresetCommands::savePresetFile };
};

// A new account: no presets folder yet, and a home without XDG folders (no documents folder).
TEST_F (ChooserStart, BothChoosersOpenInThePresetsFolderMadeForThem)
{
    // Preconditions for the case: neither the presets folder nor a documents folder exists yet.
    ASSERT_FALSE (tessara::presetsFolder().exists());
    ASSERT_FALSE (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).exists());

    for (auto launch : launches)
    {
        // Opening a chooser creates the presets folder as well as starting in it.
        EXPECT_EQ (rootOfChooser (launch).getFullPathName(), tessara::presetsFolder().getFullPathName());
        EXPECT_TRUE (tessara::presetsFolder().isDirectory());
    }
}

TEST_F (ChooserStart, BothChoosersOpenInTheHomeFolderWhenNoPresetsFolderCanBeMade)
{
    // A file where the configuration folder should be: nothing can be made below it.
    const auto blocked = folders.root.getChildFile ("config-is-a-file");
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));
    // The variable is changed first, and then the settings store is released. Only after both
    // steps does the check confirm that the presets folder cannot be created.
    TemporaryUserFolders::setVariable ("XDG_CONFIG_HOME", blocked);
    vemo::settings::releaseSettingsStore();
    ASSERT_FALSE (tessara::presetsFolder().createDirectory().wasOk());

    // With no presets folder possible, both choosers fall back to the temporary home folder.
    for (auto launch : launches)
        EXPECT_EQ (rootOfChooser (launch).getFullPathName(), folders.home.getFullPathName());
}

// A name starting with "~" must be saved under that exact name in the presets folder. It must not
// be read as the home folder, stripped to "Warm.brisal" in home, or written relative to the
// working directory.
TEST_F (Commands, TheSaveChooserKeepsANameBeginningWithATildeInThePresetsFolder)
{
    tessara::presetsFolder().createDirectory();
    platform.setIdentity ({ "~Warm", tessara::PresetBank::file, 0 }, false);
    editor.commands->savePresetFile();
    pumpMessagesFor (50);
    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (pointer::topModal());
    ASSERT_NE (box, nullptr);

    // The proposed name as it stands: press Save.
    juce::TextButton* save = nullptr;
    // Save is pressed with the proposed name left untouched, so the name tested is the one the
    // chooser proposed.
    std::function<void (juce::Component&)> findSave = [&] (juce::Component& c) {
        if (auto* t = dynamic_cast<juce::TextButton*> (&c); t != nullptr && t->getButtonText() == "Save")
            save = t;
        for (auto* child : c.getChildren())
            findSave (*child);
    };
    findSave (*box);
    ASSERT_NE (save, nullptr);
    save->triggerClick();
    pumpMessagesFor (60);

    EXPECT_TRUE (editor.messages.isEmpty()) << editor.messages.joinIntoString ("; ");
    const auto inPresets = vemo::files::childFile (tessara::presetsFolder(), "~Warm.brisal");
    EXPECT_TRUE (tessara::readPresetFile (inPresets).has_value());
    EXPECT_FALSE (folders.home.getChildFile ("Warm.brisal").exists());
    EXPECT_FALSE (vemo::files::childFile (juce::File::getCurrentWorkingDirectory(), "~Warm.brisal").exists());
    // A file saved into the presets folder becomes the current user preset, so the bank changes
    // from file to user.
    EXPECT_EQ (platform.currentIdentity().bank, tessara::PresetBank::user);
    EXPECT_EQ (platform.currentName(), "~Warm");
}

// In typed tags a double quote is dropped and commas split the text: "\"warm,bright,air" is stored
// as warm, bright and air.
TEST_F (Commands, TypedTagsHoldingADoubleQuoteAllReadBackFromTheFile)
{
    // Clicks the add-tag area and requires the tag field to have focus before typing, since typed
    // keys would otherwise go elsewhere. It then clicks save and pumps messages.
    auto typeTags = [this] (const juce::String& text) {
        auto* p = plate();
        ASSERT_NE (p, nullptr);
        pointer::click (*p, p->addTagBounds().getCentre());
        pumpMessagesFor (10);
        ASSERT_TRUE (p->getTagInput().hasKeyboardFocus (false));
        pointer::type (*p, text);
        pointer::click (*p, p->saveBounds().getCentre());
        pumpMessagesFor (20);
    };
    // The stored tags joined with "|", or "<unreadable>" when the file does not parse, so a broken
    // file shows up in the failure message.
    auto storedTags = [] {
        const auto stored = tessara::readPresetFile (tessara::userPresetFile ("Warm Bus"));
        return stored.has_value() ? stored->meta.tags.joinIntoString ("|") : juce::String ("<unreadable>");
    };

    editor.commands->showSaveAs();
    ASSERT_NE (plate(), nullptr);
    plate()->getNameBox().setText ("Warm Bus");
    typeTags ("\"warm,bright,air");
    EXPECT_EQ (storedTags(), "warm|bright|air");

    // Editing the metadata adds the new tags after the stored ones: "deep\",wide" appends deep and
    // wide to warm, bright and air.
    editor.commands->showEditMeta ("Warm Bus");
    typeTags ("deep\",wide");
    EXPECT_EQ (storedTags(), "warm|bright|air|deep|wide");
}
