// Windows that show over the editor without ever taking the keyboard from it: popup menus. A click on
// such a window would otherwise move the X input focus to it, and when it closes the editor's window
// gets the focus back late, after whatever the click opened has taken it, and hands it back to the
// component that had it before the menu.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemo
{
/** Makes the window's native peer refuse the X input focus that JUCE asks for when it is clicked.
    The window still gets its pointer events; its keys come through the window that keeps the focus. */
void keepFocusElsewhere (juce::Component& window);
} // namespace vemo
