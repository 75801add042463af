// Typed values and the band-handle menu: text read by the parameter, Escape and focus loss change
// nothing, EDIT "=" reaches both sides only from the edited side's own ID, and the menu's items.
#include "../platform/MessagePump.h"
#include "PanelTestSupport.h"
#include "PointerDriver.h"

#include <optional>

using paneltest::GestureLog;
using paneltest::findItem;
using paneltest::PanelFixture;

namespace
{
void type (juce::TextEditor& editor, const juce::String& text)
{
    // The text is replaced without notifying anyone, so only the key that follows makes the panel
    // act on it.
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
    // The expected centre is the knob's x and a point 1.2 × 29 + 12 = 46.8 pixels above the knob's
    // centre, rounded to whole pixels.
    EXPECT_EQ (editor->getBounds().getCentre(), juce::Point<int> (juce::roundToInt (knob.x), juce::roundToInt (knob.y - 1.2f * 29.0f - 12.0f)));

    GestureLog log (processor);
    type (*editor, "2k");
    pressKey (*editor, juce::KeyPress::returnKey);
    // The parameter itself reads "2k" as 2000.
    EXPECT_NEAR (get ("midFreq"), 2000.0f, 0.01f);
    EXPECT_EQ (panel->getValueEditor(), nullptr);
    // A typed value is applied inside a complete begin/end gesture pair.
    EXPECT_TRUE (log.everyBeginHasItsEnd());
    // Messages still pending are handled before the fixture destroys the panel.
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
    // Return on text that is only spaces closes the editor without setting a value.
    pressKey (*panel->getValueEditor(), juce::KeyPress::returnKey);

    // A second editor dismisses the first without applying it.
    panel->showValueEditor ("lowGain", {});
    type (*panel->getValueEditor(), "6");
    // Opening a second editor replaces the first one, which has "6" typed into it but not applied.
    panel->showValueEditor ("output", {});
    EXPECT_EQ (panel->getValueEditor()->getComponentID(), "output");
    pumpMessagesFor (20);

    // None of the editors above changed lowGain, so it is still 0.
    EXPECT_EQ (get ("lowGain"), 0.0f);
    // An ID that no parameter has opens no editor.
    panel->showValueEditor ("noSuchParameter", {});
    EXPECT_EQ (panel->getValueEditor(), nullptr);
}

TEST_F (PanelFixture, WithEditBothASideAEditorSetsBothSidesAndASideBEditorOnlyItself)
{
    // With these settings, a value typed for side A reaches side B as well, but a value typed for
    // side B changes only side B.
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
    // With the edit side set to 2, Ctrl-clicking the mid-frequency knob opens midFreq2 rather than
    // midFreq, and shows that parameter's current value.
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
    // With the default settings the low band's menu has no side letter and no Q or copy items.
    juce::StringArray expected { "#LOW", "Reset band", "Solo band", "" };
    expected.add (juce::CharPointer_UTF8 ("Type frequency\xe2\x80\xa6"));
    expected.add (juce::CharPointer_UTF8 ("Type gain\xe2\x80\xa6"));
    EXPECT_EQ (itemTexts (panel->handleMenu (0)), expected);

    set ("stMode", 2.0f);
    set ("stereoEdit", 1.0f);
    // A midQ of 1.01 is shown by ticking the "Q Med" item.
    set ("midQ", 1.01f);
    const auto mid = itemTexts (panel->handleMenu (1));
    EXPECT_EQ (mid[0], "#MID A");
    EXPECT_TRUE (mid.contains ("Q Med *"));
    EXPECT_TRUE (mid.contains ("Q Wide"));
    EXPECT_TRUE (mid.contains ("Copy band to side B"));
    EXPECT_TRUE (mid.contains (juce::String (juce::CharPointer_UTF8 ("Type Q\xe2\x80\xa6"))));

    set ("stereoEdit", 2.0f);
    // With the edit side switched to 2, the header shows B and the copy item targets side A.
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
    // Copies frequency, gain and Q together from side B to side A.
    findItem (panel->handleMenu (1), "Copy band to side A").action();
    EXPECT_NEAR (get ("midFreq"), 2800.0f, 0.1f);
    EXPECT_NEAR (get ("midGain"), -3.0f, 1e-4f);
    EXPECT_NEAR (get ("midQ"), 2.0f, 1e-4f);

    // The panel takes in the copied values before the next menu is built.
    tick();
    findItem (panel->handleMenu (1), juce::String (juce::CharPointer_UTF8 ("Type Q\xe2\x80\xa6"))).action();
    auto* editor = panel->getValueEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getComponentID(), "midQ2");
    const auto h = panel->handlePoint (1);
    // The Q editor has no knob of its own, so it is centred 20 pixels above the band's handle.
    EXPECT_EQ (editor->getBounds().getCentre(), juce::Point<int> (juce::roundToInt (h.x), juce::roundToInt (h.y - 20.0f)));

