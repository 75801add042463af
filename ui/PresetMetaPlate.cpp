/*
 * Shows a centred plate for editing a preset's name, category, tags and description over a blurred
 * snapshot of the host component. openPresetMetaPlate builds that snapshot, heap-allocates the
 * plate, scales it to cover the host and registers it as the host's listener. The plate deletes
 * itself, either later on the message loop through close or at once when the host is deleted. Tags
 * live in a string list; tagInput is visible only while addingTag is set, and commitTagInput moves
 * its text into the list. tagLayout is the one source of chip positions for paint, the mouse hit
 * tests and resized. hoverTarget codes are 0 none, 1 SAVE, 2 CANCEL, 3 the add-tag slot, 4 the
 * category field and 10 plus i for chip i.
 */
#include "ui/PresetMetaPlate.h"

#include "ui/Fonts.h"
#include "ui/GlassOverlay.h"
#include "ui/Painters.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <cmath>
#include <tuple>
#include <utility>

namespace vemo
{
namespace
{
// The plate has a fixed size and is centred by plateBounds; paint also draws with the literal 480
// and 296, so both places must change together.
constexpr int kPlateWidth = 480, kPlateHeight = 296;
// Passed to setInputRestrictions, so the tag field refuses typing or pasting past 32 characters.
constexpr int kMaxTagLength = 32;
// Measured by tagLayout to size the idle add-tag slot, and drawn inside it by paint.
const char* const kAddTagText = "+ ADD TAG";

juce::Font chipFont() { return makeFont (1, 11.0f, 0.12f); }
juce::Font keyFont() { return makeFont (2, 10.0f, 0.2f); }

float textWidth (const juce::Font& font, const juce::String& text)
{
    return symbolTextWidth (text, font);
}

// Makes the editor's background, outline and shadow transparent so the field that drawField paints
// underneath shows through; resized places each box 1 pixel inside its field.
void styleBox (juce::TextEditor& box, const juce::Font& font, juce::Colour colour)
{
    box.setFont (font);
    box.applyFontToAllText (font);
    box.setJustification (juce::Justification::centredLeft);
    box.setIndents (10, 0);
    box.setBorder ({});
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                     juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId })
        box.setColour (id, juce::Colours::transparentBlack);
    box.setColour (juce::TextEditor::textColourId, colour);
    // Selected text shows at full strength, also where the field's text is dimmed (a fixed name).
    box.setColour (juce::TextEditor::highlightedTextColourId, colour.withAlpha (1.0f));
    box.setColour (juce::TextEditor::highlightColourId, theme::accent().withAlpha ((juce::uint8) 0x4c));
    box.setColour (juce::CaretComponent::caretColourId, theme::accentPale());
}
} // namespace

//==============================================================================
void PresetMetaPlate::Box::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);
    repaint();
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void PresetMetaPlate::Box::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    repaint();
    if (auto* parent = getParentComponent())
        parent->repaint();
}

// Reports inserted text synchronously, right after the insertion and before any change message,
// which is what lets a typed comma end a tag at once.
void PresetMetaPlate::Box::insertTextAtCaret (const juce::String& text)
{
    juce::TextEditor::insertTextAtCaret (text);
    if (onTextInserted)
        onTextInserted (text);
}

