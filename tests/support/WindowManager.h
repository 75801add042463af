// A window manager on the test's X display (openbox, from the distribution), for tests that must see
// what a user sees under one: windows reparented into frames, placed and focused by the manager.
#pragma once

#include <sys/types.h>

namespace testx
{
class WindowManager
{
public:
    /** Starts openbox and waits until it manages the screen; isRunning() tells whether it does. */
    WindowManager();
    /** Ends the window manager; the windows it framed go back to the root window. */
    ~WindowManager();

    bool isRunning() const noexcept { return manager > 0; }

    WindowManager (const WindowManager&) = delete;
    WindowManager& operator= (const WindowManager&) = delete;

private:
    pid_t manager = -1;
};
} // namespace testx
