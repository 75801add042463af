// The X server's own pointer, moved as a mouse moves it: the server sends the motion and crossing events
// to whichever window now lies under it (a popup menu's own window, for example), and JUCE reads the
// pointer's position from the server, as it does for a user's mouse. Where things are on the screen is
// read from the server too, in the physical pixels the pointer moves in, and so is what the screen shows.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace serverpointer
{
/** Moves the pointer to a point in root (physical screen) coordinates; false without an X display. */
bool moveTo (juce::Point<int> rootPosition);

/** Rests the pointer on a point of the component, given in its own units, until JUCE finds the component
    (or one of its children) under the mouse; false when that never happens. */
bool restOn (juce::Component& component, juce::Point<float> local);

/** Where the component lies on the X screen, from its window's place and size there; empty when its
    window is not on the screen. */
juce::Rectangle<int> onScreen (juce::Component& component);

/** The component drawn at the pixel scale the screen shows it at (its window's physical pixels per unit). */
juce::Image asShown (juce::Component& component);

/** The windows as the screen shows them, each at its own scale and place, later ones over earlier ones;
    `area` becomes the part of the screen the image covers. */
juce::Image screenOf (const juce::Array<juce::Component*>& windows, juce::Rectangle<int>& area);

/** What the X server shows in an area of the screen (root coordinates); invalid when it cannot. */
juce::Image grab (juce::Rectangle<int> rootArea);
} // namespace serverpointer
