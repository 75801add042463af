// Keeps the keyboard with what a click inside a window gave it to. A click into the window while the
// native focus is elsewhere (with the host, or moved there by a window manager's click-to-focus) brings
// the focus back only after the click has been handled, and JUCE then hands it to the component that had
// it before, telling the new one nothing: typed keys go to the old one while the new one shows its caret.
// The new one is what the press took, or what the release opened (a key that clicks on release opens a
// field): a quick click's release is often handled before the focus comes back. A host that answers the
// window manager by taking the native focus to its own window can also take it there just after the
// click, while the pointer is still over ours. The keeper sees either and gives the focus back to what
// the click gave it to.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemo
{
class FocusKeeper : private juce::MouseListener, private juce::FocusChangeListener
{
public:
    /** window: the component whose clicks it watches (the editor). */
    explicit FocusKeeper (juce::Component& window);
    ~FocusKeeper() override;

    /** How long after a click a hand-back can come: the native focus returns within the next few events,
        and a user's own next step (a key that moves the focus) comes later than that. */
    static constexpr juce::uint32 handBackMs = 500;

private:
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component* focused) override;
    bool isInside (const juce::Component*) const;
    /** JUCE gave the keyboard back to what had it when the window last lost the native focus. */
    bool isHandBack (const juce::Component* focused) const;
    /** Nothing of ours has the keyboard: the host holds the native focus on a window around ours, and the
        pointer is still over ours. */
    bool isTakenByTheHost (const juce::Component* focused) const;

    juce::Component& window;
    // The focus inside the window as last seen; what a click gave the focus to, what it took it from, when.
    juce::WeakReference<juce::Component> settled, clicked, before;
    juce::uint32 clickTime = 0;

    JUCE_DECLARE_NON_COPYABLE (FocusKeeper)
};
} // namespace vemo