//==============================================================================
PresetMetaPlate::PresetMetaPlate (juce::Image backdropImage, const juce::String& titleText, bool isNewPreset,
                                  const Values& values, Options optionsToUse, SaveCallback saveCallback)
    : backdrop (std::move (backdropImage)), title (titleText), isNew (isNewPreset), options (std::move (optionsToUse)),
      onSave (std::move (saveCallback))
{
    // Guarantees at least one category, so index 0 is valid, the jlimit range in selectCategory is
    // never inverted and categories[categoryIndex] always names something.
    if (options.categories.isEmpty())
        options.categories.add ("User");

    // An existing preset's name is shown dimmed and, through the next lines, read-only and without
    // a caret: only a new preset can be named here.
    styleBox (nameBox, makeFont (2, 15.0f, 0.02f), isNew ? theme::tintedText() : theme::tintedText().withAlpha ((juce::uint8) 0x8c));
    nameBox.setText (values.name, false);
    nameBox.setReadOnly (! isNew);
    nameBox.setCaretVisible (isNew);

    styleBox (descriptionBox, makeFont (4, 13.0f, 0.0f), theme::tintedTextSoft());
    descriptionBox.setText (values.description, false);
    descriptionBox.setTextToShowWhenEmpty ("One line, optional", theme::tintedTextDim().withAlpha ((juce::uint8) 0x99));

    styleBox (tagInput, chipFont(), theme::tintedTextSoft());
    tagInput.setIndents (6, 0);
    tagInput.setTextToShowWhenEmpty ("tag", theme::tintedTextDim().withAlpha ((juce::uint8) 0x99));
    tagInput.setInputRestrictions (kMaxTagLength);
    // A comma ends a tag where it is typed. The field's change message arrives only once the message
    // loop runs again, and by then a quick typist has typed on: what follows the comma would be cut
    // into a tag of its own wherever the message happened to find it.
    tagInput.onTextInserted = [this] (const juce::String& inserted)
    {
        if (inserted.containsChar (','))
            commitTagInput();
    };

    // The plate listens to all three boxes for text changes, Return, Escape and focus loss.
    for (auto* box : { &nameBox, &descriptionBox, &tagInput })
        box->addListener (this);
    addAndMakeVisible (nameBox);
    addAndMakeVisible (descriptionBox);
    // Added hidden; only startAddingTag shows it, and losing focus hides it again.
    addChildComponent (tagInput);

    // Incoming tags are re-parsed so they are normalised like typed ones: {"#Warm", "warm"} joins
    // to "#Warm,warm" and, with the default parser, becomes the single tag "warm".
    tags = parseTags (values.tags.joinIntoString (","));
    // indexOf gives -1 for a category that is not in the list, which falls back to the first
    // category.
    categoryIndex = juce::jmax (0, options.categories.indexOf (values.category));

    // Lets the plate itself receive Return, Escape and Tab through keyPressed when none of its
    // boxes has focus.
    setWantsKeyboardFocus (true);
    // A click on the plate leaves the keyboard where it is, so that the tag being typed stays open
    // while its completion is clicked.
    setMouseClickGrabsKeyboardFocus (false);
}

// host is null here if componentBeingDeleted already ran, so the listener is not removed twice.
PresetMetaPlate::~PresetMetaPlate()
{
    if (host != nullptr)
        host->removeComponentListener (this);
    for (auto* box : { &nameBox, &descriptionBox, &tagInput })
        box->removeListener (this);
}

//==============================================================================
juce::StringArray PresetMetaPlate::splitTags (const juce::String& text)
{
    // Default tag parser: " #Bass, bass ,##Warm" yields "bass" and "warm". Each piece is trimmed,
    // loses every leading '#', is trimmed again and lower-cased; empty pieces and repeats are
    // dropped, and first-seen order is kept.
    juce::StringArray out;
    for (auto part : juce::StringArray::fromTokens (text, ",", {}))
    {
        part = part.trim();
        while (part.startsWithChar ('#'))
            part = part.substring (1);
        part = part.trim().toLowerCase();
        if (part.isNotEmpty() && ! out.contains (part))
            out.add (part);
    }
    return out;
}

juce::StringArray PresetMetaPlate::parseTags (const juce::String& text) const
{
    // A parser in options replaces the default splitting wherever tags are parsed.
    return options.parseTags ? options.parseTags (text) : splitTags (text);
}

juce::String PresetMetaPlate::tagCompletion() const
{
    // Only the typed text is trimmed and lower-cased; suggestions are compared as they are given.
    const auto typed = tagInput.getText().trim().toLowerCase();
    if (typed.isEmpty())
        return {};
    // Returns the first suggestion, in options order, that extends the typed text, is not exactly
    // that text and is not already a tag: with "ba" typed and suggestions {"bass", "bassline"}, it
    // is "bass", or "bassline" once "bass" is a tag.
    for (const auto& suggestion : options.tagSuggestions)
        if (suggestion.startsWith (typed) && suggestion != typed && ! tags.contains (suggestion))
            return suggestion;
    return {};
}

void PresetMetaPlate::clearTagInput()
{
    tagInput.setText ({}, false); // also forgets the field's undo history
    tagInput.repaint();
}

void PresetMetaPlate::commitTagInput()
{
    // Each piece the parser yields is parsed again before it is added, so a custom parser's pieces
    // go through it a second time; with splitTags a piece comes back unchanged.
    for (const auto& part : parseTags (tagInput.getText()))
        for (const auto& tag : parseTags (part))
            if (! tags.contains (tag))
                tags.add (tag);

    // resized re-places tagInput through addTagBounds, both after the list grows and after the
    // field is emptied.
    resized();
    repaint();
    clearTagInput();
    resized();
    repaint();
}

