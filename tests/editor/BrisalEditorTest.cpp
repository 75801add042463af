// The editor window on a real processor: scale, fit and resize limits, the preset display, the keyboard
// shortcuts, the control menu read item by item and run, menus keeping their editor's look while another
// editor closes, Delta switched off on close, and what its pictures at 1x and 2x show.
#include "editor/BrisalEditor.h"
#include "editor/HelpTexts.h"
#include "online/Job.h"
#include "online/UpdateChecker.h"
#include "tests/online/TestSigning.h"
#include "tests/platform/TemporaryUserFolders.h"
#include "tests/support/HostGestureLog.h"
#include "tests/support/PeerInput.h"
#include "tests/support/PixelProbe.h"

#include <gtest/gtest.h>

namespace
{
// The copy key's labels for each direction and the ellipsis that ends the typed-value item, built
// from UTF-8 bytes.
const juce::String arrowAB (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B"));
const juce::String arrowBA (juce::CharPointer_UTF8 ("B \xe2\x86\x92 A"));
const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

// Members are built in order: the temporary folders exist before the processor, so its settings go
// there. platform is a reference into this test's processor.
struct EditorTest : ::testing::Test
{
    TemporaryUserFolders folders;
    BrisalProcessor processor;
    tessara::Platform& platform = processor.getPlatform();

    void SetUp() override
    {
        // No update check over the network, no first-run tour over the window.
        vemo::settings::writeFlag (vemo::settings::keys::checkForUpdates, false);
        vemo::settings::writeFlag (vemo::settings::keys::quickTourSeen, true);
        // A fixed 2560 by 1400 display makes fitting independent of the machine's screen; TearDown
        // clears it again.
        BrisalEditor::setDisplayAreaForTests (juce::Rectangle<int> (0, 0, 2560, 1400));
    }
    void TearDown() override { BrisalEditor::setDisplayAreaForTests (std::nullopt); }

    // createEditor hands back an AudioProcessorEditor pointer; the cast relies on it being this
    // product's editor, and the caller owns the result.
    std::unique_ptr<BrisalEditor> open()
    {
        return std::unique_ptr<BrisalEditor> (static_cast<BrisalEditor*> (processor.createEditor()));
    }

    juce::RangedAudioParameter* param (const juce::String& id) { return processor.apvts.getParameter (id); }

    // Turns the parameter's normalised value back into its real range, such as dB or a choice
    // index.
    float realOf (const juce::String& id) { return param (id)->convertFrom0to1 (param (id)->getValue()); }

    // The change is wrapped in a gesture so host listeners see begin, set and end, as they would
    // from a control.
    void setReal (const juce::String& id, float value)
    {
        auto* p = param (id);
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        p->endChangeGesture();
    }
};

// A copy of the menu item fields the tests check. The action is copied too, so it can still be
// called after the editor is gone.
struct MenuRow
{
    juce::String text, right;
    bool isHeader = false, isSeparator = false, isEnabled = true, isTicked = false;
    std::function<void()> action;
};

std::vector<MenuRow> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuRow> rows;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        rows.push_back ({ item.text, item.shortcutKeyDescription, item.isSectionHeader, item.isSeparator,
                          item.isEnabled, item.isTicked, item.action });
    }

    return rows;
}

// Returns the first row whose text matches exactly, or nullptr when none does.
const MenuRow* rowNamed (const std::vector<MenuRow>& rows, const juce::String& text)
{
    for (const auto& row : rows)
        if (row.text == text)
            return &row;

    return nullptr;
}
} // namespace

