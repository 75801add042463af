// What the editor tells the user about its instance (the top bar's preset display, slots, undo and
// badge), the update notices, the message box and the editor's keyboard shortcuts.
#include "editor/BrisalEditor.h"

#include "online/UpdateTexts.h"
#include "ui/Dialogs.h"

namespace
{
juce::String arrowLabel (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); }
} // namespace

void BrisalEditor::updatePresetDisplay()
{
    auto& platform = brisalProcessor.getPlatform();

    const auto bank = platform.currentBank();
    // Any bank other than user and file is shown as FACTORY.
    const juce::String tag = bank == tessara::PresetBank::user ? "USER" : bank == tessara::PresetBank::file ? "FILE" : "FACTORY";
    topBar.setPreset (platform.currentName(), tag);

    topBar.setUndoRedoEnabled (platform.canUndo(), platform.canRedo());

    const auto slot = platform.currentSlot();
    // The slot button's label follows the current slot: slot 1 gets one label and every other slot
    // the other.
    topBar.setSlot (slot, slot == 1 ? arrowLabel ("B \xe2\x86\x92 A") : arrowLabel ("A \xe2\x86\x92 B"));

    // Read under the checker's lock: its job thread writes the result.
    const auto badge = vemo::online::currentBadgeText();

    // The top bar is only touched when the badge text has changed.
    if (badge != topBar.getBadgeText())
        topBar.setBadgeText (badge);
}

namespace
{
void showUpdateAlertFor (BrisalEditor& editor, const vemo::online::UpdateInfo& info)
{
    vemo::showUpdateAlert (&editor.getView(), &editor.getMenuLook(), vemo::online::updateAlertTitle(),
                           vemo::online::updateAlertText (info), info.download);
}
} // namespace

void BrisalEditor::statusBadgeClicked()
{
    // Only an update badge opens the alert. Other badge kinds ignore the click.
    if (vemo::online::badgeKind (topBar.getBadgeText()) != vemo::online::BadgeKind::update)
        return;

    // A copy taken under the checker's lock.
    showUpdateAlertFor (*this, vemo::online::UpdateChecker::instance().getInfo());
}

void BrisalEditor::notifyUpdateAvailable (const vemo::online::UpdateInfo& info)
{
    if (pendingStatus != nullptr)
    {
        // A moved-from std::function is left in an unspecified state, so it is cleared explicitly.
        // Clearing before the call means the callback is answered once even if it opens a new
        // check.
        auto status = std::move (pendingStatus);
        pendingStatus = nullptr;
        status ("Version " + info.latest + " is available.");
    }

    // The alert shows whether or not a status callback was waiting.
    showUpdateAlertFor (*this, info);
}

void BrisalEditor::deliverMessage (const juce::String& text)
{
    // A waiting status callback, from the about card's check, takes the message in place of the
    // message box.
    if (pendingStatus != nullptr)
    {
        auto status = std::move (pendingStatus);
        pendingStatus = nullptr;
        status (text);
        return;
    }

    showMessage (text);
}

void BrisalEditor::showMessage (const juce::String& text)
{
    vemo::showMessage (&view, &menuLook, "BRISAL EQ", text);
}

bool BrisalEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Only Ctrl chords are handled here. Returning false passes every other key on.
    if (! mods.isCtrlDown())
        return false;

    // Upper-cased, so a key code reported in either case matches.
    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    auto& platform = brisalProcessor.getPlatform();

    if (code == 'Z')
    {
        // Ctrl+Shift+Z redoes and Ctrl+Z undoes.
        if (mods.isShiftDown())
            platform.redo();
        else
            platform.undo();

        return true;
    }

    // Ctrl+Y redoes; Ctrl+Shift+Y falls through unhandled.
    if (code == 'Y' && ! mods.isShiftDown())
    {
        platform.redo();
        return true;
    }

    // Only Ctrl+Shift+C copies the slot; plain Ctrl+C is left to others.
    if (code == 'C' && mods.isShiftDown())
    {
        copySlot();
        return true;
    }

    return false;
}
