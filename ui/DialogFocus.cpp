#include "ui/DialogFocus.h"

namespace vemo
{
void typeInto (juce::Component& dialog, juce::TextEditor& field)
{
    // JUCE gives a window that gets the focus to the window itself when it wants it, else to its first
    // child in focus order: the field comes first, and the window passes the focus on.
    dialog.setWantsKeyboardFocus (false);
    field.setExplicitFocusOrder (1);
    field.selectAll();

    if (field.isShowing())
        field.grabKeyboardFocus();
}

juce::TextEditor* firstTextField (juce::Component& dialog)
{
    for (auto* child : dialog.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && ! field->isReadOnly() && field->isVisible())
            return field;

    for (auto* child : dialog.getChildren())
        if (auto* field = firstTextField (*child))
            return field;

    return nullptr;
}
} // namespace vemo