void PresetMetaPlate::removeTag (int index)
{
    // An index out of range removes nothing but still clears the hover and relays out.
    if (juce::isPositiveAndBelow (index, tags.size()))
        tags.remove (index);
    // Chip indices shift after a removal, so a kept 10 plus i target would highlight the chip that
    // moved into the removed one's place.
    hoverTarget = 0;
    resized();
    repaint();
}

PresetMetaPlate::Values PresetMetaPlate::currentValues() const
{
    // Text still in the tag field counts as tags without being committed: with tags {"bass"} and
    // "warm, bass" typed, the result has "bass" and "warm". Name and description are trimmed.
    Values v;
    v.name = nameBox.getText().trim();
    v.category = options.categories[categoryIndex];
    v.tags = tags;
    if (tagInput.getText().trim().isNotEmpty())
        for (const auto& tag : parseTags (tagInput.getText()))
            if (! v.tags.contains (tag))
                v.tags.add (tag);
    v.description = descriptionBox.getText().trim();
    return v;
}

void PresetMetaPlate::save()
{
    if (closing)
        return;

    const auto values = currentValues();

    // A new preset needs a non-empty trimmed name; an existing one saves whatever its name is. A
    // new preset named "  " instead returns focus to the name box.
    if (! isNew || values.name.isNotEmpty())
    {
        // Closed first: the callback may open another plate or a dialog over the same host.
        auto callback = onSave;
        close();
        if (callback)
            callback (values);
        return;
    }

    nameBox.grabKeyboardFocus();
}

void PresetMetaPlate::close()
{
    // The closing flag makes close, and through it save, act once; textEditorFocusLost also checks
    // it.
    if (closing)
        return;

    closing = true;
    setVisible (false);

    // Deletion waits for the message loop, so handlers still on the stack inside the plate return
    // first. If the host's deletion has already deleted the plate, the SafePointer reads null and
    // nothing is deleted twice.
    juce::Component::SafePointer<PresetMetaPlate> safe (this);
    juce::MessageManager::callAsync ([safe] {
        if (safe != nullptr)
            delete safe.getComponent();
    });
}

void PresetMetaPlate::selectCategory (int index)
{
    // Clamps into range, so any index yields a valid category.
    categoryIndex = juce::jlimit (0, options.categories.size() - 1, index);
    repaint();
}

void PresetMetaPlate::showCategoryMenu()
{
    juce::PopupMenu menu;
    juce::Component::SafePointer<PresetMetaPlate> safe (this);

    // The current category is ticked, and each item's action goes through the SafePointer, so a
    // choice made after the plate is gone does nothing.
    for (int i = 0; i < options.categories.size(); ++i)
        menu.addItem (options.categories[i], true, i == categoryIndex, [safe, i] {
            if (safe != nullptr)
                safe->selectCategory (i);
        });

    menu.setLookAndFeel (&getLookAndFeel());
    // The menu drops from the category field's screen area; its minimum width of 148 equals that
    // field's width.
    const auto area = localAreaToGlobal (categoryBounds().toNearestInt());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (area).withMinimumWidth (148));
}

void PresetMetaPlate::startAddingTag()
{
    // The flag is raised before resized because tagLayout reserves a 120-pixel last slot while
    // adding, and resized places the field from that layout.
    addingTag = true;
    resized();
    tagInput.setVisible (true);
    tagInput.grabKeyboardFocus();
    repaint();
}

//==============================================================================
// Geometry
juce::Rectangle<int> PresetMetaPlate::plateBounds() const
{
    // Centres the plate: in a 1000 by 600 component px is 500 - 240 = 260 and py is 300 - 148 =
    // 152; an odd width of 1001 gives 260.5, rounded to 261.
    const auto px = (int) std::round ((double) getWidth() / 2.0 - kPlateWidth / 2);
    const auto py = (int) std::round ((double) getHeight() / 2.0 - kPlateHeight / 2);
    return { px, py, kPlateWidth, kPlateHeight };
}

