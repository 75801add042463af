/*
 * Prepares a bare X server for JUCE's plug-in build: interns the window-manager atoms it expects
 * over a connection kept open for the rest of the process, and installs a process-wide X error
 * handler that logs instead of exiting.
 */
#include "tests/support/XWindowAtoms.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace testx
{
void makeWindowManagerAtoms()
{
    // Being static, the connection outlives the call; once it is open, later calls return at once,
    // while a failed open leaves it null so the next call tries again.
    static Display* keptOpen = nullptr;

    if (keptOpen != nullptr)
        return;

    keptOpen = XOpenDisplay (nullptr);

    if (keptOpen == nullptr)
        return;

    const char* const names[] = {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN",
        "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
    };

    for (auto* name : names)
        XInternAtom (keptOpen, name, False);

    // Waits until the server has made every atom, so they exist before JUCE opens its own display.
    XSync (keptOpen, False);
}

void answerXErrorsAsAHostDoes()
{
    // A lambda without captures converts to the plain function pointer XSetErrorHandler needs.
    XSetErrorHandler ([] (Display*, XErrorEvent* error)
    {
        std::fprintf (stderr, "X error %d on request %d.%d (resource 0x%lx), answered by the test host\n", (int) error->error_code,
                      (int) error->request_code, (int) error->minor_code, (unsigned long) error->resourceid);
        return 0;
    });
}
} // namespace testx
