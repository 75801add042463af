// The window's focus handed back late: a click into a window whose native focus a window manager has just
// moved to the host's frame is handled before the focus comes back, and JUCE then gives the keyboard to
// the component that had it before the click. Whatever the click gave the keyboard to keeps it, whether
// the press took it or the release opened a field that took it.
#include "tests/support/PeerInput.h"
#include "ui/FocusKeeper.h"

#include <gtest/gtest.h>

namespace
{
// A panel that takes the keyboard, a field it can type into, and a key that opens a second field on
// release, as the top bar's SAVE AS opens the save plate's name field.
struct Editor : juce::Component
{
    Editor()
    {
        panel.setWantsKeyboardFocus (true);
        key.setWantsKeyboardFocus (false);
        key.onClick = [this]
        {
            opened.setVisible (true);
            opened.grabKeyboardFocus();
        };
        opened.setVisible (false);

        for (auto* c : { (juce::Component*) &panel, (juce::Component*) &field, (juce::Component*) &key })
            addAndMakeVisible (c);
        addChildComponent (opened);

        panel.setBounds (0, 0, 300, 100);
        field.setBounds (10, 110, 120, 24);
        key.setBounds (150, 110, 60, 24);
        opened.setBounds (10, 150, 120, 24);
        setSize (300, 200);
    }

    juce::Component panel;
    juce::TextEditor field, opened;
    juce::TextButton key { "SAVE AS" };
    vemo::FocusKeeper keeper { *this };
};

struct Case
{
    const char* what;
    juce::Component* (*clickOn) (Editor&);
    juce::TextEditor* (*takes) (Editor&);
};

const Case cases[] = {
    { "a field the press takes", [] (Editor& w) -> juce::Component* { return &w.field; }, [] (Editor& w) { return &w.field; } },
    { "a field the release opens", [] (Editor& w) -> juce::Component* { return &w.key; }, [] (Editor& w) { return &w.opened; } },
};
} // namespace

TEST (FocusKeeper, WhatAClickGaveTheKeyboardToKeepsItWhenTheWindowGetsTheFocusBack)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Editor window;
        peerinput::ShownOnDesktop shown (window, 40, 40, juce::ComponentPeer::windowHasTitleBar);
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        // The window holds the native focus and its events have all come in: only what follows moves it.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return uitest::focus (window.panel) && peer->isFocused(); }, 8000));
        pumpMessagesFor (200);
        ASSERT_TRUE (window.panel.hasKeyboardFocus (false));

        // The window manager's click-to-focus takes the native focus to the host's frame first; the press
        // and the release then come together, before the focus is back.
        peer->handleFocusLoss();
        auto& target = *c.clickOn (window);
        const auto where = window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        peerinput::Pointer pointer (window);
        pointer.move (where);
        pointer.press (where);
        pointer.release (where);
        peer->handleFocusGain();

        auto& field = *c.takes (window);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return field.hasKeyboardFocus (false); }, 2000)) << "the keyboard went back to the panel";
        peer->handleKeyPress (juce::KeyPress ('m', {}, 'm'));
        EXPECT_EQ (field.getText(), juce::String ("m"));
    }
}

// After every header that uses the words Xlib takes for its macros (None, KeyPress).
#include <X11/Xlib.h>
#undef KeyPress

namespace
{
// A host's top-level window that the editor's window joins, on a connection of the test's own.
struct HostTopLevel
{
    HostTopLevel()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 40, 40, 300, 200, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostTopLevel()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    // As a host does when the window manager offers it the focus: on its own window, not the plug-in's.
    void takeTheFocus() const
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
    }

    void movePointerTo (int x, int y) const
    {
        XWarpPointer (display, 0, window, 0, 0, 0, 0, x, y);
        XSync (display, False);
    }

    Display* display = nullptr;
    ::Window window = 0;
};
} // namespace

TEST (FocusKeeper, AFieldAClickOpenedKeepsTheKeyboardWhenTheHostTakesTheFocusRightAfter)
{
    HostTopLevel host;
    ASSERT_NE (host.display, nullptr);

    Editor window;
    window.setVisible (true);
    window.addToDesktop (0, reinterpret_cast<void*> (host.window));
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return uitest::focus (window.panel) && peer->isFocused(); }, 8000));
    pumpMessagesFor (200);

    // The key opens the field on release; the host then takes the native focus to its own window while the
    // pointer is still over the key.
    const auto where = window.getLocalPoint (&window.key, window.key.getLocalBounds().getCentre());
    host.movePointerTo (where.x, where.y);
    peerinput::Pointer pointer (window);
    pointer.move (where.toFloat());
    pointer.press (where.toFloat());
    pointer.release (where.toFloat());
    ASSERT_TRUE (window.opened.hasKeyboardFocus (false));
    host.takeTheFocus();

    pumpMessagesFor (300);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return window.opened.hasKeyboardFocus (false) && peer->isFocused(); }, 2000))
        << "the keyboard stayed with the host";
    peer->handleKeyPress (juce::KeyPress ('m', {}, 'm'));
    EXPECT_EQ (window.opened.getText(), juce::String ("m"));
    window.removeFromDesktop();
}