    findItem (panel->handleMenu (0), juce::String (juce::CharPointer_UTF8 ("Type gain\xe2\x80\xa6"))).action();
    // The edit side is still 2, so the low band's gain item opens lowGain2, placed over the
    // low_gain knob.
    EXPECT_EQ (panel->getValueEditor()->getComponentID(), "lowGain2");
    EXPECT_EQ (panel->getValueEditor()->getBounds().getCentreX(), juce::roundToInt (centreOf ("low_gain").x));
    pumpMessagesFor (20);
}

namespace
{
// Tells when the closure holding it is destroyed.
struct DestructionFlag
{
    explicit DestructionFlag (bool& destroyedFlag) : destroyed (destroyedFlag) {}
    ~DestructionFlag() { destroyed = true; }
    bool& destroyed;
};
} // namespace

TEST_F (PanelFixture, TheEditorsCallbacksLiveThroughTheirOwnCall)
{
    using Callback = std::function<void()> juce::TextEditor::*;
    // Each case pairs one of the editor's std::function callbacks, as a member pointer, with the
    // call that fires it.
    struct Case
    {
        const char* name;
        Callback callback;
        std::function<void (juce::TextEditor&)> trigger;
    };
    const Case cases[] = {
        { "Return", &juce::TextEditor::onReturnKey, [] (juce::TextEditor& e) { e.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); } },
        { "Escape", &juce::TextEditor::onEscapeKey, [] (juce::TextEditor& e) { e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "focus lost", &juce::TextEditor::onFocusLost, [] (juce::TextEditor& e) { e.focusLost (juce::Component::focusChangedByMouseClick); } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        panel->showValueEditor ("lowGain", {});
        auto* editor = panel->getValueEditor();
        ASSERT_NE (editor, nullptr);
        type (*editor, "6");

        bool destroyed = false;
        std::optional<bool> destroyedDuringCall;
        // The callback the panel installed is kept before the wrapper below replaces it.
        auto panelsOwn = editor->*(c.callback);
        ASSERT_NE (panelsOwn, nullptr);
        // Everything the wrapper needs after the call is copied to its stack first: if the call
        // destroys the closure, nothing of it is touched again.
        editor->*(c.callback) = [panelsOwn, flag = std::make_shared<DestructionFlag> (destroyed), result = &destroyedDuringCall]
        {
            // The call may delete the editor and this closure with it, so everything needed
            // afterwards is copied to locals first.
            const auto call = panelsOwn;
            auto* out = result;
            auto* gone = &flag->destroyed;
            call();
            *out = *gone;
        };

        c.trigger (*editor);
        pumpMessagesFor (20);
        // The wrapper records whether its own closure was already destroyed when the panel's
        // callback returned; that must be false.
        ASSERT_TRUE (destroyedDuringCall.has_value());
        EXPECT_FALSE (*destroyedDuringCall);
        EXPECT_EQ (panel->getValueEditor(), nullptr);
        // Once the editor is gone, the last copy of the wrapper is gone too, and the flag shows
        // it.
        EXPECT_TRUE (destroyed) << "the closed editor is deleted, its callbacks with it";
    }
    // Only the Return case applies the typed 6; Escape and focus loss leave the value as it was.
    EXPECT_NEAR (get ("lowGain"), 6.0f, 1e-4f);
}

TEST_F (PanelFixture, AFocusLossOfTheDismissedEditorLeavesTheNextOneOpen)
{
    // The panel is put on the desktop so that the editor can really take the keyboard focus.
    pointer::OnDesktop onDesktop (*panel);
    panel->showValueEditor ("lowGain", {});
    ASSERT_TRUE (pointer::focus (*panel->getValueEditor()));

    // The first editor loses the focus as it goes; its word of that arrives after the second opened.
    panel->showValueEditor ("midGain", {});
    // Gives the first editor's late focus-loss message time to arrive; it must not close the
    // second editor.
    pumpMessagesFor (50);
    ASSERT_NE (panel->getValueEditor(), nullptr);
    EXPECT_EQ (panel->getValueEditor()->getComponentID(), "midGain");
    // The panel is destroyed before the last pump, so messages still addressed to it arrive after
    // it is gone.
    panel.reset();
    pumpMessagesFor (20);
}
