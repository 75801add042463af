// Drives components the way a user does: a real window on the (virtual) display, mouse presses and keys
// delivered through the window's peer, so hit-testing, focus and key routing are JUCE's own. Also saves
// renders as PNG files under the build folder (tests/ui-renders) for a person to look at.
#pragma once

#include "tests/platform/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{
// Shows `component` as a top-level window at (x, y), with the peer's `styleFlags`, for the lifetime of the guard.
// A component deleted while the guard lives (an editor a test closes) is left alone.
struct OnDesktop
{
    explicit OnDesktop (juce::Component& c, int x = 40, int y = 40, int styleFlags = juce::ComponentPeer::windowIsTemporary)
        : component (&c)
    {
        c.setTopLeftPosition (x, y);
        c.addToDesktop (styleFlags);
        c.setVisible (true);
        pumpMessagesFor (30);
    }

    ~OnDesktop()
    {
        if (component != nullptr && component->isOnDesktop())
            component->removeFromDesktop();
    }

    OnDesktop (const OnDesktop&) = delete;
    OnDesktop& operator= (const OnDesktop&) = delete;

    juce::Component::SafePointer<juce::Component> component;
};

// Gives `c` the keyboard focus, waiting for the window system to make its window the focused one.
inline bool focus (juce::Component& c)
{
    for (int attempt = 0; attempt < 50 && ! c.hasKeyboardFocus (false); ++attempt)
    {
        if (auto* peer = c.getPeer())
            peer->grabFocus();
        c.grabKeyboardFocus();
        pumpMessagesFor (10);
    }
    return c.hasKeyboardFocus (false);
}

inline juce::ComponentPeer* peerOf (juce::Component& c)
{
    return c.getPeer();
}

// A key as the window system delivers it to `focused`, the component its owner gave the focus: through
// the window's peer, which routes it to the focused component and up through its parents. Tests share one
// display, so another test's window may have taken the system focus meanwhile: then the key takes the
// same road by hand, from `focused` upwards.
inline bool pressKey (juce::Component& focused, const juce::KeyPress& key)
{
    auto* peer = peerOf (focused);
    if (peer != nullptr && focused.hasKeyboardFocus (true))
        return peer->handleKeyPress (key);
    for (auto* c = &focused; c != nullptr; c = c->getParentComponent())
        if (c->keyPressed (key))
            return true;
    return false;
}

inline bool pressKey (juce::Component& focused, int keyCode, juce::ModifierKeys mods = {})
{
    return pressKey (focused, juce::KeyPress (keyCode, mods, 0));
}

// A left click at a point of `target`, in `target`'s own coordinates, through its window's peer.
inline void click (juce::Component& target, juce::Point<float> local)
{
    auto* peer = peerOf (target);
    if (peer == nullptr)
        return;
    const auto inPeer = peer->getComponent().getLocalPoint (&target, local);
    static juce::int64 time = 1000;
    auto source = juce::MouseInputSource::InputSourceType::mouse;
    const auto none = juce::ModifierKeys();
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    time += 1000; // far apart, so presses never count as double clicks
    peer->handleMouseEvent (source, inPeer, none, 0.0f, 0.0f, time);
    peer->handleMouseEvent (source, inPeer, left, 1.0f, 0.0f, time + 5);
    peer->handleMouseEvent (source, inPeer, none, 0.0f, 0.0f, time + 60);
    pumpMessagesFor (5);
}

// Moves the mouse (no button) to a point of `target`.
inline void hover (juce::Component& target, juce::Point<float> local)
{
    if (auto* peer = peerOf (target))
    {
        static juce::int64 time = 500000;
        time += 100;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->getComponent().getLocalPoint (&target, local), {}, 0.0f, 0.0f, time);
    }
}

// The component and its children as drawn at `scale`.
inline juce::Image render (juce::Component& c, float scale)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}

inline juce::File renderFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("ui-renders");
    folder.createDirectory();
    return folder;
}

inline bool savePng (const juce::Image& image, const juce::String& name)
{
    auto file = renderFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return image.isValid() && out.openedOk() && png.writeImageToStream (image, out);
}

// The topmost modal component (an open dialog), or null.
inline juce::Component* topModal()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    return manager->getNumModalComponents() > 0 ? manager->getModalComponent (0) : nullptr;
}

// Closes every dialog a failed test may have left open.
inline void dismissAllDialogs()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpMessagesFor (20);
}
} // namespace uitest
