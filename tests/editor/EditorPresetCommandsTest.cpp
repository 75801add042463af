// The preset commands reached through the editor: its SAVE key with Init current opens the save plate
// over the editor's view, scaled to the panel's design width; SAVE never replaces another preset.
#include "editor/BrisalEditor.h"
#include "platform/PresetLibrary.h"
#include "platform/SafeFiles.h"
#include "platform/Settings.h"
#include "tests/editor/PointerDriver.h"
#include "tests/platform/TemporaryUserFolders.h"
#include "ui/PresetMetaPlate.h"

#include <gtest/gtest.h>

TEST (EditorPresetCommands, SaveWithInitCurrentOpensTheSavePlateOverTheView)
{
    TemporaryUserFolders folders;
    // Written before the editor is constructed, so the flag is already stored when the editor is
    // built.
    vemo::settings::writeFlag (vemo::settings::keys::quickTourSeen, true);
    BrisalProcessor processor;
    {
        BrisalEditor editor (processor);
        editor.getTopBar().onSave();

        vemo::PresetMetaPlate* plate = nullptr;
        // Only direct children of the view are searched; if there were several plates, the last
        // one would be kept.
        for (auto* child : editor.getView().getChildren())
            if (auto* p = dynamic_cast<vemo::PresetMetaPlate*> (child))
                plate = p;
        ASSERT_NE (plate, nullptr);
        EXPECT_EQ (plate->getNameBox().getText(), "My preset");
        EXPECT_EQ (plate->currentValues().category, "User");
        EXPECT_EQ (plate->getWidth(), 900);
        // Closing and pumping lets the close finish while the editor still exists.
        plate->close();
        pumpMessagesFor (20);
    }
    pumpMessagesFor (20);
}

namespace
{
struct EditorSave : ::testing::Test
{
    // Members are built in declaration order and destroyed in reverse, so the temporary folders
    // exist before the processor is made and outlive it; platform is bound only after processor
    // exists.
    TemporaryUserFolders folders;
    BrisalProcessor processor;
    tessara::Platform& platform = processor.getPlatform();

    void SetUp() override
    {
        vemo::settings::writeFlag (vemo::settings::keys::quickTourSeen, true);
        vemo::settings::writeFlag (vemo::settings::keys::checkForUpdates, false);
        // Pins the display area the editor sees to a 2560 by 1400 rectangle; TearDown resets it
        // with nullopt so later tests do not inherit it.
        BrisalEditor::setDisplayAreaForTests (juce::Rectangle<int> (0, 0, 2560, 1400));
    }

    void TearDown() override
    {
        pointer::dismissAllDialogs();
        pumpMessagesFor (20);
        BrisalEditor::setDisplayAreaForTests (std::nullopt);
    }

    void setLowGain (float db)
    {
        auto* p = processor.apvts.getParameter ("lowGain");
        // The parameter takes a normalised value, so the decibel figure is mapped through the
        // parameter's own range first.
        p->setValueNotifyingHost (p->convertTo0to1 (db));
    }

    static double storedLowGain (const juce::File& file)
    {
        const auto stored = tessara::readPresetFile (file);
        // -1000 lies far from every value the tests expect, so a missing or unreadable file fails
        // EXPECT_NEAR instead of passing by chance.
        return stored.has_value() ? (double) stored->values["lowGain"] : -1000.0;
    }

    static vemo::PresetMetaPlate* plateOver (BrisalEditor& editor)
    {
        for (auto* child : editor.getView().getChildren())
            if (auto* p = dynamic_cast<vemo::PresetMetaPlate*> (child); p != nullptr && ! p->isClosing())
                return p;
        return nullptr;
    }
};
} // namespace

TEST_F (EditorSave, SaveNeverReplacesThePresetTheCleanedNameNames)
{
    BrisalEditor editor (processor);
    pointer::OnDesktop shown (editor);
    auto& saveKey = editor.getTopBar().saveKey;

    // Each a user preset file in the presets folder (copied in by hand, or written by the file
    // dialog) whose name the name cleaner turns into "Kick 2".
    for (const juce::String current : { "Kick #2", " Kick 2", "Kick 2.", "Kick, 2" })
    {
        SCOPED_TRACE ("current \"" + current + "\"");
        // Each pass starts from an empty presets folder, so only the two files written below are
        // present.
        tessara::presetsFolder().deleteRecursively();
        setLowGain (9.0f);
        ASSERT_EQ (platform.saveAsUserPreset ("Kick 2", {}, false), tessara::saveOk);
        const auto kick2 = tessara::userPresetFile ("Kick 2");

        // The exported file holds -3 dB and becomes the current user preset under its raw name, as
        // the two asserts check.
        setLowGain (-3.0f);
        const auto currentFile = vemo::files::childFile (tessara::presetsFolder(), current + ".brisal");
        ASSERT_EQ (platform.exportPresetFile (currentFile, false).code, tessara::Platform::ExportResult::exported);
        ASSERT_EQ (platform.currentIdentity().bank, tessara::PresetBank::user);
        ASSERT_EQ (platform.currentIdentity().name, current);
        // -6 dB matches neither file, so a write by SAVE to either file would show in the stored
        // values.
        setLowGain (-6.0f);

        pointer::click (saveKey, saveKey.getLocalBounds().getCentre().toFloat());
        pumpMessagesFor (20);

        EXPECT_NEAR (storedLowGain (kick2), 9.0, 1.0e-6) << "SAVE replaced another preset";
        EXPECT_NEAR (storedLowGain (currentFile), -3.0, 1.0e-6);

        // The road of a name that cannot be used: Save as, which asks before replacing "Kick 2".
        auto* plate = plateOver (editor);
        ASSERT_NE (plate, nullptr) << "SAVE opened no Save as plate";
        // The name box shows the raw current name, not the cleaned one.
        EXPECT_EQ (plate->getNameBox().getText(), current);
        pointer::click (*plate, plate->saveBounds().getCentre());
        pumpMessagesFor (30);

        // Saving under the current name asks first, because the cleaned name collides with "Kick
        // 2".
        auto* question = dynamic_cast<juce::AlertWindow*> (pointer::topModal());
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getName(), "Save preset");
        juce::StringArray keys;
        for (auto* child : question->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                keys.add (button->getButtonText());
        EXPECT_EQ (keys, juce::StringArray ({ "REPLACE", "CANCEL" }));
        // Escape cancels the question; the check below shows that cancelling leaves "Kick 2" as it
        // was.
        pointer::key (*question, juce::KeyPress::escapeKey);
        pumpMessagesFor (30);
        EXPECT_NEAR (storedLowGain (kick2), 9.0, 1.0e-6);
    }
}
