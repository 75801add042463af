// The typed-value editor that opens over the panel, and the band-handle menu (reset, width, solo,
// copy to the other side, typed values).
#include "editor/BrisalPanel.h"

#include "ui/Fonts.h"
#include "ui/MenuItems.h"

namespace
{
const juce::Colour kEditorFill { 0xf0061630 };
const juce::Colour kEditorText { 0xfff2e8d5 };
// Uses the text colour's RGB at half alpha, so the focused outline matches the text more faintly.
const juce::Colour kEditorFocusedOutline { 0x80f2e8d5 };
// The field opens with its text selected: the selection is a light wash under text that stays light.
const juce::Colour kEditorSelection { 0x40f2e8d5 };

// The side-A ID of any band ID of either side; empty for every other ID.
juce::String pairedBaseId (const juce::String& id)
{
    // Linear scan over bandParamPairs in which the first pair listing the ID on either side wins,
    // so a side-A ID maps to itself.
    for (auto& pair : brisal::bandParamPairs)
        if (id == pair.sideA || id == pair.sideB)
            return pair.sideA;
    // showValueEditor and closeValueEditor read this empty result as "not a band ID" and treat the
    // ID on its own.
    return {};
}

// The editor leaves the panel at once but is deleted, callbacks and all, only on a posted message:
// closing runs inside the editor's own Return, Escape or focus-lost callback, which must not be
// destroyed while it runs. Until then those callbacks find that they no longer belong to the open
// editor and do nothing.
void deleteLater (std::unique_ptr<juce::TextEditor> editor)
{
    // A never-opened or already-moved editor is null, so there is nothing to detach or post.
    if (editor == nullptr)
        return;
    // Detaching at once stops the panel from painting the old field, and lets a new editor take
    // its place in the same call.
    if (auto* parent = editor->getParentComponent())
        parent->removeChildComponent (editor.get());
    // callAsync takes a copyable callable, which unique_ptr is not, so ownership moves into a
    // shared_ptr. The editor dies with the lambda after its empty body has run on a later message.
    juce::MessageManager::callAsync ([doomed = std::shared_ptr<juce::TextEditor> (std::move (editor))] {});
}
} // namespace

// Leaves valueEditor null, so pending text is dropped unapplied and the old editor's callbacks no
// longer match the open one.
void BrisalPanel::dismissValueEditor()
{
    deleteLater (std::move (valueEditor));
}