//==============================================================================
TEST_F (EditorTest, OpensAtTheStoredScaleFittedToTheDisplay)
{
    struct Case
    {
        float stored;
        juce::Rectangle<int> area;
        float expectedScale;
        juce::Point<int> expectedSize;
    };

    // Worked cases: a stored 0 or -1 opens at 1.0, 1092 by 565. A stored 5 is capped at 2.0, and
    // on 1920 by 1040 it is fitted down to 1.5 (1638 by 848, with 847.5 rounded up). A stored 1.25
    // on 1280 by 680 falls to 1.0, because 1365 pixels would be too wide.
    const Case cases[] = {
        { 0.0f, { 0, 0, 2560, 1400 }, 1.0f, { 1092, 565 } },
        { 0.8f, { 0, 0, 2560, 1400 }, 0.8f, { 874, 452 } },
        { 5.0f, { 0, 0, 2560, 1400 }, 2.0f, { 2184, 1130 } },
        { 5.0f, { 0, 0, 1920, 1040 }, 1.5f, { 1638, 848 } },
        { -1.0f, { 0, 0, 2560, 1400 }, 1.0f, { 1092, 565 } },
        { 2.0f, { 0, 0, 1920, 1040 }, 1.5f, { 1638, 848 } },
        { 1.5f, { 0, 0, 1920, 1040 }, 1.5f, { 1638, 848 } },
        { 1.25f, { 0, 0, 1280, 680 }, 1.0f, { 1092, 565 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stored) + " in " + c.area.toString());
        BrisalEditor::setDisplayAreaForTests (c.area);
        platform.setUiSize (c.stored);
        const auto storedBefore = platform.getUiSize();

        auto editor = open();
        EXPECT_FLOAT_EQ (editor->getScale(), c.expectedScale);
        EXPECT_EQ (editor->getWidth(), c.expectedSize.x);
        EXPECT_EQ (editor->getHeight(), c.expectedSize.y);
        EXPECT_FLOAT_EQ (platform.getUiSize(), storedBefore) << "opening and fitting never store a scale";
        // The view fills the window exactly: its scale is the window's width over the layout's.
        EXPECT_EQ (editor->getView().getTransform(), juce::AffineTransform::scale ((float) c.expectedSize.x / 1092.0f));
    }
}

TEST_F (EditorTest, SetScaleClampsAndFitsOnlyAboveOne)
{
    auto editor = open();
    BrisalEditor::setDisplayAreaForTests (juce::Rectangle<int> (0, 0, 1280, 680));

    // The steps expect -1 to give 1.0 and 0.5 to be raised to the 0.75 minimum. 2.0 stays when no
    // fit is asked for and falls to 1.0 on the 1280 by 680 display when it is. None of these store
    // a scale, but setUserScale does.
    editor->setScale (-1.0f, true);
    EXPECT_FLOAT_EQ (editor->getScale(), 1.0f);
    editor->setScale (0.5f, true);
    EXPECT_FLOAT_EQ (editor->getScale(), 0.75f);
    editor->setScale (2.0f, false);
    EXPECT_FLOAT_EQ (editor->getScale(), 2.0f) << "no fit asked for";
    editor->setScale (2.0f, true);
    EXPECT_FLOAT_EQ (editor->getScale(), 1.0f);
    EXPECT_FLOAT_EQ (platform.getUiSize(), 0.0f);

    editor->setUserScale (1.25f);
    EXPECT_FLOAT_EQ (platform.getUiSize(), 1.25f);
}

TEST_F (EditorTest, ResizeLimitsKeepTheProportion)
{
    auto editor = open();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The limits are the layout scaled by 0.75 and by 2: 1092 times 0.75 is 819, and 565 times
    // 0.75 is 423.75, rounded to 424.
    EXPECT_EQ (constrainer->getMinimumWidth(), 819);
    EXPECT_EQ (constrainer->getMinimumHeight(), 424);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2184);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1130);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1092.0 / 565.0);
    EXPECT_TRUE (editor->isResizable());

    // The corner cannot go past the limits.
    juce::Rectangle<int> tooBig (0, 0, 4000, 3000);
    constrainer->checkBounds (tooBig, editor->getBounds(), {}, false, false, true, true);
    EXPECT_LE (tooBig.getWidth(), 2184);
    EXPECT_LE (tooBig.getHeight(), 1130);
}