juce::Rectangle<float> PresetMetaPlate::nameBounds() const
{
    const auto p = plateBounds().getPosition().toFloat();
    // Field rectangles are offsets from the plate's corner; the full-width fields span x + 34 to x
    // + 446, the same margins paint uses for the title rule.
    return { p.x + 34, p.y + 81, 250, 30 };
}

juce::Rectangle<float> PresetMetaPlate::categoryBounds() const
{
    const auto p = plateBounds().getPosition().toFloat();
    return { p.x + 298, p.y + 81, 148, 30 };
}

juce::Rectangle<float> PresetMetaPlate::tagsBounds() const
{
    const auto p = plateBounds().getPosition().toFloat();
    return { p.x + 34, p.y + 139, 412, 30 };
}

juce::Rectangle<float> PresetMetaPlate::descriptionBounds() const
{
    const auto p = plateBounds().getPosition().toFloat();
    return { p.x + 34, p.y + 197, 412, 30 };
}

juce::Rectangle<float> PresetMetaPlate::saveBounds() const
{
    const auto p = plateBounds().getPosition().toFloat();
    // SAVE is as wide as its text plus 28 and ends at x + 446; CANCEL sits 8 pixels to its left.
    const auto s = std::ceil (textWidth (keyFont(), "SAVE")) + 28.0f;
    return { p.x + 446 - s, p.y + 248, s, 26 };
}

juce::Rectangle<float> PresetMetaPlate::cancelBounds() const
{
    const auto save = saveBounds();
    const auto c = std::ceil (textWidth (keyFont(), "CANCEL")) + 28.0f;
    return { save.getX() - (c + 8.0f), save.getY(), c, 26 };
}

PresetMetaPlate::TagLayout PresetMetaPlate::tagLayout() const
{
    // Lays chips left to right from x + 39. Each is as wide as its upper-cased text plus 26, and
    // the last slot e is the add-tag key or, while adding, 120 pixels for the field.
    TagLayout layout;
    const auto p = plateBounds().getPosition().toFloat();
    const float y = p.y + 144.0f;
    const float e = addingTag ? 120.0f : std::ceil (textWidth (chipFont(), kAddTagText)) + 16.0f;
    const float limit = p.x + 441.0f;
    float x = p.x + 39.0f;

    for (int i = 0; i < tags.size(); ++i)
    {
        const float c = std::ceil (textWidth (chipFont(), tags[i].toUpperCase())) + 26.0f;
        // The final tag needs no room for an overflow marker, since no tag follows it.
        const float marker = i == tags.size() - 1 ? 0.0f : 40.0f;
        // A chip fits only if it, a 6-pixel gap, the last slot and a 40-pixel overflow reserve all
        // end by x + 441. With 60-pixel chips and e = 80, chips start at 39, 105, 171 and 237; the
        // fifth would need 303 + 186 = 489 > 441, so four fit. The overflow marker goes at 303 and
        // the last slot at 343, ending at 423.
        if (limit < x + c + 6.0f + e + marker)
            break;
        layout.chips.add ({ x, y, c, 20.0f });
        ++layout.chipCount;
        x += c + 6.0f;
    }

    // Tags that did not fit are counted, not shown: paint writes "+N" in this box, and the last
    // slot moves 40 pixels further right.
    if (layout.chipCount < tags.size())
    {
        layout.overflow = { x, y, 34.0f, 20.0f };
        x += 40.0f;
    }

    layout.last = { x, y, e, 20.0f };
    return layout;
}

// The boxes sit 1 pixel inside the 250 and 412 pixel fields drawn for them; tagInput follows the
// last slot of the current layout.
void PresetMetaPlate::resized()
{
    const auto p = plateBounds().getPosition();
    nameBox.setBounds (p.x + 35, p.y + 82, 248, 28);
    descriptionBox.setBounds (p.x + 35, p.y + 198, 410, 28);
    tagInput.setBounds (addTagBounds().toNearestInt());
}

//==============================================================================
// Input
void PresetMetaPlate::setHoverTarget (int target)
{
    // Repainting only on a change keeps mouse movement inside one target from repainting the plate
    // at every step.
    if (target != hoverTarget)
    {
        hoverTarget = target;
        repaint();
    }
}

