// A key press that JUCE's own read of a reply took into Xlib's queue: the connection's descriptor is quiet
// after it, so a loop that waits for the descriptor never hands the key over. The editor's pending-input
// tick does.
#include "tests/support/PeerInput.h"
#include "ui/PendingInput.h"

#include <gtest/gtest.h>

#include <memory>

// After every header that uses the words Xlib takes for its macros (None, KeyPress).
#include <X11/Xlib.h>
#include <X11/keysym.h>

constexpr int xKeyPressEvent = KeyPress;
#undef KeyPress

namespace
{
struct KeyCatcher : juce::Component
{
    KeyCatcher()
    {
        setWantsKeyboardFocus (true);
        setSize (200, 100);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        typed << juce::String::charToString (key.getTextCharacter());
        return true;
    }

    juce::String typed;
};

// Sends a key press to the window from a connection of the test's own, as the X server delivers one.
bool sendKeyPress (unsigned long window, KeySym key)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    XKeyEvent event {};
    event.type = xKeyPressEvent;
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow (display);
    event.subwindow = 0;
    event.time = CurrentTime;
    event.same_screen = True;
    event.keycode = XKeysymToKeycode (display, key);

    const bool sent = XSendEvent (display, window, True, KeyPressMask, reinterpret_cast<XEvent*> (&event)) != 0;
    XSync (display, False);
    XCloseDisplay (display);
    return sent;
}

struct Case
{
    const char* what;
    bool withTick;
    const char* expected;
};
} // namespace

TEST (PendingInput, AKeyThatAReplyReadLeftWaitingIsHandedOver)
{
    // Without the tick the key waits for as long as nothing else comes: the test's own case shows it does.
    const Case cases[] = { { "without the tick", false, "" }, { "with the tick", true, "a" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::unique_ptr<vemo::PendingInput> tick;
        if (c.withTick)
            tick = std::make_unique<vemo::PendingInput>();

        KeyCatcher catcher;
        peerinput::ShownOnDesktop shown (catcher, 40, 40, juce::ComponentPeer::windowHasTitleBar);
        auto* peer = catcher.getPeer();
        ASSERT_NE (peer, nullptr);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return uitest::focus (catcher) && peer->isFocused(); }, 8000));
        pumpMessagesFor (300);

        ASSERT_TRUE (sendKeyPress ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle(), XK_a));
        // JUCE asks the server whether the window has the focus: the key, already on its way, comes in
        // with the reply and waits in Xlib's queue.
        ASSERT_TRUE (peer->isFocused());
        pumpMessagesFor (200);

        EXPECT_EQ (catcher.typed, juce::String (c.expected));
    }
}