TEST_F (EditorTest, ResizingFromOutsideStoresTheScale)
{
    auto editor = open();
    // The scale follows the width, so 1638 gives 1.5 whatever the height, and a size set from
    // outside is stored as the user's scale.
    editor->setSize (1638, 847);
    EXPECT_FLOAT_EQ (editor->getScale(), 1.5f);
    EXPECT_FLOAT_EQ (platform.getUiSize(), 1.5f);
    EXPECT_EQ (editor->getView().getTransform(), juce::AffineTransform::scale (1.5f));

    platform.setUiSize (1.25f);
    editor->setSize (1638, 848); // the same scale within 0.0001: nothing stored
    EXPECT_FLOAT_EQ (platform.getUiSize(), 1.25f);
}

TEST_F (EditorTest, ViewHoldsTheBarOverThePanel)
{
    auto editor = open();
    // The layout is 1092 by 565 units: a 40-unit bar on top and a 525-unit panel, with the menu
    // key 41 units in from the right edge.
    EXPECT_EQ (editor->getView().getBounds(), juce::Rectangle<int> (0, 0, 1092, 565));
    EXPECT_EQ (editor->getTopBar().getBounds(), juce::Rectangle<int> (0, 0, 1092, 40));
    EXPECT_EQ (editor->getPanel().getBounds(), juce::Rectangle<int> (0, 40, 1092, 525));
    EXPECT_EQ (editor->getTopBar().menuKey.getX(), 1051);
    EXPECT_NE (editor->getTooltipWindow(), nullptr) << "tooltips are on by default";
}

//==============================================================================
TEST_F (EditorTest, PresetDisplayShowsSourceSlotAndUndoState)
{
    auto editor = open();
    auto& bar = editor->getTopBar();
    EXPECT_EQ (bar.getPresetName(), "Init");
    EXPECT_EQ (bar.getSourceLabel(), "FACTORY");
    EXPECT_FALSE (bar.undoKey.isEnabled());
    EXPECT_FALSE (bar.redoKey.isEnabled());

    struct Case
    {
        int bank;
        const char* tag;
    };

    for (const auto& c : { Case { tessara::PresetBank::user, "USER" }, Case { tessara::PresetBank::file, "FILE" },
                           Case { tessara::PresetBank::factory, "FACTORY" } })
    {
        // The source tag follows the bank of the identity set; the name shows unchanged for every
        // bank.
        platform.setIdentity ({ "Named", c.bank, 0 }, false);
        editor->updatePresetDisplay();
        EXPECT_EQ (bar.getSourceLabel(), c.tag);
        EXPECT_EQ (bar.getPresetName(), "Named");
    }

    setReal ("midGain", 4.0f);
    editor->updatePresetDisplay();
    EXPECT_TRUE (bar.undoKey.isEnabled());
    EXPECT_FALSE (bar.redoKey.isEnabled());

    platform.undo();
    editor->updatePresetDisplay();
    EXPECT_FALSE (bar.undoKey.isEnabled());
    EXPECT_TRUE (bar.redoKey.isEnabled());

    // Messages are pumped before the refresh so the slot switch has taken effect. The copy key
    // then names the direction from the selected slot to the other one.
    platform.selectSlot (1);
    pumpMessagesFor (50);
    editor->updatePresetDisplay();
    EXPECT_EQ (bar.copyKey.getButtonText(), arrowBA);
    EXPECT_TRUE (bar.slotBKey.getToggleState());

    platform.selectSlot (0);
    pumpMessagesFor (50);
    editor->updatePresetDisplay();
    EXPECT_EQ (bar.copyKey.getButtonText(), arrowAB);
}

