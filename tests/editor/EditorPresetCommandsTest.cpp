// The preset commands reached through the editor: its SAVE key with Init current opens the save plate
// over the editor's view, scaled to the panel's design width.
#include "editor/BrisalEditor.h"
#include "platform/Settings.h"
#include "tests/editor/PointerDriver.h"
#include "tests/platform/TemporaryUserFolders.h"
#include "ui/PresetMetaPlate.h"

#include <gtest/gtest.h>

TEST (EditorPresetCommands, SaveWithInitCurrentOpensTheSavePlateOverTheView)
{
    TemporaryUserFolders folders;
    vemo::settings::writeFlag (vemo::settings::keys::quickTourSeen, true);
    BrisalProcessor processor;
    {
        BrisalEditor editor (processor);
        editor.getTopBar().onSave();

        vemo::PresetMetaPlate* plate = nullptr;
        for (auto* child : editor.getView().getChildren())
            if (auto* p = dynamic_cast<vemo::PresetMetaPlate*> (child))
                plate = p;
        ASSERT_NE (plate, nullptr);
        EXPECT_EQ (plate->getNameBox().getText(), "My preset");
        EXPECT_EQ (plate->currentValues().category, "User");
        EXPECT_EQ (plate->getWidth(), 900);
        plate->close();
        pumpMessagesFor (20);
    }
    pumpMessagesFor (20);
}