void BrisalPanel::showValueEditor (const juce::String& parameterId, juce::Point<float> position)
{
    // Any open editor is closed without applying before the new one is built, even when the new ID
    // turns out to be unknown.
    dismissValueEditor();
    auto* p = parameter (parameterId);
    if (p == nullptr)
        return;

    // A knob may carry either the given ID or its side-A base, so both are matched to find the
    // knob that shows this parameter.
    const auto base = pairedBaseId (parameterId);
    bool placed = false;
    for (auto& c : controls)
    {
        // Only the first matching knob is tried: the loop breaks after it whether or not its part
        // was found.
        if (c.kind != ControlKind::knob || (c.parameterId != parameterId && c.parameterId != base))
            continue;
        if (auto it = parts.find (c.partName); it != parts.end())
        {
            // Puts the field above the knob. For example, a knob centred at (200, 150) with radius
            // 20 gives y = 150 − 24 − 12 = 114.
            position = { it->second.centre.x, it->second.centre.y - 1.2f * it->second.radius - 12.0f };
            placed = true;
        }
        break;
    }
    // With no knob and the default (0, 0) point, as the control menu passes, the field opens at
    // the middle of screenRect. Any other point from the caller is kept.
    if (! placed && position == juce::Point<float>())
        position = screenRect.getCentre();

    // A single-line editor with no password character.
    auto editor = std::make_unique<juce::TextEditor> (juce::String(), (juce::juce_wchar) 0);
    // Builds an 80 × 22 box centred on the position; 40 and 11 are half its width and height.
    editor->setBounds (juce::roundToInt (position.x) - 40, juce::roundToInt (position.y) - 11, 80, 22);
    editor->setJustification (juce::Justification::centred);
    editor->setFont (vemo::makeFont (6, 12.0f, 0.0f));
    editor->setColour (juce::TextEditor::backgroundColourId, kEditorFill);
    editor->setColour (juce::TextEditor::textColourId, kEditorText);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    editor->setColour (juce::TextEditor::focusedOutlineColourId, kEditorFocusedOutline);
    editor->setColour (juce::TextEditor::highlightColourId, kEditorSelection);
    editor->setColour (juce::TextEditor::highlightedTextColourId, kEditorText);
    // Starts from the parameter's own value text, all selected, so typing replaces it.
    editor->setText (p->getCurrentValueAsText(), juce::dontSendNotification);
    editor->selectAll();
    // A dismissed editor's focus loss arrives on a later message, perhaps after the panel has gone or
    // another editor has opened: each callback acts only while its own editor is the open one.
    auto closeIfOpen = [safe = juce::Component::SafePointer<BrisalPanel> (this), self = editor.get()] (bool apply)
    {
        // The SafePointer goes null once the panel is deleted. The raw-pointer comparison tells a
        // dismissed editor's late callback apart from the current editor's.
        if (safe != nullptr && safe->valueEditor.get() == self)
            safe->closeValueEditor (apply);
    };
    // Return applies the text. Escape and focus loss close without applying.
    editor->onReturnKey = [closeIfOpen] { closeIfOpen (true); };
    editor->onEscapeKey = [closeIfOpen] { closeIfOpen (false); };
    editor->onFocusLost = [closeIfOpen] { closeIfOpen (false); };
    // The component ID carries the parameter ID through to closeValueEditor, which reads it back
    // from the editor.
    editor->setComponentID (parameterId);

    // Must be stored before focus is taken: every callback compares its own editor against
    // valueEditor.
    valueEditor = std::move (editor);
    addAndMakeVisible (*valueEditor);
    valueEditor->toFront (false);
    // Keyboard focus is only requested while the field is actually on screen.
    if (valueEditor->isShowing())
        valueEditor->grabKeyboardFocus();
}

void BrisalPanel::closeValueEditor (bool apply)
{
    // A second close, for example a focus loss after Return, finds valueEditor already null and
    // returns.
    if (valueEditor == nullptr)
        return;
    // Moving out first makes valueEditor null before the parameter write, so any callback that
    // arrives during that write sees no open editor.
    auto editor = std::move (valueEditor);
    const auto id = editor->getComponentID();
    const auto text = editor->getText().trim();
    auto* p = parameter (id);

    // Empty or whitespace-only text leaves the parameter untouched, even on Return.
    if (apply && p != nullptr && text.isNotEmpty())
    {
        // getValueForText gives a normalised value, which is clamped into 0..1.
        const float v = juce::jlimit (0.0f, 1.0f, p->getValueForText (text));
        const auto base = pairedBaseId (id);
        // When the ID is the side the panel edits now, the write goes through setParameterValue
        // with the base ID, the panel route the control menu also uses. Any other ID is written
        // straight to its parameter.
        if (base.isNotEmpty() && id == editSideId (base))
        {
            setParameterValue (base, v);
        }
        else
        {
            // The begin/end pair makes the host see this write as one gesture.
            p->beginChangeGesture();
            // A NaN value is written as 0.
            p->setValueNotifyingHost (std::isnan (v) ? 0.0f : v);
            p->endChangeGesture();
        }
    }
    // Deletion is deferred because this usually runs inside one of the editor's own callbacks.
    deleteLater (std::move (editor));
}