TEST_F (EditorTest, BadgeFollowsTheUpdateChecker)
{
    auto& checker = vemo::online::UpdateChecker::instance();
    // The checker is shared by the whole process, so its key and fetch are saved here and put back
    // at the end.
    const auto savedKey = checker.feedKey;
    const auto savedFetch = checker.fetch;
    juce::String served;
    checker.feedKey = testKeys().publicKey;
    checker.fetch = [&served] (const juce::URL&, const juce::String&, int) { return served; };

    auto editor = open();
    auto& bar = editor->getTopBar();
    EXPECT_EQ (bar.getBadgeText(), "");

    served = signedText ("{\"product\": \"BRISAL\", \"latest\": \"1.0.3\"}");
    // checkFeed returns true when the feed lists a newer version than the running one; the badge
    // shows it only after the next display refresh.
    ASSERT_TRUE (checker.checkFeed (true));
    editor->updatePresetDisplay();
    EXPECT_EQ (bar.getBadgeText(), "UPDATE 1.0.3");
    EXPECT_FALSE (bar.badgeBounds().isEmpty());

    {
        peerinput::ShownOnDesktop shown (*editor);
        editor->statusBadgeClicked();
        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (alert, nullptr) << "the badge opens the update alert";
        // The alert uses the editor's own menu look, not the default one.
        EXPECT_EQ (&alert->getLookAndFeel(), &editor->getMenuLook());
        alert->exitModalState (0);
        pumpMessagesFor (50);
    }

    served = signedText ("{\"product\": \"BRISAL\", \"latest\": \"1.0.2\"}");
    EXPECT_FALSE (checker.checkFeed (true));
    editor->updatePresetDisplay();
    EXPECT_EQ (bar.getBadgeText(), "") << "no update any more: the next refresh removes the badge";

    checker.feedKey = savedKey;
    checker.fetch = savedFetch;
}

TEST_F (EditorTest, ResultTextGoesToAWaitingCardOrAMessageBox)
{
    auto editor = open();
    peerinput::ShownOnDesktop shown (*editor);

    // With no card waiting for a result, the text goes to a modal alert titled with the product
    // name.
    editor->deliverMessage ("You have the latest version.");
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "BRISAL EQ");
    box->exitModalState (0);
    pumpMessagesFor (50);
}

