// Drives a window the way a user does for the preset tests: presses, double clicks, right clicks,
// wheel turns and keys delivered through the window's peer, so hit tests, double-click detection,
// focus and modal blocking are JUCE's own; and PNG renders for a person to look at.
#pragma once

#include "tests/platform/MessagePump.h"
#include "tests/ui/UiEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <dlfcn.h>

namespace pointer
{
// JUCE installs its X error handler only in stand-alone applications; a test program gets Xlib's default,
// which ends the process on the first failed request (a bare X server lacks atoms JUCE asks for, such as
// WM_PROTOCOLS). Ignore such errors as a JUCE application does.
inline void ignoreXErrors()
{
    static const bool installed = [] {
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        {
            using Handler = int (*) (void*, void*);
            using SetHandler = Handler (*) (Handler);
            if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                set ([] (void*, void*) { return 0; });
        }
        return true;
    }();
    juce::ignoreUnused (installed);
}

// Shows `component` as a top-level window for the lifetime of the guard. With a title bar: a borderless
// window makes JUCE set a window-type atom a bare X server may lack.
struct OnDesktop : uitest::OnDesktop
{
    explicit OnDesktop (juce::Component& c, int x = 20, int y = 20)
        : uitest::OnDesktop (withXErrorsIgnored (c), x, y, juce::ComponentPeer::windowHasTitleBar)
    {
    }

private:
    static juce::Component& withXErrorsIgnored (juce::Component& c)
    {
        ignoreXErrors();
        return c;
    }
};

inline juce::int64& clock()
{
    static juce::int64 time = 10000;
    return time;
}

inline juce::Point<float> inPeer (juce::ComponentPeer& peer, juce::Component& target, juce::Point<float> local)
{
    return peer.getComponent().getLocalPoint (&target, local);
}

// One press and release; `gapMs` after the previous one (a small gap makes a double click).
inline void press (juce::Component& target, juce::Point<float> local, juce::ModifierKeys button, int gapMs = 1000)
{
    auto* peer = target.getPeer();
    if (peer == nullptr)
        return;
    const auto at = inPeer (*peer, target, local);
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    auto& time = clock();
    time += gapMs;
    peer->handleMouseEvent (source, at, {}, 0.0f, 0.0f, time);
    peer->handleMouseEvent (source, at, button, 1.0f, 0.0f, time + 2);
    peer->handleMouseEvent (source, at, {}, 0.0f, 0.0f, time + 20);
    time += 20;
}

inline void click (juce::Component& target, juce::Point<float> local)
{
    press (target, local, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
}

// Two presses 120 ms apart at the same point, pumping messages between them as a real loop would.
inline void doubleClick (juce::Component& target, juce::Point<float> local)
{
    click (target, local);
    pumpMessagesFor (5);
    // The first press may have closed the window part under the mouse: the second goes to whatever
    // the window now shows there.
    if (target.getPeer() != nullptr)
        press (target, local, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 100);
}

inline void doubleClickInWindow (juce::Component& window, juce::Point<float> local)
{
    click (window, local);
    pumpMessagesFor (5);
    press (window, local, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 100);
}

inline void rightClick (juce::Component& target, juce::Point<float> local)
{
    press (target, local, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
}

inline void hover (juce::Component& target, juce::Point<float> local)
{
    if (auto* peer = target.getPeer())
    {
        auto& time = clock();
        time += 50;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer (*peer, target, local), {}, 0.0f, 0.0f, time);
    }
}

inline void wheel (juce::Component& target, juce::Point<float> local, float deltaX, float deltaY)
{
    if (auto* peer = target.getPeer())
    {
        hover (target, local);
        juce::MouseWheelDetails details { deltaX, deltaY, false, false, false };
        auto& time = clock();
        time += 50;
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inPeer (*peer, target, local), time, details);
    }
}

// The component that last had the keyboard focus here. Tests run in parallel share one X display, and
// another test's window may take the focus away; keys put it back first, as the user's window had it.
inline juce::Component::SafePointer<juce::Component>& lastFocused()
{
    static juce::Component::SafePointer<juce::Component> component;
    return component;
}

inline bool focus (juce::Component& c)
{
    lastFocused() = &c;
    return uitest::focus (c);
}

// A key press; text fields tell their listeners on a later message, so those are delivered too.
inline bool key (juce::Component& anyInWindow, const juce::KeyPress& k)
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        lastFocused() = focused;
    else if (auto* last = lastFocused().getComponent(); last != nullptr && last->isShowing())
        focus (*last);
    auto* peer = anyInWindow.getPeer();
    const auto used = peer != nullptr && peer->handleKeyPress (k);
    pumpMessagesFor (3);
    return used;
}

// A key to an open popup menu: its window takes keys without holding the focus.
inline bool menuKey (juce::Component& menu, int keyCode)
{
    auto* peer = menu.getPeer();
    const auto used = peer != nullptr && peer->handleKeyPress (juce::KeyPress (keyCode));
    pumpMessagesFor (3);
    return used;
}

inline bool key (juce::Component& anyInWindow, int keyCode, juce::ModifierKeys mods = {})
{
    return key (anyInWindow, juce::KeyPress (keyCode, mods, 0));
}

// Types text into the focused component of the window, one character at a time.
inline void type (juce::Component& anyInWindow, const juce::String& text)
{
    for (auto c : text)
        key (anyInWindow, juce::KeyPress (0, {}, c));
}

using uitest::dismissAllDialogs;
using uitest::renderFolder;
using uitest::savePng;
using uitest::topModal;

// The window as it is on screen (children, dialogs on the desktop excluded) at `scale`.
inline bool savePng (juce::Component& c, float scale, const juce::String& name)
{
    return savePng (uitest::render (c, scale), name);
}

// The window with windows shown over it (menus, dialogs) drawn where they are on screen, at `scale`.
inline bool saveScreenPng (juce::Component& window, juce::Array<juce::Component*> over, float scale, const juce::String& name)
{
    auto image = window.createComponentSnapshot (window.getLocalBounds(), true, scale);
    {
        juce::Graphics g (image);
        for (auto* c : over)
        {
            if (c == nullptr)
                continue;
            const auto offset = (c->getScreenPosition() - window.getScreenPosition()).toFloat() * scale;
            const auto top = c->createComponentSnapshot (c->getLocalBounds(), true, scale);
            g.drawImageAt (top, juce::roundToInt (offset.x), juce::roundToInt (offset.y));
        }
    }
    return savePng (image, name);
}

// The visible desktop window that is neither `except` nor a child of it, added last (a menu or dialog).
inline juce::Component* newestWindow (juce::Component& except)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != &except && c->isVisible())
            return c;
    return nullptr;
}

// The entries of an open popup menu window, top to bottom.
inline juce::Array<juce::Component*> menuEntries (juce::Component& menu)
{
    juce::Array<juce::Component*> entries;
    for (auto* child : menu.getChildren())
        if (child->isVisible() && child->getHeight() > 0)
            entries.add (child);
    std::sort (entries.begin(), entries.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
    return entries;
}
} // namespace pointer

namespace pointer
{
// The entry of an open popup menu window whose text is `text`, or null.
inline juce::Component* menuEntry (juce::Component& menu, const juce::String& text)
{
    for (auto* entry : menuEntries (menu))
        if (auto* handler = entry->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
            return entry;
    return nullptr;
}

} // namespace pointer
