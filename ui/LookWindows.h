// The windows an editor leaves on the desktop that paint with its look-and-feel: popup menus, dialogs and
// choosers are windows of their own and outlive the editor unless they are closed before its look goes.
// Also the process default look, which every open editor sets and which passes on to the editor still open.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemo
{
// Makes `look` the process default until closeWindowsUsing is called for it. The looks made default
// before it, while they are still open, take the default back in turn.
void makeDefaultLook (juce::LookAndFeel& look);

// Stops `look` being the default, handing the default to the look made default most recently that is still
// open (none when no other is), then closes, unanswered, every popup menu and modal window on the desktop
// that paints with `look` and takes `look` from every desktop window still holding it. A window that only
// paints with the default is left alone: it belongs to whoever opened it, and paints with the next default.
// `owner`'s own window is left alone too. Afterwards nothing on the desktop refers to `look`.
void closeWindowsUsing (juce::LookAndFeel& look, const juce::Component& owner);
} // namespace vemo