TEST_F (EditorTest, ShortcutsActOnlyWithTheirModifiers)
{
    auto editor = open();
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    struct Case
    {
        int key;
        int mods;
        bool handled;
    };

    // Only the listed modifier sets count. Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo;
    // Ctrl+Shift+C copies the slot. Plain Z, Ctrl+C, Ctrl+Shift+Y, Ctrl+Q and Ctrl+Left are passed
    // on unhandled.
    const Case cases[] = {
        { 'z', ctrl, true },          { 'Z', ctrl | shift, true }, { 'y', ctrl, true },
        { 'C', ctrl | shift, true },  { 'c', ctrl, false },        { 'Y', ctrl | shift, false },
        { 'z', 0, false },            { 'q', ctrl, false },        { juce::KeyPress::leftKey, ctrl, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (editor->keyPressed (juce::KeyPress (c.key, juce::ModifierKeys (c.mods), 0)), c.handled)
            << (char) c.key << " mods " << c.mods;

    EXPECT_EQ (editor->getTopBar().copyKey.getButtonText(), "COPIED") << "Ctrl+Shift+C copied the slot";
}

TEST_F (EditorTest, UndoAndRedoKeysReachThePlatform)
{
    auto editor = open();
    const auto start = realOf ("midGain");
    setReal ("midGain", 6.0f);

    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FLOAT_EQ (realOf ("midGain"), start);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('y', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FLOAT_EQ (realOf ("midGain"), 6.0f);
}

TEST_F (EditorTest, ShiftZAndYRedoWhatZUndidThroughTheWindow)
{
    auto editor = open();
    peerinput::ShownOnDesktop shown (*editor);
    auto& panel = editor->getPanel();
    uitest::focus (panel);

    const auto start = realOf ("midGain");
    setReal ("midGain", 6.0f);
    ASSERT_FLOAT_EQ (realOf ("midGain"), 6.0f);

    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        const char* keys;
        int key;
        int mods;
        float midGainAfter;
    };
    // One sequence: each key acts on the history the previous ones left.
    const Case sequence[] = {
        { "Ctrl+Z", 'z', ctrl, start },
        { "Ctrl+Shift+Z", 'Z', ctrl | shift, 6.0f },
        { "Ctrl+Z", 'Z', ctrl, start },
        { "Ctrl+Shift+Y (nothing)", 'Y', ctrl | shift, start },
        { "Ctrl+Shift+Z, lower-case code", 'z', ctrl | shift, 6.0f },
        { "Ctrl+Z", 'z', ctrl, start },
        { "Ctrl+Y", 'y', ctrl, 6.0f },
    };
    for (const auto& c : sequence)
    {
        // The keys go through the panel that has focus, so they travel the path a real key press
        // takes up to the editor; the messages pumped afterwards let each one land.
        uitest::pressKey (panel, c.key, juce::ModifierKeys (c.mods));
        pumpMessagesFor (5);
        EXPECT_FLOAT_EQ (realOf ("midGain"), c.midGainAfter) << c.keys;
    }
}

//==============================================================================
TEST_F (EditorTest, ControlMenuOfAChoiceOffersItsChoicesLearnAndHelp)
{
    auto editor = open();
    setReal ("os", 1.0f); // 2x
    // A choice menu has eight rows: header, each choice ticked by the current index, separator,
    // MIDI learn, separator, and the help text as a disabled row with no action.
    const auto rows = rowsOf (editor->buildControlMenu ("os"));

    ASSERT_EQ (rows.size(), 8u);
    EXPECT_TRUE (rows[0].isHeader);
    EXPECT_EQ (rows[0].text, "Oversampling");
    EXPECT_EQ (rows[1].text, "1x");
    EXPECT_FALSE (rows[1].isTicked);
    EXPECT_EQ (rows[2].text, "2x");
    EXPECT_TRUE (rows[2].isTicked);
    EXPECT_EQ (rows[3].text, "4x");
    EXPECT_TRUE (rows[4].isSeparator);
    EXPECT_EQ (rows[5].text, "MIDI learn");
    EXPECT_TRUE (rows[6].isSeparator);
    EXPECT_EQ (rows[7].text, tessara::ui::parameterHelpText ("os"));
    EXPECT_FALSE (rows[7].isEnabled);
    EXPECT_EQ (rows[7].action, nullptr);

    testsupport::HostGestureLog log (brisal::paramIndex ("os"));
    processor.addListener (&log);
    // Choosing 4x sets index 2. The host sees a single gesture whose value is 1.0 normalised, the
    // top of the three choices.
    rows[3].action();
    processor.removeListener (&log);
    EXPECT_FLOAT_EQ (realOf ("os"), 2.0f);
    EXPECT_EQ (log.events.joinIntoString (" "), "begin set(1.0) end") << "one gesture for the host";
}

TEST_F (EditorTest, ControlMenuOfABoolAndAFloat)
{
    auto editor = open();
    setReal ("eqIn", 1.0f);
    auto rows = rowsOf (editor->buildControlMenu ("eqIn"));
    ASSERT_GE (rows.size(), 3u);
    EXPECT_EQ (rows[1].text, "Off");
    EXPECT_FALSE (rows[1].isTicked);
    EXPECT_EQ (rows[2].text, "On");
    EXPECT_TRUE (rows[2].isTicked);
    rows[1].action();
    EXPECT_LT (param ("eqIn")->getValue(), 0.5f);

    setReal ("mix", 40.0f);
    rows = rowsOf (editor->buildControlMenu ("mix"));
    ASSERT_GE (rows.size(), 3u);
    // A float gets a reset to its default, with double-click named as its shortcut, and a
    // typed-value entry named with Ctrl-click, which opens the panel's value editor.
    EXPECT_EQ (rows[1].text, "Default (100 %)");
    EXPECT_EQ (rows[1].right, "Dbl-click");
    EXPECT_EQ (rows[2].text, "Type a value" + ellipsis);
    EXPECT_EQ (rows[2].right, "Ctrl-click");
    rows[1].action();
    EXPECT_FLOAT_EQ (realOf ("mix"), 100.0f);
    rows[2].action();
    EXPECT_NE (editor->getPanel().getValueEditor(), nullptr) << "the typed-value editor opened";
}

TEST_F (EditorTest, ControlMenuShowsAndClearsALearnedController)
{
    auto editor = open();
    auto& map = platform.midiMap;
    processor.prepareToPlay (48000.0, 64);

    // A learn finishes from a controller that reaches the processor: CC 21 on channel 1 goes
    // through processBlock. The platform's timer callback is run by hand before the mapping is
    // checked.
    map.startLearn ("iron");
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 64), 0);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    processor.processBlock (buffer, midi);
    platform.timerCallback();
    ASSERT_EQ (map.ccOfParam ("iron"), 21);

    auto rows = rowsOf (editor->buildControlMenu ("iron"));
    const auto* learn = rowNamed (rows, "MIDI learn (now CC 21)");
    const auto* clear = rowNamed (rows, "Clear MIDI (CC 21)");
    ASSERT_NE (learn, nullptr);
    ASSERT_NE (clear, nullptr);

    // While a learn is pending for this control, its menu offers Cancel in place of Learn.
    learn->action();
    EXPECT_EQ (map.learnTarget(), "iron");
    rows = rowsOf (editor->buildControlMenu ("iron"));
    const auto* cancel = rowNamed (rows, "Cancel MIDI learn");
    ASSERT_NE (cancel, nullptr);
    cancel->action();
    EXPECT_EQ (map.learnTarget(), "");

    rows = rowsOf (editor->buildControlMenu ("iron"));
    rowNamed (rows, "Clear MIDI (CC 21)")->action();
    EXPECT_EQ (map.ccOfParam ("iron"), -1);
}