void PresetMetaPlate::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    int target = 0;

    if (saveBounds().contains (p))
        target = 1;
    else if (cancelBounds().contains (p))
        target = 2;
    else if (categoryBounds().contains (p))
        target = 4;
    else
    {
        const auto layout = tagLayout();
        // The add-tag slot has a hover state only while idle; chips are tested afterwards, so a
        // chip wins wherever the two could overlap.
        if (! addingTag && layout.last.contains (p))
            target = 3;
        for (int i = 0; i < layout.chipCount; ++i)
            if (layout.chips[i].contains (p))
                target = 10 + i;
    }

    setHoverTarget (target);
}

void PresetMetaPlate::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;

    // Order matters: keys and the category field first, then a click on a chip removes that tag.
    if (saveBounds().contains (p))
        return save();
    if (cancelBounds().contains (p))
        return close();
    if (categoryBounds().contains (p))
        return showCategoryMenu();

    const auto layout = tagLayout();
    for (int i = 0; i < layout.chipCount; ++i)
        if (layout.chips[i].contains (p))
            return removeTag (i);

    // While adding, the only other active spot is in the tag field's row to the right of it, where
    // paint shows the completion hint. A click there takes the completion, and any other click
    // does nothing; because a click on the plate does not take keyboard focus, the field stays
    // open.
    if (addingTag)
    {
        const auto field = tagInput.getBounds().toFloat();
        if (p.y >= field.getY() && p.y <= field.getBottom() && p.x > field.getRight())
            if (const auto completion = tagCompletion(); completion.isNotEmpty())
            {
                tagInput.setText (completion, false);
                commitTagInput();
            }
        return;
    }

    // A click on the idle add-tag slot or anywhere in the tags field opens the tag field.
    if (layout.last.contains (p) || tagsBounds().contains (p))
        startAddingTag();
}

bool PresetMetaPlate::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Shift, Ctrl or Alt turns off all three shortcuts.
    const bool plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());

    if (plain && key.getKeyCode() == juce::KeyPress::returnKey)
        save();
    else if (plain && key.getKeyCode() == juce::KeyPress::escapeKey)
        close();
    else if (plain && key.getKeyCode() == juce::KeyPress::tabKey && addingTag)
    {
        if (const auto completion = tagCompletion(); completion.isNotEmpty())
        {
            tagInput.setText (completion, false);
            commitTagInput();
        }
    }

    // Every key is reported as handled, so no key press reaches the host's components beneath the
    // plate.
    return true;
}

void PresetMetaPlate::textEditorTextChanged (juce::TextEditor& editor)
{
    // A further check for a comma still in the field when the change message arrives; a comma
    // already handled through onTextInserted is gone by then, because commitTagInput empties the
    // field.
    if (&editor == &tagInput && tagInput.getText().containsChar (','))
        commitTagInput();
    // Always repaints, since the completion hint depends on what was typed.
    repaint();
}

void PresetMetaPlate::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // Return in a tag field with text commits the tag and keeps the plate open; Return anywhere
    // else, or in an empty tag field, saves.
    if (&editor == &tagInput && tagInput.getText().trim().isNotEmpty())
        commitTagInput();
    else
        save();
}

void PresetMetaPlate::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    // The first Escape clears a typed tag and the second closes the plate.
    if (&editor == &tagInput && tagInput.getText().isNotEmpty())
    {
        clearTagInput();
        repaint();
        return;
    }
    close();
}

void PresetMetaPlate::textEditorFocusLost (juce::TextEditor& editor)
{
    // Once closing has begun, focus losses leave the tags and the layout as they are.
    if (&editor != &tagInput || closing)
        return;

    // Leaving the tag field keeps what was typed as tags instead of dropping it, then hides the
    // field.
    if (tagInput.getText().trim().isNotEmpty())
        commitTagInput();
    addingTag = false;
    tagInput.setVisible (false);
    resized();
    repaint();
}

void PresetMetaPlate::componentBeingDeleted (juce::Component& component)
{
    // The host is going away, and the plate, its child, goes with it at once; host is cleared
    // first so the destructor does not try to remove the listener a second time.
    component.removeComponentListener (this);
    host = nullptr;
    delete this;
}

