// The whole product as a user meets it in a host: first-run tour, every main-menu entry and sub-menu,
// the preset browser and save plate, stepping, A/B, undo by keys, MIDI learn, the update check, the
// about card, the system report on the clipboard, and the project saved and reopened. Only real X
// pointer and key events reach the editor; where things are is taken from the panel's layout file and
// the editor's fixed top bar. Each state is grabbed from the screen for a person to look at.
#include "tests/walk/WalkUser.h"

#include <cmath>

namespace walk
{
namespace
{
class Walk : public WalkUser
{
public:
    Walk (WalkHost& h, WalkSetup& s) : WalkUser (h, s, "walk") {}

    void run();

private:
    void expectLevelOnCc7()
    {
        const auto xml = state();
        ASSERT_NE (xml, nullptr);
        const auto* midi = xml->getChildByName ("MIDI");
        ASSERT_NE (midi, nullptr);
        ASSERT_EQ (midi->getNumChildElements(), 1);
        EXPECT_EQ (midi->getChildElement (0)->getIntAttribute ("cc"), 7);
        EXPECT_EQ (midi->getChildElement (0)->getStringAttribute ("param"), "output");
    }

    // Opens the main menu, follows a path into its sub-menus and grabs the menus then open; false when
    // the menu or a sub-menu did not open.
    bool shootMenu (const juce::String& name, std::initializer_list<int> path)
    {
        const auto menu = openMainMenu();
        if (menu == 0)
            return false;

        const auto main = input.screenBounds (menu);
        const auto opened = highlight (menu, path);
        shot (name, opened != 0 ? main.getUnion (input.screenBounds (opened)) : main);
        dismissMenus (menu);
        return opened != 0;
    }


    //==============================================================================
    void firstRunTour();
    void mainMenuAndSubMenus();
    void settingsFromTheMenu();
    void learnAController();
    void updateCheckAndAbout();
    void systemInfo();
    void foldersAndManual();
    void presetFiles();
    void editsUndoAndSlots();
    void presetStepping();
    void saveAsAndBrowser();
    void sizeAndRestore();