TEST_F (EditorTest, ControlMenuValuesReachBothSidesWhileEditingBoth)
{
    auto editor = open();
    // With the stereo mode at L/R and the edit switch on both sides, a menu value is written to
    // the parameter and to its 2 twin. The 45 Hz choice is index 3 of the high-pass, and the
    // default reset zeroes both gains.
    setReal ("stMode", 1.0f);     // L/R
    setReal ("stereoEdit", 1.0f); // "="
    setReal ("lowGain", 6.0f);
    setReal ("lowGain2", -4.0f);

    const auto hpf = rowsOf (editor->buildControlMenu ("hpf"));
    const auto* fortyFive = rowNamed (hpf, "45 Hz");
    ASSERT_NE (fortyFive, nullptr);
    fortyFive->action();
    EXPECT_FLOAT_EQ (realOf ("hpf"), 3.0f);
    EXPECT_FLOAT_EQ (realOf ("hpf2"), 3.0f);

    const auto gain = rowsOf (editor->buildControlMenu ("lowGain"));
    ASSERT_GE (gain.size(), 2u);
    ASSERT_TRUE (gain[1].text.startsWith ("Default ("));
    gain[1].action();
    EXPECT_FLOAT_EQ (realOf ("lowGain"), 0.0f);
    EXPECT_FLOAT_EQ (realOf ("lowGain2"), 0.0f);
}

TEST_F (EditorTest, ControlMenuHelpAndUnknownIds)
{
    auto editor = open();
    const auto rows = rowsOf (editor->buildControlMenu ("midGain2"));
    ASSERT_FALSE (rows.empty());
    // The second side's ids share the help text of the first side's ids.
    EXPECT_EQ (rows.back().text, tessara::ui::parameterHelpText ("midGain"));
    // An unknown id gives an empty menu and "?" as value text, so showControlMenu opens nothing
    // and there is no menu to dismiss.
    EXPECT_TRUE (rowsOf (editor->buildControlMenu ("nothing")).empty());
    EXPECT_EQ (tessara::ui::parameterValueText (processor, "nothing"), "?");

    editor->showControlMenu ("nothing"); // nothing to show, nothing shown
    EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), false);
}

TEST_F (EditorTest, ActionsOfAClosedEditorDoNothing)
{
    auto editor = open();
    const auto rows = rowsOf (editor->buildControlMenu ("hpf"));
    editor.reset();
    const auto before = realOf ("hpf");
    // The copied action is called after its editor is destroyed and must leave the parameter as it
    // was.
    rows[2].action();
    EXPECT_FLOAT_EQ (realOf ("hpf"), before);
}