//==============================================================================
juce::PopupMenu BrisalPanel::handleMenu (int band)
{
    juce::PopupMenu menu;
    // An out-of-range band gives an empty menu.
    if (band < 0 || band >= numBands)
        return menu;
    // These three tables are indexed by band, so band must stay within 0..2.
    static const char* const names[] = { "LOW", "MID", "HIGH" };
    static const char* const frequencyIds[] = { "lowFreq", "midFreq", "highFreq" };
    static const char* const gainIds[] = { "lowGain", "midGain", "highGain" };
    // editSide() == 2 picks side B for the header, the Q ID and the copy label; any other value
    // counts as side A.
    const int side = editSide();
    const bool stereo = stereoMode() != 0;
    // Items run asynchronously after the menu closes, so each action resolves the panel through
    // this SafePointer and does nothing if it is gone.
    const juce::Component::SafePointer<BrisalPanel> safe (this);
    // Value editors opened from this menu sit 20 units above the band's handle.
    const auto where = handlePoints[(size_t) band].translated (0.0f, -20.0f);

    auto act = [safe] (std::function<void (BrisalPanel&)> action)
    {
        return [safe, action] {
            if (auto* panel = safe.getComponent())
                action (*panel);
        };
    };

    menu.setLookAndFeel (panelLook.get());
    // For example, "MID B" in a stereo mode on side 2, "MID A" on the other side, and "MID" alone
    // when stereoMode() is 0.
    menu.addSectionHeader (juce::String (names[band]) + (stereo ? (side == 2 ? " B" : " A") : ""));
    menu.addItem (vemo::menuItem ("Reset band", {}, act ([band] (BrisalPanel& p) { p.resetBand (band); })));

    // Only the mid band has Q items.
    if (band == 1)
    {
        static const char* const widths[] = { "Q Wide", "Q Med", "Q Tight" };
        // Reads the Q of the edited side: midQ2 on side B, midQ otherwise.
        const float q = rawValue (side == 2 ? "midQ2" : "midQ");
        for (int i = 0; i < 3; ++i)
        {
            const float step = brisal::qSteps[(size_t) i];
            // Ticks a step when q lies within 2 % of it. For a step of 1.0, any q from 0.98 to
            // 1.02 ticks it.
            const bool ticked = std::abs (q / step - 1.0f) <= 0.02f;
            menu.addItem (vemo::menuItem (widths[i], {}, act ([step] (BrisalPanel& p) { p.setMidQ (step); }), true, ticked));
        }
    }

    // soloRequestFor gives the token kept in menuSolo. Choosing Solo again with the same token
    // clears menuSolo and turns the solo off; with a different token it switches to this band.
    const int request = soloRequestFor (band);
    menu.addItem (vemo::menuItem ("Solo band", {}, act ([band, request] (BrisalPanel& p) {
                                      if (p.menuSolo == request)
                                      {
                                          p.menuSolo = -1;
                                          p.setSolo (band, false);
                                      }
                                      else
                                      {
                                          p.menuSolo = request;
                                          p.setSolo (band, true);
                                      }
                                  }),
                                  true, menuSolo == request));

    // The copy item appears only when stereoMode() is not 0.
    if (stereo)
        menu.addItem (vemo::menuItem (side == 2 ? "Copy band to side A" : "Copy band to side B", {},
                                      act ([band] (BrisalPanel& p) { p.copyBandToOtherSide (band); })));

    menu.addSeparator();
    const juce::String ellipsis = juce::CharPointer_UTF8 ("\xe2\x80\xa6");
    // The edit-side IDs are resolved when the menu is built, not when an item is chosen.
    const auto frequencyId = editSideId (frequencyIds[band]);
    const auto gainId = editSideId (gainIds[band]);
    menu.addItem (vemo::menuItem ("Type frequency" + ellipsis, {}, act ([frequencyId, where] (BrisalPanel& p) {
                                      p.showValueEditor (frequencyId, where);
                                  })));
    menu.addItem (vemo::menuItem ("Type gain" + ellipsis, {}, act ([gainId, where] (BrisalPanel& p) {
                                      p.showValueEditor (gainId, where);
                                  })));
    if (band == 1)
    {
        const juce::String qId = side == 2 ? "midQ2" : "midQ";
        menu.addItem (vemo::menuItem ("Type Q" + ellipsis, {}, act ([qId, where] (BrisalPanel& p) { p.showValueEditor (qId, where); })));
    }

    return menu;
}

void BrisalPanel::showHandleMenu (int band)
{
    // The bounds are checked here too, so an invalid band opens no menu at all. The menu appears
    // at the mouse position.
    if (band >= 0 && band < numBands)
        handleMenu (band).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}
