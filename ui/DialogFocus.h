// Which part of a dialog takes the keys. A dialog that asks for text gives its field the keyboard with the
// text selected, so that typing replaces it: when the dialog opens, and again whenever its window is given
// the focus later (a window manager gives it once it has mapped the window, after JUCE asked for it).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemo
{
/** The field takes the keys whenever the dialog window does: the dialog hands the focus on to it. */
void typeInto (juce::Component& dialog, juce::TextEditor& field);

/** The dialog's first field that can be typed into (children first, in the order they were added). */
juce::TextEditor* firstTextField (juce::Component& dialog);
} // namespace vemo