//==============================================================================
TEST_F (EditorTest, MenusKeepTheirEditorsLookWhenAnotherEditorCloses)
{
    BrisalProcessor second;
    auto first = open();
    // A second editor on another processor opens and closes before the first one shows a menu; the
    // menu must still take the first editor's look.
    auto later = std::unique_ptr<BrisalEditor> (static_cast<BrisalEditor*> (second.createEditor()));
    later.reset();

    peerinput::ShownOnDesktop shown (*first);
    first->showControlMenu ("hpf"); // JUCE makes the menu's window at once

    juce::Component* menuWindow = nullptr;
    // The menu window is any desktop component other than the editor and tooltip windows.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != first.get() && dynamic_cast<juce::TooltipWindow*> (c) == nullptr)
            menuWindow = c;

    ASSERT_NE (menuWindow, nullptr) << "the control menu opened";
    EXPECT_EQ (&menuWindow->getLookAndFeel(), &first->getMenuLook());

    for (float scale : { 1.0f, 2.0f })
        EXPECT_TRUE (peerinput::savePng (menuWindow->createComponentSnapshot (menuWindow->getLocalBounds(), true, scale),
                                         scale > 1.5f ? "control_menu_2x.png" : "control_menu_1x.png"));
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesFor (50);
}

TEST_F (EditorTest, ClosingWithDeltaOnSwitchesItOffInOneGesture)
{
    // The listener is added only after setReal, so it logs just what closing the editor sends.
    testsupport::HostGestureLog log (brisal::paramIndex ("delta"));

    {
        auto editor = open();
        setReal ("delta", 1.0f);
        processor.addListener (&log);
    }

    processor.removeListener (&log);
    EXPECT_EQ (log.events.joinIntoString (" "), "begin set(0.0) end");
    EXPECT_LT (param ("delta")->getValue(), 0.5f);

    log.events.clear();
    processor.addListener (&log);
    // A second editor opened and closed with Delta already off must send nothing.
    open().reset();
    processor.removeListener (&log);
    EXPECT_TRUE (log.events.isEmpty()) << "with Delta off nothing is sent";
}

TEST_F (EditorTest, ClosingClearsSoloAndTheAnalyserFeed)
{
    auto editor = open();
    // Closing the editor sets the solo request back to -1 and the analyser tap back to 0.
    processor.soloRequest.store (2);
    processor.analyserTap.store (2);
    editor.reset();
    EXPECT_EQ (processor.soloRequest.load(), -1);
    EXPECT_EQ (processor.analyserTap.load(), 0);
}

