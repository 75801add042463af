// A CLAP host's own window as Qt-based hosts make it: a named top-level that asks a window manager for
// the focus (input hint, WM_TAKE_FOCUS) and answers its pings, with a strip of the host's own above a
// native child window that the plug-in's view joins. A window manager decorates, places and focuses it.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace brisal::clap::test
{
class XHostWindow
{
public:
    /** width and height: the child area the plug-in's view joins. */
    XHostWindow (unsigned int width, unsigned int height);
    ~XHostWindow();

    bool isOpen() const noexcept { return area != 0; }
    /** The window handed to the plug-in. */
    unsigned long id() const noexcept { return area; }
    unsigned long topLevel() const noexcept { return window; }
    /** Where the plug-in's area is on the screen now (a window manager may have placed the window). */
    juce::Point<int> screenPosition() const;

    /** Answers what the window manager sent, as the host's toolkit does in its main loop: a ping is sent
        back, and WM_TAKE_FOCUS takes the focus on the host's window with the time the manager gave. */
    void handleEvents();

    /** The host's strip above the plug-in, in the top-level's pixels. */
    static constexpr unsigned int stripHeight = 32;

    XHostWindow (const XHostWindow&) = delete;
    XHostWindow& operator= (const XHostWindow&) = delete;

private:
    void* display = nullptr;
    unsigned long window = 0, area = 0;
    unsigned long protocols = 0, takeFocus = 0, ping = 0;
};
} // namespace brisal::clap::test