    int partNumber = 0;
};

//==============================================================================
void Walk::firstRunTour()
{
    // The first editor a new user opens shows the tour once it is on screen, and remembers that.
    ASSERT_TRUE (settingBecomes ("quickTourSeen", "1")) << "no first-run tour";
    input.pumpFor (300);

    for (int step = 1; step <= 6; ++step)
    {
        shot ("tour_step" + juce::String (step));
        // NEXT on the first five steps, DONE on the last; Return is the card's default key.
        input.key ("Return");
        input.pumpFor (200);
    }

    shot ("after_tour");
}

void Walk::mainMenuAndSubMenus()
{
    const auto menu = openMainMenu();
    ASSERT_NE (menu, 0ul);
    shot ("main_menu", input.screenBounds (menu));

    struct Sub
    {
        int row;
        const char* name;
    };

    dismissMenus (menu);

    for (const auto& sub : { Sub { uiSize, "ui_size" }, Sub { analyzer, "analyzer" }, Sub { oversampling, "oversampling" },
                             Sub { midiLearn, "midi_learn" } })
        ASSERT_TRUE (shootMenu (juce::String ("menu_") + sub.name, { sub.row, 0 })) << sub.name;

    // MIDI learn > Learn: the thirty parameters.
    ASSERT_TRUE (shootMenu ("menu_midi_learn_learn", { midiLearn, 0, 0 }));
}

void Walk::settingsFromTheMenu()
{
    pick ({ showHiddenPresets });
    EXPECT_TRUE (settingBecomes ("showHiddenPresets", "1")) << WalkSetup::setting ("showHiddenPresets");
    pick ({ showHiddenPresets });
    EXPECT_TRUE (settingBecomes ("showHiddenPresets", "0")) << WalkSetup::setting ("showHiddenPresets");

    pick ({ tooltips });
    EXPECT_TRUE (settingBecomes ("tooltips", "0")) << WalkSetup::setting ("tooltips");
    pick ({ tooltips });
    EXPECT_TRUE (settingBecomes ("tooltips", "1")) << WalkSetup::setting ("tooltips");

    // A tooltip over a key once the pointer rests there.
    input.moveTo (key ("saveAs"));
    input.pumpFor (1500);
    shot ("tooltip_save_as");

    // Off again for the rest of the walk, so that no balloon comes up between the windows it looks for.
    pick ({ tooltips });
    EXPECT_TRUE (settingBecomes ("tooltips", "0")) << WalkSetup::setting ("tooltips");

    pick ({ analyzer, 1 });
    EXPECT_TRUE (settingBecomes ("analyzer", "1")) << WalkSetup::setting ("analyzer");
    shot ("analyzer_pre");
    pick ({ analyzer, 2 });
    EXPECT_TRUE (settingBecomes ("analyzer", "2")) << WalkSetup::setting ("analyzer");

    pick ({ checkForUpdates });
    EXPECT_TRUE (settingBecomes ("checkForUpdates", "1")) << WalkSetup::setting ("checkForUpdates");
    pick ({ checkForUpdates });
    EXPECT_TRUE (settingBecomes ("checkForUpdates", "0")) << WalkSetup::setting ("checkForUpdates");

    pick ({ oversampling, 2 });
    EXPECT_TRUE (waitFor ([&] { return host.parameterText ("Oversampling") == "4x"; })) << host.parameterText ("Oversampling");
    pick ({ oversampling, 1 });
    EXPECT_TRUE (waitFor ([&] { return host.parameterText ("Oversampling") == "2x"; })) << host.parameterText ("Oversampling");

    // The tour again from the menu; Escape leaves it.
    pick ({ quickTour });
    shot ("tour_from_menu");
    input.key ("Escape");
    input.pumpFor (300);

    pick ({ keepPresetListOpen });
    EXPECT_TRUE (settingBecomes ("presetKeepOpen", "1")) << WalkSetup::setting ("presetKeepOpen");
}

void Walk::learnAController()
{
    const auto level = host.parameterNames().indexOf ("Level");
    ASSERT_GE (level, 0);
    const auto before = host.parameterText ("Level");

    pick ({ midiLearn, 0, level });
    shot ("learn_armed_level");

    // The controller moves the knob: the first controller after arming is learned and applied.
    host.sendController (1, 7, 127);
    EXPECT_TRUE (waitFor ([&] { return host.parameterText ("Level") == "+12.0 dB"; })) << host.parameterText ("Level");
    host.sendController (1, 7, 32);
    EXPECT_TRUE (waitFor ([&] { return host.parameterText ("Level") != "+12.0 dB"; }));
    EXPECT_NE (host.parameterText ("Level"), before);
    shot ("learn_cc7_moved_level");

    ASSERT_NO_FATAL_FAILURE (expectLevelOnCc7());

    // The MIDI learn sub-menu now lists the mapping.
    ASSERT_TRUE (shootMenu ("menu_midi_learn_mapped", { midiLearn, 0 }));
}

void Walk::updateCheckAndAbout()
{
    const auto requestsBefore = setup.feedRequests();
    const auto known = input.topLevelWindows();
    pick ({ checkNow });
    const auto box = input.waitForNewTopLevel (known);
    EXPECT_NE (box, 0ul) << "no message after a manual check";
    EXPECT_GT (setup.feedRequests(), requestsBefore) << "the check did not reach the feed";

    if (box != 0)
    {
        shot ("check_now_message", input.screenBounds (box));
        input.key ("Return");
        EXPECT_TRUE (input.waitUntilGone (box));
    }

    pick ({ about });
    input.pumpFor (400);
    shot ("about_card");
    input.key ("Escape");
    input.pumpFor (400);
    shot ("about_closed");
}

void Walk::systemInfo()
{
    pick ({ copySystemInfo });

    const auto report = clipboardText();

    const auto lines = juce::StringArray::fromLines (report);
    EXPECT_EQ (lines.size(), 9) << report;
    EXPECT_TRUE (report.startsWith ("BRISAL ")) << report;
    EXPECT_TRUE (report.contains (host.formatLabel())) << report;
    EXPECT_FALSE (report.endsWithChar ('\n'));
    std::cout << "[   WALK   ] system info on the clipboard:\n" << report << "\n";
}

void Walk::foldersAndManual()
{
    const auto before = setup.opened().size();
    pick ({ openPresetsFolder });
    EXPECT_TRUE (waitFor ([&] { return setup.opened().size() > before; })) << "presets folder not opened";
    pick ({ openLogFolder });
    EXPECT_TRUE (waitFor ([&] { return setup.opened().size() > before + 1; })) << "log folder not opened";
    pick ({ userManual });
    EXPECT_TRUE (waitFor ([&] { return setup.opened().size() > before + 2; })) << "manual not opened";

    const auto opened = setup.opened();
    ASSERT_GE (opened.size(), before + 3);
    EXPECT_TRUE (juce::File (opened[before]).isDirectory()) << opened[before];
    EXPECT_TRUE (opened[before].endsWith ("Presets")) << opened[before];
    EXPECT_TRUE (juce::File (opened[before + 1]).isDirectory()) << opened[before + 1];
    EXPECT_TRUE (opened[before + 2].startsWith ("https://") || opened[before + 2].endsWith (".pdf")) << opened[before + 2];
}

void Walk::presetFiles()
{
    // Save preset file...: the chooser opens over the host; Escape leaves it.
    for (auto row : { savePresetFile, loadPresetFile })
    {
        const auto known = input.topLevelWindows();
        pick ({ row });
        const auto chooser = input.waitForNewTopLevel (known);
        EXPECT_NE (chooser, 0ul) << "no file chooser";
        if (chooser == 0)
            continue;
        shot (row == savePresetFile ? "save_preset_file" : "load_preset_file", input.screenBounds (chooser));
        input.key ("Escape");
        EXPECT_TRUE (input.waitUntilGone (chooser));
    }
}

void Walk::editsUndoAndSlots()
{
    // A drag up on MID GAIN raises it; Ctrl+Z takes it back and Ctrl+Y does it again.
    const auto flat = host.parameterText ("Mid Gain");
    const auto knob = part ("mid_gain");
    input.drag (knob, knob.translated (0, -juce::roundToInt (60 * scale())));
    ASSERT_TRUE (waitFor ([&] { return host.parameterText ("Mid Gain") != flat; })) << "the drag moved nothing";
    const auto raised = host.parameterText ("Mid Gain");
    shot ("mid_gain_raised");

    input.key ("z", testx::XInput::ctrl);
    EXPECT_TRUE (waitFor ([&] { return host.parameterText ("Mid Gain") == flat; })) << host.parameterText ("Mid Gain");
    shot ("after_undo");
    input.key ("y", testx::XInput::ctrl);
    EXPECT_TRUE (waitFor ([&] { return host.parameterText ("Mid Gain") == raised; })) << host.parameterText ("Mid Gain");
    shot ("after_redo");

    // A / B: B starts as a copy; a change there stays in B; copy brings A over.
    input.click (key ("B"));
    input.pumpFor (200);
    const auto inA = host.parameterText ("Mid Gain");
    input.drag (knob, knob.translated (0, juce::roundToInt (120 * scale())));
    ASSERT_TRUE (waitFor ([&] { return host.parameterText ("Mid Gain") != inA; }));
    const auto inB = host.parameterText ("Mid Gain");
    shot ("slot_b_changed");

    input.click (key ("A"));
    EXPECT_TRUE (waitFor ([&] { return host.parameterText ("Mid Gain") == inA; })) << host.parameterText ("Mid Gain");
    shot ("slot_a");
    input.click (key ("B"));
    EXPECT_TRUE (waitFor ([&] { return host.parameterText ("Mid Gain") == inB; })) << host.parameterText ("Mid Gain");
    input.click (key ("A"));
    EXPECT_TRUE (waitFor ([&] { return host.parameterText ("Mid Gain") == inA; }));
    input.click (key ("copy"));
    shot ("copied_a_to_b");
    input.click (key ("B"));
    EXPECT_TRUE (waitFor ([&] { return host.parameterText ("Mid Gain") == inA; })) << "copy did not bring A to B";
    input.click (key ("A"));
}

void Walk::presetStepping()
{
    pick ({ initPreset });
    EXPECT_TRUE (waitFor ([&] { return presetName() == "Init"; })) << presetName();

    input.click (key ("next"));
    EXPECT_TRUE (waitFor ([&] { return presetName() != "Init"; })) << "next did not step";
    const auto second = presetName();
    shot ("stepped_next");
    input.click (key ("next"));
    EXPECT_TRUE (waitFor ([&] { return presetName() != second; }));
    input.click (key ("prev"));
    EXPECT_TRUE (waitFor ([&] { return presetName() == second; })) << presetName();
}

void Walk::saveAsAndBrowser()
{
    // Save as, with a name and a description typed into the plate.
    input.click (key ("saveAs"));
    input.pumpFor (500);
    input.key ("a", testx::XInput::ctrl);
    input.type ("Walk Preset");
    // The description box (35, 198, 410 x 28 in the plate).
    input.click (inPlate (35.0f + 205.0f, 198.0f + 14.0f));
    input.key ("a", testx::XInput::ctrl);
    input.type ("Made on the walk");
    input.pumpFor (300);
    shot ("save_as_plate");
    input.key ("Return");
    EXPECT_TRUE (waitFor ([&] { return presetName() == "Walk Preset"; })) << presetName();
    const auto presets = juce::File (WalkSetup::settingsFile().getParentDirectory().getChildFile ("Presets"));
    const auto saved = presets.getChildFile ("Walk Preset.brisal");
    EXPECT_TRUE (saved.existsAsFile()) << saved.getFullPathName();
    if (const auto file = juce::XmlDocument::parse (saved))
    {
        EXPECT_EQ (file->getStringAttribute ("presetName"), "Walk Preset");
        EXPECT_EQ (file->getStringAttribute ("presetDescription"), "Made on the walk");
        EXPECT_TRUE (file->getStringAttribute ("presetCategory").isNotEmpty());
    }
    else
    {
        ADD_FAILURE() << "the saved preset does not read back";
    }
    shot ("saved_as");

    // The browser: keep-open is on, so the arrow keys load as they step and the list stays.
    input.click (at (namePillCentreX, namePillCentreY));
    input.pumpFor (500);
    shot ("browser_open");
    // Our new preset is the last in the list: step up from it.
    const auto before = presetName();
    input.key ("Up");
    EXPECT_TRUE (waitFor ([&] { return presetName() != before; })) << "stepping in the list loaded nothing";
    const auto stepped = presetName();
    input.key ("Up");
    EXPECT_TRUE (waitFor ([&] { return presetName() != stepped; }));
    shot ("browser_keep_open_stepped");

    // A favourite by its star.
    input.click (browserStar (0));
    EXPECT_TRUE (waitFor ([] { return WalkSetup::setting ("favourites").isNotEmpty(); })) << "no favourite stored";
    shot ("browser_favourite");

    // Only the user presets: rename ours, then delete it.
    input.click (browserFactoryFilter());
    input.pumpFor (300);
    shot ("browser_user_only");

    auto dialog = rowMenuDialog (rowCentre (3, 1), "browser_row_menu"); // Rename...
    ASSERT_NE (dialog, 0ul) << "no rename dialog";
    // Into the name field, a little above the dialog's middle.
    const auto box = input.screenBounds (dialog);
    input.click ({ box.getCentreX(), box.getY() + box.getHeight() * 54 / 100 });
    input.key ("a", testx::XInput::ctrl);
    input.type ("Walk Renamed");
    shot ("browser_rename", input.screenBounds (dialog));
    input.key ("Return");
    EXPECT_TRUE (input.waitUntilGone (dialog));
    const auto renamed = presets.getChildFile ("Walk Renamed.brisal");
    EXPECT_TRUE (waitFor ([&] { return renamed.existsAsFile() && ! saved.existsAsFile(); })) << "not renamed";
    shot ("browser_renamed");

    dialog = rowMenuDialog (rowCentre (4, 1), {}); // Delete...
    ASSERT_NE (dialog, 0ul) << "no delete dialog";
    shot ("browser_delete", input.screenBounds (dialog));
    // "Delete" is the first of the two buttons at the bottom of the dialog.
    const auto buttons = input.screenBounds (dialog);
    // A user clicks again when the first click did not take.
    for (int attempt = 0; attempt < 3 && ! input.waitUntilGone (dialog, attempt == 0 ? 0 : 10000); ++attempt)
        input.click ({ buttons.getCentreX() - 30, buttons.getBottom() - 15 });
    EXPECT_TRUE (input.waitUntilGone (dialog)) << "the delete dialog stayed";
    EXPECT_TRUE (waitFor ([&] { return ! renamed.existsAsFile(); })) << "not deleted";
    shot ("browser_deleted");

    input.click (browserFactoryFilter());
    input.key ("Escape");
    input.pumpFor (400);
}

void Walk::sizeAndRestore()
{
    // The largest size, to look at the main states at twice the pixels.
    pick ({ uiSize, 4 });
    const auto doubleWidth = layoutWidth() * 2;
    EXPECT_TRUE (waitFor ([&] { return host.editorArea().getWidth() == doubleWidth; })) << host.editorArea().toString();
    shot ("ui_size_200");
    const auto menu = openMainMenu();
    if (menu != 0)
    {
        shot ("ui_size_200_main_menu", input.screenBounds (menu));
        dismissMenus (menu);
    }
    pick ({ about });
    shot ("ui_size_200_about_card");
    input.key ("Escape");
    input.pumpFor (400);
    input.click (at (namePillCentreX, namePillCentreY));
    input.pumpFor (500);
    shot ("ui_size_200_browser");
    input.key ("Escape");
    input.pumpFor (400);

    pick ({ uiSize, 2 });
    const auto expectedWidth = juce::roundToInt ((float) layoutWidth() * 1.25f);
    EXPECT_TRUE (waitFor ([&] { return host.editorArea().getWidth() == expectedWidth; })) << host.editorArea().toString();
    shot ("ui_size_125");

    // Something to recall: a known preset name and a changed value.
    const auto name = presetName();
    const auto knob = part ("high_gain");
    input.drag (knob, knob.translated (0, -juce::roundToInt (40 * scale())));
    input.pumpFor (300);
    const auto values = [&]
    {
        juce::StringArray texts;
        // The plug-in's own parameters, not those a VST3 host adds for programs and MIDI controllers.
        for (const auto& n : host.parameterNames())
            if (n != "Program" && ! n.startsWith ("MIDI CC"))
                texts.add (n + "=" + host.parameterText (n));
        return texts.joinIntoString (", ");
    };
    const auto valuesBefore = values();
    const auto saved = host.saveState();
    shot ("before_save");

    ASSERT_TRUE (host.restoreIntoNewInstance (saved));
    ASSERT_TRUE (host.openEditor());
    EXPECT_TRUE (waitFor ([&] { return host.editorArea().getWidth() == expectedWidth; })) << host.editorArea().toString();
    input.pumpFor (500);
    shot ("restored");

    EXPECT_EQ (values(), valuesBefore);
    EXPECT_EQ (presetName(), name);
    ASSERT_NO_FATAL_FAILURE (expectLevelOnCc7());

    // The restored mapping still drives its control.
    host.sendController (1, 7, 0);
    EXPECT_TRUE (waitFor ([&] { return host.parameterText ("Level") == "-12.0 dB"; })) << host.parameterText ("Level");

    // MIDI learn: Learn, Forget CC 7, Clear all. Forget it, and the controller moves nothing any more.
    pick ({ midiLearn, 1 });
    EXPECT_TRUE (waitFor ([&]
    {
        const auto xml = state();
        const auto* map = xml != nullptr ? xml->getChildByName ("MIDI") : nullptr;
        return map == nullptr || map->getNumChildElements() == 0;
    })) << "the mapping was not forgotten";
    host.sendController (1, 7, 127);
    input.pumpFor (500);
    EXPECT_EQ (host.parameterText ("Level"), "-12.0 dB");

    ASSERT_TRUE (shootMenu ("menu_midi_learn_forgotten", { midiLearn, 0 }));
}

void Walk::run()
{
    ASSERT_TRUE (input.isOpen()) << "no X display with XTest";
    ASSERT_TRUE (layout.isObject()) << BRISAL_LAYOUT_JSON;

    host.startAudio();
    ASSERT_TRUE (host.openEditor());
    EXPECT_TRUE (waitFor ([&] { return host.editorArea().getWidth() == layoutWidth(); })) << host.editorArea().toString();
    EXPECT_EQ (host.editorArea().getHeight(), layoutHeight() + topBarHeight);

    // Each part leaves the editor as it found it (no menu, dialog or overlay open); a part that cannot
    // go on stops the walk, since what follows would only fail for the same reason.
    for (auto part : { &Walk::firstRunTour, &Walk::mainMenuAndSubMenus, &Walk::settingsFromTheMenu, &Walk::learnAController,
                       &Walk::updateCheckAndAbout, &Walk::systemInfo, &Walk::foldersAndManual, &Walk::presetFiles,
                       &Walk::editsUndoAndSlots, &Walk::presetStepping, &Walk::saveAsAndBrowser, &Walk::sizeAndRestore })
    {
        std::cout << "[   WALK   ] part " << ++partNumber << std::endl;
        (this->*part)();
        if (::testing::Test::HasFatalFailure())
            break;
    }

    EXPECT_GT (host.blocksProcessed(), 100);
    EXPECT_TRUE (std::isfinite (host.outputPeak()));
    EXPECT_GT (host.outputPeak(), 0.01f);
    host.closeEditor();
    host.stopAudio();
}
} // namespace

void walkThrough (WalkHost& host, WalkSetup& setup)
{
    Walk walk (host, setup);
    walk.run();
}
} // namespace walk