// The editor at window scale 1 and 2 (the PNGs stay for a person to look at): the top bar across the top
// 40 units, with slot A lit and its bottom line, and under it the panel, as it draws itself at that pixel scale.
TEST_F (EditorTest, AtScaleOneAndTwoTheBarAndThePanelFillTheWindow)
{
    platform.setIdentity ({ "Warm Vocal", tessara::PresetBank::user, 0 }, false);
    auto editor = open();
    editor->updatePresetDisplay();
    auto& panel = editor->getPanel();

    for (float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        editor->setScale (scale, false);
        // Rendered at pixel scale 1, so the image size follows the window scale: 1092 by 565 at 1
        // and 2184 by 1130 at 2.
        const auto image = peerinput::renderAt (*editor, 1.0f);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (1092 * scale));
        EXPECT_EQ (image.getHeight(), juce::roundToInt (565 * scale));
        EXPECT_TRUE (peerinput::savePng (image, scale > 1.5f ? "editor_2x.png" : "editor_1x.png"));

        // The bar's bottom line (its bottom colour at 0.625 of its channels) and the lit slot A key at x 931.
        EXPECT_TRUE (pixels::near (pixels::at (image, scale, { 500.0f, 39.5f }), juce::Colour (0xff333f44), 2));
        // pixels::at maps layout units to image pixels with the window scale, so one point is
        // checked at both sizes.
        EXPECT_TRUE (pixels::near (pixels::at (image, scale, { 934.0f, 14.0f }), juce::Colour (0xffeff0ee), 3));

        // The panel from y 40, as the panel alone draws itself at this pixel scale: still parts full of edges
        // (the EQ lamp and the low band's knobs and lamps; the bottom left corner's screw), pixel by pixel.
        const auto alone = panel.createComponentSnapshot (panel.getLocalBounds(), true, scale);
        for (const auto area : { juce::Rectangle<float> (20.0f, 200.0f, 230.0f, 290.0f), juce::Rectangle<float> (0.0f, 490.0f, 40.0f, 35.0f) })
        {
            // The same region in panel units and again 40 units lower in the editor. The editor's
            // pixels there must differ from the panel's own snapshot by less than 2 on average.
            const auto inPanel = pixels::area (area, scale);
            const auto inEditor = pixels::area (area.translated (0.0f, 40.0f), scale);
            double sum = 0.0;
            for (int y = 0; y < inPanel.getHeight(); ++y)
                for (int x = 0; x < inPanel.getWidth(); ++x)
                    sum += pixels::difference (image.getPixelAt (inEditor.getX() + x, inEditor.getY() + y),
                                               alone.getPixelAt (inPanel.getX() + x, inPanel.getY() + y));
            EXPECT_LT (sum / (double) (inPanel.getWidth() * inPanel.getHeight()), 2.0) << area.toString();
        }
    }
}

// The resize corner sits over the panel's bottom-right screw (18 pixels in from each edge, head radius 6,
// both scaled with the window); the grip must leave the screw and its rim showing at every window size.
TEST_F (EditorTest, ResizeCornerLeavesTheCornerScrewShowingAtEveryScale)
{
    auto editor = open();
    auto& panel = editor->getPanel();

    for (float scale : { 0.75f, 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        editor->setScale (scale, false);
        auto* corner = editor->resizableCorner.get();
        ASSERT_NE (corner, nullptr);
        ASSERT_TRUE (corner->isVisible());
        EXPECT_EQ (corner->getBounds().getBottomRight(), editor->getLocalBounds().getBottomRight());

        const auto screw = editor->getLocalPoint (&panel, juce::Point<float> ((float) panel.getWidth() - 18.0f, (float) panel.getHeight() - 18.0f));
        // The screw head's radius scaled with the window, plus a 3-pixel rim: 7.5 at 0.75 and 15
        // at 2.
        const float keepClear = 6.0f * scale + 3.0f;
        const auto grip = corner->createComponentSnapshot (corner->getLocalBounds(), false, 1.0f);
        int painted = 0;
        float nearest = 1.0e9f;

        for (int y = 0; y < grip.getHeight(); ++y)
            for (int x = 0; x < grip.getWidth(); ++x)
                if (grip.getPixelAt (x, y).getAlpha() > 8)
                {
                    ++painted;
                    const auto at = corner->getPosition().toFloat() + juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f);
                    nearest = juce::jmin (nearest, at.getDistanceFrom (screw));
                }

        EXPECT_GT (painted, 0) << "the grip is drawn";
        EXPECT_GT (nearest, keepClear);
    }

    // The corner as it looks, at window scales 0.75 and 1 and pixel scales 1 and 2.
    for (float scale : { 0.75f, 1.0f })
    {
        editor->setScale (scale, false);
        for (float pixels : { 1.0f, 2.0f })
        {
            const auto image = peerinput::renderAt (*editor, pixels);
            // A 64-unit corner crop, scaled by the pixel scale (128 pixels at 2x). The file name
            // carries the window scale in percent and the pixel scale.
            const int size = juce::roundToInt (64.0f * pixels);
            const auto crop = image.getClippedImage ({ image.getWidth() - size, image.getHeight() - size, size, size });
            EXPECT_TRUE (peerinput::savePng (crop.createCopy(), "editor_corner_" + juce::String (juce::roundToInt (scale * 100))
                                                                  + "_" + juce::String ((int) pixels) + "x.png"));
        }
    }
}
