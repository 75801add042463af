// Typed values and the band-handle menu: text read by the parameter, Escape and focus loss change
// nothing, EDIT "=" reaches both sides only from the edited side's own ID, and the menu's items.
#include "../platform/MessagePump.h"
#include "PanelTestSupport.h"

using paneltest::GestureLog;
using paneltest::findItem;
using paneltest::PanelFixture;

namespace
{
void type (juce::TextEditor& editor, const juce::String& text)
{
    editor.setText (text, juce::dontSendNotification);
}

// The text editor posts Return, Escape and focus loss to itself: let those messages arrive.
void pressKey (juce::TextEditor& editor, int keyCode)
{
    editor.keyPressed (juce::KeyPress (keyCode));
    pumpMessagesFor (10);
}

juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add ((it.getItem().isSectionHeader ? "#" : "") + it.getItem().text + (it.getItem().isTicked ? " *" : ""));
    return texts;
}
} // namespace

TEST_F (PanelFixture, TypingTwoKAndReturnSetsTwoKilohertz)
{
    panel->showValueEditor ("midFreq", {});
    auto* editor = panel->getValueEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "1.00 kHz");
    EXPECT_EQ (editor->getComponentID(), "midFreq");
    // Centred just above the mid-frequency knob's hit circle.
    const auto knob = centreOf ("mid_freq");
    EXPECT_EQ (editor->getBounds().getCentre(), juce::Point<int> (juce::roundToInt (knob.x), juce::roundToInt (knob.y - 1.2f * 29.0f - 12.0f)));

    GestureLog log (processor);
    type (*editor, "2k");
    pressKey (*editor, juce::KeyPress::returnKey);
    EXPECT_NEAR (get ("midFreq"), 2000.0f, 0.01f);
    EXPECT_EQ (panel->getValueEditor(), nullptr);
    EXPECT_TRUE (log.everyBeginHasItsEnd());
    pumpMessagesFor (20);
}

TEST_F (PanelFixture, EscapeFocusLossAndBlankTextChangeNothing)
{
    panel->showValueEditor ("lowGain", {});
    type (*panel->getValueEditor(), "6");
    pressKey (*panel->getValueEditor(), juce::KeyPress::escapeKey);
    EXPECT_EQ (panel->getValueEditor(), nullptr);

    panel->showValueEditor ("lowGain", {});
    type (*panel->getValueEditor(), "6");
    panel->getValueEditor()->focusLost (juce::Component::focusChangedByMouseClick);
    pumpMessagesFor (10);
    EXPECT_EQ (panel->getValueEditor(), nullptr);

    panel->showValueEditor ("lowGain", {});
    type (*panel->getValueEditor(), "   ");
    pressKey (*panel->getValueEditor(), juce::KeyPress::returnKey);

    // A second editor dismisses the first without applying it.
    panel->showValueEditor ("lowGain", {});
    type (*panel->getValueEditor(), "6");
    panel->showValueEditor ("output", {});
    EXPECT_EQ (panel->getValueEditor()->getComponentID(), "output");
    pumpMessagesFor (20);

    EXPECT_EQ (get ("lowGain"), 0.0f);
    panel->showValueEditor ("noSuchParameter", {});
    EXPECT_EQ (panel->getValueEditor(), nullptr);
}

TEST_F (PanelFixture, WithEditBothASideAEditorSetsBothSidesAndASideBEditorOnlyItself)
{
    set ("stMode", 1.0f);
    set ("stereoEdit", 1.0f);

    panel->showValueEditor ("lowGain", {});
    type (*panel->getValueEditor(), "4");
    pressKey (*panel->getValueEditor(), juce::KeyPress::returnKey);
    EXPECT_NEAR (get ("lowGain"), 4.0f, 1e-4f);
    EXPECT_NEAR (get ("lowGain2"), 4.0f, 1e-4f);

    panel->showValueEditor ("lowGain2", {});
    type (*panel->getValueEditor(), "-2");
    pressKey (*panel->getValueEditor(), juce::KeyPress::returnKey);
    EXPECT_NEAR (get ("lowGain"), 4.0f, 1e-4f);
    EXPECT_NEAR (get ("lowGain2"), -2.0f, 1e-4f);
    pumpMessagesFor (20);
}

TEST_F (PanelFixture, CtrlClickOnAKnobEditsTheEditedSidesValueOverThatKnob)
{
    set ("stMode", 2.0f);
    set ("stereoEdit", 2.0f);
    set ("midFreq2", 350.0f);
    press (centreOf ("mid_freq"), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    auto* editor = panel->getValueEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getComponentID(), "midFreq2");
    EXPECT_EQ (editor->getText(), "350 Hz");
    EXPECT_EQ (editor->getBounds().getCentreX(), juce::roundToInt (centreOf ("mid_freq").x));
    pumpMessagesFor (20);
}

TEST_F (PanelFixture, HandleMenuFollowsTheStereoModeAndEditSide)
{
    juce::StringArray expected { "#LOW", "Reset band", "Solo band", "" };
    expected.add (juce::CharPointer_UTF8 ("Type frequency\xe2\x80\xa6"));
    expected.add (juce::CharPointer_UTF8 ("Type gain\xe2\x80\xa6"));
    EXPECT_EQ (itemTexts (panel->handleMenu (0)), expected);

    set ("stMode", 2.0f);
    set ("stereoEdit", 1.0f);
    set ("midQ", 1.01f);
    const auto mid = itemTexts (panel->handleMenu (1));
    EXPECT_EQ (mid[0], "#MID A");
    EXPECT_TRUE (mid.contains ("Q Med *"));
    EXPECT_TRUE (mid.contains ("Q Wide"));
    EXPECT_TRUE (mid.contains ("Copy band to side B"));
    EXPECT_TRUE (mid.contains (juce::String (juce::CharPointer_UTF8 ("Type Q\xe2\x80\xa6"))));

    set ("stereoEdit", 2.0f);
    const auto high = itemTexts (panel->handleMenu (2));
    EXPECT_EQ (high[0], "#HIGH B");
    EXPECT_TRUE (high.contains ("Copy band to side A"));
}

TEST_F (PanelFixture, HandleMenuCopiesTheEditedSideAndOpensItsEditors)
{
    set ("stMode", 1.0f);
    set ("stereoEdit", 2.0f);
    set ("midFreq2", 2800.0f);
    set ("midGain2", -3.0f);
    set ("midQ2", 2.0f);
    findItem (panel->handleMenu (1), "Copy band to side A").action();
    EXPECT_NEAR (get ("midFreq"), 2800.0f, 0.1f);
    EXPECT_NEAR (get ("midGain"), -3.0f, 1e-4f);
    EXPECT_NEAR (get ("midQ"), 2.0f, 1e-4f);

    tick();
    findItem (panel->handleMenu (1), juce::String (juce::CharPointer_UTF8 ("Type Q\xe2\x80\xa6"))).action();
    auto* editor = panel->getValueEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getComponentID(), "midQ2");
    const auto h = panel->handlePoint (1);
    EXPECT_EQ (editor->getBounds().getCentre(), juce::Point<int> (juce::roundToInt (h.x), juce::roundToInt (h.y - 20.0f)));

    findItem (panel->handleMenu (0), juce::String (juce::CharPointer_UTF8 ("Type gain\xe2\x80\xa6"))).action();
    EXPECT_EQ (panel->getValueEditor()->getComponentID(), "lowGain2");
    EXPECT_EQ (panel->getValueEditor()->getBounds().getCentreX(), juce::roundToInt (centreOf ("low_gain").x));
    pumpMessagesFor (20);
}