//==============================================================================
// Painting
void PresetMetaPlate::drawField (juce::Graphics& g, juce::Rectangle<float> r, bool highlighted) const
{
    juce::Path path;
    path.addRoundedRectangle (r, 5.0f);
    g.setColour (theme::tintedMenuBackground().withAlpha ((juce::uint8) 0x8c));
    g.fillPath (path);
    drawPathShadow (g, path, juce::Colours::black.withAlpha ((juce::uint8) 0x73), 0.0f, 1.0f, 3.0f);

    juce::Colour rim = theme::sheen().withAlpha ((juce::uint8) 0x17);
    if (highlighted)
    {
        g.setColour (theme::accent().withAlpha ((juce::uint8) 0x1f));
        g.drawRoundedRectangle (r.expanded (1.0f), 6.0f, 2.0f);
        rim = theme::accent().withAlpha ((juce::uint8) 0x8c);
    }
    g.setColour (rim);
    g.drawRoundedRectangle (r.reduced (0.5f), 5.0f, 1.0f);
}

void PresetMetaPlate::drawPlateKey (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool hovered,
                                    bool accent) const
{
    juce::Path path;
    path.addRoundedRectangle (r, 5.0f);
    drawPathDropShadow (g, path, juce::Colours::black.withAlpha ((juce::uint8) 0x73), 0.0f, 2.0f, 6.0f);

    // Hovering lifts both ends of the sheen gradient by 0.06; accent colours the rim and the
    // label, as SAVE uses it.
    const float d = hovered ? 0.06f : 0.0f;
    g.setGradientFill (juce::ColourGradient (theme::sheen().withAlpha (0.16f + d), 0.0f, r.getY(),
                                             theme::sheen().withAlpha (0.04f + d), 0.0f, r.getBottom(), false));
    g.fillPath (path);
    drawPathShadow (g, path, theme::sheen().withAlpha ((juce::uint8) 0x40), 0.0f, 1.0f, 0.0f);

    g.setColour (accent ? theme::accent().withAlpha ((juce::uint8) 0x73) : theme::sheen().withAlpha ((juce::uint8) 0x2e));
    g.drawRoundedRectangle (r.reduced (0.5f), 5.0f, 1.0f);

    g.setColour (accent ? theme::accentPale() : theme::tintedText());
    drawSymbolText (g, text, r, juce::Justification::centred, keyFont(), false);
}

