/*
 * Implements the host window with Xlib on its own display connection. The constructor makes a
 * top-level that presents itself to window managers with a name, class, input hint,
 * WM_DELETE_WINDOW, WM_TAKE_FOCUS, _NET_WM_PING and pid, plus a black child area below the host
 * strip, then waits until that area is viewable. handleEvents must be called regularly, as the
 * walk test's pump does, so pings are echoed and focus offers taken. Without a display every id
 * stays zero: isOpen is false, screenPosition is empty, and handleEvents and the destructor do
 * nothing.
 */
#include "tests/clap/XHostWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace brisal::clap::test
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

// Waits until the server shows the window: at once on a bare server, once a window manager has framed
// and mapped it under one.
void waitUntilViewable (Display* d, ::Window w)
{
    // Gives up silently after 10 seconds; the constructor then returns with a window that may not
    // be shown yet.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    XWindowAttributes attributes {};

    while (std::chrono::steady_clock::now() < deadline)
    {
        // Sends the map requests and makes the attributes read next reflect the server's current
        // state.
        XSync (d, False);
        if (XGetWindowAttributes (d, w, &attributes) != 0 && attributes.map_state == IsViewable)
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}
} // namespace

XHostWindow::XHostWindow (unsigned int width, unsigned int height)
{
    auto* d = XOpenDisplay (nullptr);

    if (d == nullptr)
        return;

    display = d;
    const auto screen = DefaultScreen (d);
    const auto hostGrey = 0x3c3f41ul, black = BlackPixel (d, screen);

    // The top-level is stripHeight taller, so the child area keeps the full requested size below
    // the strip, e.g. 2200×1140 gives a 2200×1172 top-level.
    window = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, width, height + stripHeight, 0, black, hostGrey);
    // Client messages from the window manager arrive whatever the mask, so pings and focus offers
    // need no selection here.
    XSelectInput (d, window, StructureNotifyMask | FocusChangeMask);

    XStoreName (d, window, "Walk Host");
    char resName[] = "walkhost", resClass[] = "WalkHost";
    XClassHint classHint { resName, resClass };
    XSetClassHint (d, window, &classHint);

    XWMHints hints {};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints (d, window, &hints);

    protocols = XInternAtom (d, "WM_PROTOCOLS", False);
    takeFocus = XInternAtom (d, "WM_TAKE_FOCUS", False);
    ping = XInternAtom (d, "_NET_WM_PING", False);
    ::Atom offered[] = { XInternAtom (d, "WM_DELETE_WINDOW", False), (::Atom) takeFocus, (::Atom) ping };
    XSetWMProtocols (d, window, offered, 3);

    // Xlib takes a format-32 property as an array of long, hence the long.
    const long pid = (long) getpid();
    XChangeProperty (d, window, XInternAtom (d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&pid), 1);

    // The area is mapped before its parent, so both appear together once the top-level maps;
    // waiting on the area covers both.
    area = XCreateSimpleWindow (d, window, 0, (int) stripHeight, width, height, 0, black, black);
    XMapWindow (d, area);
    XMapWindow (d, window);
    waitUntilViewable (d, area);
}

XHostWindow::~XHostWindow()
{
    if (display == nullptr)
        return;

    if (window != 0)
        XDestroyWindow (asDisplay (display), window);

    XCloseDisplay (asDisplay (display));
}

juce::Point<int> XHostWindow::screenPosition() const
{
    if (area == 0)
        return {};

    auto* d = asDisplay (display);
    int x = 0, y = 0;
    ::Window child = 0;
    // Goes through any window-manager frame to root coordinates.
    XTranslateCoordinates (d, area, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    return { x, y };
}

void XHostWindow::handleEvents()
{
    if (display == nullptr)
        return;

    auto* d = asDisplay (display);

    while (XPending (d) > 0)
    {
        XEvent event {};
        XNextEvent (d, &event);

        if (event.type != ClientMessage || event.xclient.message_type != protocols)
            continue;

        const auto protocol = (unsigned long) event.xclient.data.l[0];

        if (protocol == ping)
        {
            // The reply goes to the root window with its window field changed to the root, which
            // is how the window manager tells an answer from its own ping.
            event.xclient.window = DefaultRootWindow (d);
            XSendEvent (d, DefaultRootWindow (d), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
        }
        else if (protocol == takeFocus)
        {
            // The manager's timestamp keeps the server from ignoring the request as older than its
            // last focus change.
            XSetInputFocus (d, window, RevertToParent, (::Time) event.xclient.data.l[1]);
        }
    }

    // Sends the replies queued above; nothing else flushes this connection until the next call.
    XFlush (d);
}
} // namespace brisal::clap::test
