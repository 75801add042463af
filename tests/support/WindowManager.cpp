/*
 * Runs a window manager as a child process for as long as a WindowManager object lives, and waits
 * until it has taken the X screen. The constructor spawns it, then polls the root window every 20
 * ms for up to 20 seconds; if the child exits first or the deadline passes, it is killed and
 * reaped and manager goes back to -1, which isRunning() reports as not running. The destructor
 * ends only a child the constructor left running.
 */
#include "tests/support/WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace testx
{
namespace
{
// An EWMH manager names its check window on the root window once it has taken the screen.
bool aManagerHoldsTheScreen()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
    // Asks for at most one item of type WINDOW; a property that is missing or of another type
    // leaves count at 0, so held is false.
    const bool held = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success
                      && count == 1;

    if (data != nullptr)
        XFree (data);
    XCloseDisplay (display);
    return held;
}
} // namespace

WindowManager::WindowManager()
{
    char program[] = "openbox";
    char noSession[] = "--sm-disable";
    char* arguments[] = { program, noSession, nullptr };

    // The program is looked up on PATH and gets this process's environment, so it joins the same
    // display.
    if (posix_spawnp (&manager, program, nullptr, nullptr, arguments, environ) != 0)
    {
        manager = -1;
        return;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (! aManagerHoldsTheScreen())
    {
        int status = 0;
        // With WNOHANG, waitpid returns the pid only once the child has exited, meaning it quit
        // before taking the screen.
        if (waitpid (manager, &status, WNOHANG) == manager || std::chrono::steady_clock::now() > deadline)
        {
            kill (manager, SIGKILL);
            waitpid (manager, &status, 0);
            manager = -1;
            return;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

WindowManager::~WindowManager()
{
    if (manager <= 0)
        return;

    kill (manager, SIGTERM);
    int status = 0;
    waitpid (manager, &status, 0);
}
} // namespace testx
