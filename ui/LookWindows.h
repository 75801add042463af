// The windows an editor leaves on the desktop that paint with its look-and-feel: popup menus, dialogs and
// choosers are windows of their own and outlive the editor unless they are closed before its look goes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemo
{
// Closes, unanswered, every popup menu and modal window on the desktop that paints with `look` (also one
// that paints with the process default while `look` is that default), takes `look` from every desktop
// window still holding it, and stops `look` being the default. `owner`'s own window is left alone.
// Afterwards nothing on the desktop refers to `look`.
void closeWindowsUsing (juce::LookAndFeel& look, const juce::Component& owner);
} // namespace vemo