void PresetMetaPlate::drawScrew (juce::Graphics& g, float cx, float cy) const
{
    // The head is 12 pixels centred on (cx, cy), over a wider faint halo and an offset dark
    // shadow.
    const float a = cx - 6.0f, b = cy - 6.0f;
    g.setColour (theme::sheen().withAlpha ((juce::uint8) 0x0f));
    g.fillEllipse (a - 3.0f, b - 3.0f, 18.0f, 18.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.fillEllipse (a - 0.5f, b + 1.5f, 13.0f, 13.0f);

    juce::ColourGradient head (theme::tintedScrewLight(), a + 4.2f, b + 3.6f, theme::tintedScrewShade(), a + 4.2f + 9.6f,
                               b + 3.6f, true);
    head.addColour (0.5625, theme::tintedTextDim());
    g.setGradientFill (head);
    g.fillEllipse (a, b, 12.0f, 12.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.drawEllipse (a + 0.5f, b + 0.5f, 11.0f, 11.0f, 1.0f);
}

void PresetMetaPlate::paint (juce::Graphics& g)
{
    const auto whole = getLocalBounds().toFloat();
    const auto plate = plateBounds().toFloat();
    const float px = plate.getX(), py = plate.getY();

    // The backdrop is missing when the host had no size or its snapshot was invalid; the veil is
    // painted either way.
    if (backdrop.isValid())
        g.drawImage (backdrop, whole, juce::RectanglePlacement::stretchToFit);
    g.fillAll (theme::tintedMenuBackground().withAlpha (0.6f));

    juce::Path platePath;
    platePath.addRoundedRectangle (plate, 10.0f);
    drawPathDropShadow (g, platePath, juce::Colours::black.withAlpha (0.73f), 0.0f, 18.0f, 40.0f);

    {
        // Inside the plate's outline the backdrop is drawn again over the veil, then tinted, given
        // a corner sheen and 1-pixel stripes every 3 pixels, so the plate looks clearer than what
        // surrounds it.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (platePath);
        if (backdrop.isValid())
            g.drawImage (backdrop, whole, juce::RectanglePlacement::stretchToFit);
        g.setGradientFill (juce::ColourGradient (theme::tintedWidgetBackground().withAlpha (0.72f), 0.0f, py,
                                                 theme::tintedMenuBackground().withAlpha (0.82f), 0.0f, py + 296.0f, false));
        g.fillRect (plate);
        g.setGradientFill (juce::ColourGradient (theme::sheen().withAlpha (0.1f), px, py, theme::sheen().withAlpha (0.0f),
                                                 px + 62.016f, py + 105.7312f, false));
        g.fillRect (plate);
        g.setColour (theme::sheen().withAlpha (0.015f));
        for (float x = px; x < px + 480.0f; x += 3.0f)
            g.fillRect (juce::Rectangle<float> (x, py, 1.0f, 296.0f));
    }

    drawPathShadow (g, platePath, theme::sheen().withAlpha (0.28f), 0.0f, 1.0f, 0.0f);
    g.setColour (theme::sheen().withAlpha (0.12f));
    g.drawRoundedRectangle ({ px + 1.5f, py + 1.5f, 477.0f, 293.0f }, 9.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle ({ px + 0.5f, py + 0.5f, 479.0f, 295.0f }, 10.0f, 1.0f);

    // Four screws, 17 pixels in from each corner.
    for (auto [sx, sy] : std::initializer_list<std::pair<float, float>> { { 17.0f, 17.0f }, { 463.0f, 17.0f }, { 17.0f, 279.0f }, { 463.0f, 279.0f } })
        drawScrew (g, px + sx, py + sy);

    drawTextAt (g, title.toUpperCase(), px + 34.0f, py + 24.0f, 18.0f, 0, makeFont (2, 15.0f, 0.16f), theme::tintedText());
    {
        juce::ColourGradient rule (theme::sheen().withAlpha (0.0f), px + 34.0f, 0.0f, theme::sheen().withAlpha (0.0f), px + 446.0f,
                                   0.0f, false);
        rule.addColour (0.5, theme::sheen().withAlpha (0.22f));
        g.setGradientFill (rule);
        g.fillRect (juce::Rectangle<float> (px + 34.0f, py + 50.0f, 412.0f, 1.0f));
    }

    const auto labelFont = makeFont (1, 9.0f, 0.3f);
    g.setColour (theme::tintedTextDim());
    g.setFont (labelFont);
    for (auto [text, lx, ly] : std::initializer_list<std::tuple<const char*, float, float>> {
             { "NAME", 34.0f, 64.0f }, { "CATEGORY", 298.0f, 64.0f }, { "TAGS", 34.0f, 122.0f }, { "DESCRIPTION", 34.0f, 180.0f } })
        g.drawText (text, juce::Rectangle<float> (px + lx, py + ly, textWidth (labelFont, text) + 4.0f, 12.0f),
                    juce::Justification::centredLeft, false);

    // The name field lights up only for a new preset, since an existing name is read-only; the
    // category field lights on hover, not focus.
    drawField (g, nameBounds(), isNew && nameBox.hasKeyboardFocus (true));
    drawField (g, categoryBounds(), hoverTarget == 4);
    drawField (g, tagsBounds(), tagInput.hasKeyboardFocus (true));
    drawField (g, descriptionBounds(), descriptionBox.hasKeyboardFocus (true));

    const auto cat = categoryBounds();
    drawTextAt (g, options.categories[categoryIndex], cat.getX() + 10.0f, cat.getY(), 30.0f, 0, makeFont (2, 15.0f, 0.02f),
                theme::tintedText());
    drawTextAt (g, juce::String::fromUTF8 ("\xe2\x96\xbe"), cat.getRight() - 12.0f, cat.getY(), 30.0f, 1, makeFont (4, 13.0f, 0.0f),
                theme::accentPale());

    const auto layout = tagLayout();
    const auto font = chipFont();
    for (int i = 0; i < layout.chipCount; ++i)
    {
        const auto chip = layout.chips[i];
        const bool hovered = hoverTarget == 10 + i;
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (chip, 4.0f);
        g.setColour (theme::sheen().withAlpha (hovered ? 0.24f : 0.12f));
        g.drawRoundedRectangle (chip.reduced (0.5f), 4.0f, 1.0f);
        const auto text = tags[i].toUpperCase();
        g.setColour (theme::tintedTextSoft());
        g.setFont (font);
        g.drawText (text, juce::Rectangle<float> (chip.getX() + 8.0f, chip.getY(), textWidth (font, text) + 4.0f, 20.0f),
                    juce::Justification::centredLeft, false);
        drawTextAt (g, juce::String::fromUTF8 ("\xc3\x97"), chip.getRight() - 9.0f, chip.getY(), 20.0f, 1, makeFont (4, 12.0f, 0.0f),
                    hovered ? theme::accentPale() : theme::tintedTextDim());
    }

    // Drawn only when tagLayout reserved an overflow box.
    if (! layout.overflow.isEmpty())
    {
        g.setColour (theme::tintedTextDim());
        g.setFont (font);
        g.drawText ("+" + juce::String (tags.size() - layout.chipCount), layout.overflow, juce::Justification::centred, false);
    }

    const auto last = layout.last;
    // Idle, the last slot is a dashed add-tag key; while adding, it is a dark box with an accent
    // rim under tagInput, and the completion hint is drawn 8 pixels to its right, where mouseDown
    // accepts a click.
    if (! addingTag)
    {
        const bool hovered = hoverTarget == 3;
        juce::Path outline, dashed;
        outline.addRoundedRectangle (last.reduced (0.5f), 4.0f);
        const float dashes[] = { 3.0f, 2.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (theme::sheen().withAlpha (hovered ? 0.35f : 0.2f));
        g.fillPath (dashed);
        g.setColour (hovered ? theme::tintedTextSoft() : theme::tintedTextDim());
        g.setFont (font);
        g.drawText (kAddTagText, last, juce::Justification::centred, false);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (last, 4.0f);
        g.setColour (theme::accent().withAlpha ((juce::uint8) 0x73));
        g.drawRoundedRectangle (last.reduced (0.5f), 4.0f, 1.0f);

        if (const auto completion = tagCompletion(); completion.isNotEmpty())
            drawTextAt (g, juce::String::fromUTF8 ("\xe2\x87\xa5 ") + completion.toUpperCase(), last.getRight() + 8.0f, last.getY(),
                        20.0f, 0, font, theme::tintedTextDim());
    }

    drawPlateKey (g, cancelBounds(), "CANCEL", hoverTarget == 2, false);
    drawPlateKey (g, saveBounds(), "SAVE", hoverTarget == 1, true);
}

//==============================================================================
PresetMetaPlate* openPresetMetaPlate (juce::Component& host, const juce::String& title, bool isNew,
                                      const PresetMetaPlate::Values& values, PresetMetaPlate::Options options,
                                      PresetMetaPlate::SaveCallback onSave, float scale)
{
    // Without a sized host the blurred image stays null and the plate paints only its veil. The
    // snapshot is made an ARGB software image and blurred with a 13-tap Gaussian kernel into a new
    // image of the same size.
    juce::Image blurred;
    if (host.getWidth() > 0 && host.getHeight() > 0)
    {
        auto snapshot = juce::SoftwareImageType().convert (
            snapshotUnderGlass (host, 0.5f).convertedToFormat (juce::Image::ARGB));
        if (snapshot.isValid())
        {
            blurred = juce::Image (juce::Image::ARGB, snapshot.getWidth(), snapshot.getHeight(), true);
            juce::ImageConvolutionKernel kernel (13);
            kernel.createGaussianBlur (6.0f);
            kernel.applyToImage (blurred, snapshot, snapshot.getBounds());
        }
    }

    // A scale of zero or below would divide by zero or flip the plate, so it becomes 1.
    if (scale <= 0.0f)
        scale = 1.0f;

    auto* plate = new PresetMetaPlate (blurred, title, isNew, values, std::move (options), std::move (onSave));
    // The plate is sized in unscaled units and then scaled back up to cover the host: a 1200 by
    // 800 host at scale 1.5 gives a plate 800 by 533 that draws at about 1200 by 800.
    plate->setBounds (0, 0, juce::roundToInt ((float) host.getWidth() / scale), juce::roundToInt ((float) host.getHeight() / scale));
    plate->setTransform (juce::AffineTransform::scale (scale));
    host.addAndMakeVisible (plate);
    // Recording the host and listening to it is what lets the plate delete itself when the host is
    // deleted.
    plate->host = &host;
    host.addComponentListener (plate);
    plate->toFront (plate->isShowing());

    // A new preset's suggested name is selected, so typing replaces it.
    if (isNew)
        plate->nameBox.selectAll();

    // Focus goes to the name for a new preset, and to the description otherwise, since that name
    // cannot be edited.
    if (plate->isShowing())
        (isNew ? plate->nameBox : plate->descriptionBox).grabKeyboardFocus();

    // The plate deletes itself on close or with its host, after which this pointer dangles.
    return plate;
}
} // namespace vemo
