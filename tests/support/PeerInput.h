// Mouse input as the window system delivers it: a component shown in a real window on the (virtual)
// display, presses, moves and releases handed to the window's peer, so that JUCE's own mouse source
// decides what is a click, a drag or a popup-menu click. Also saves images for a person to look at.
#pragma once

#include "tests/platform/MessagePump.h"
#include "tests/ui/UiEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace peerinput
{
// Shows the component as a top-level window for the guard's lifetime.
using ShownOnDesktop = uitest::OnDesktop;

// One pointer that keeps its own clock, so that presses are not mistaken for long holds.
class Pointer
{
public:
    explicit Pointer (juce::Component& window) : component (window) {}

    void move (juce::Point<float> p) { send (p, heldButtons); }
    void press (juce::Point<float> p, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        heldButtons = buttons;
        send (p, heldButtons);
    }
    void release (juce::Point<float> p)
    {
        heldButtons = {};
        send (p, heldButtons);
    }
    void click (juce::Point<float> p, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        move (p);
        press (p, buttons);
        release (p);
        pumpMessagesFor (5);
    }
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        move (from);
        press (from);
        const auto step = (to - from) / 8.0f;
        for (int i = 1; i <= 8; ++i)
            move (from + step * (float) i);
        release (to);
        pumpMessagesFor (5);
    }

private:
    void send (juce::Point<float> p, juce::ModifierKeys buttons)
    {
        time += 10;
        if (auto* peer = component.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component& component;
    juce::ModifierKeys heldButtons;
    juce::int64 time = juce::Time::currentTimeMillis();
};

using uitest::renderFolder;
using uitest::savePng;

// The component drawn at a pixel scale, as a window on a display of that scale would draw it.
inline juce::Image renderAt (juce::Component& c, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}
} // namespace peerinput
