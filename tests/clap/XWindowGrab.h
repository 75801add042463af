// A host-side X11 window for the plug-in to join, and grabs of what the X server shows in it, so that the
// editor is seen exactly as a user of the host sees it. Xlib stays inside the source file.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace brisal::clap::test
{
class XParentWindow
{
public:
    XParentWindow (unsigned int width, unsigned int height);
    ~XParentWindow();

    bool isOpen() const noexcept { return window != 0; }
    unsigned long id() const noexcept { return window; }
    void resize (unsigned int width, unsigned int height);
    /** Where the window's top-left corner is on the screen now (a window manager may have placed it). */
    juce::Point<int> screenPosition() const;
    /** Brings the window over the others; what it uncovers shows once its owners have painted it again. */
    void raise() const;
    /** The X server can only give back what is on its screen. */
    bool fitsOnScreen (unsigned int width, unsigned int height) const;

    /** The windows the X server has inside this one now, bottom to top. */
    std::vector<unsigned long> children() const;
    /** A child's area inside this window as the X server has it (empty when it is gone). */
    juce::Rectangle<int> boundsOf (unsigned long child) const;
    /** True when the child is mapped and so can be seen. */
    bool isViewable (unsigned long child) const;

    /** The window's top-left area as the X server has it now (children included). */
    juce::Image grab (unsigned int width, unsigned int height) const;

private:
    void* display = nullptr;
    unsigned long window = 0;
};

/** What the X server shows in a window's top-left area (children included); invalid when it cannot. */
juce::Image grabXWindow (unsigned long window, unsigned int width, unsigned int height);

/** True when an area of that size fits on the X server's screen (it only gives back what is on it). */
bool fitsOnXScreen (unsigned int width, unsigned int height);

/** Saves a grab as PNG under the test program's folder (ui-renders). */
bool saveGrab (const juce::Image& image, const juce::String& name);
} // namespace brisal::clap::test
