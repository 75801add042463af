// A user at the X server: pointer moves, clicks, drags and wheel turns and key presses made through the
// XTest extension, so they reach whichever program owns the window under the pointer or the focus
// exactly as a real mouse and keyboard would. Also finds top-level windows (popup menus, dialogs) and
// grabs areas of the screen. Between events it runs the caller's message loop, never a fixed sleep.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <set>

namespace testx
{
class XInput
{
public:
    /** pump runs the host's message loop for about the given number of milliseconds. */
    explicit XInput (std::function<void (int)> pump);
    ~XInput();

    bool isOpen() const noexcept { return display != nullptr; }

    enum Modifier
    {
        none = 0,
        shift = 1,
        ctrl = 2,
        alt = 4
    };

    //==============================================================================
    // Pointer, in root (screen) coordinates
    void moveTo (juce::Point<int> p);
    /** A click with the given modifier keys held around it. */
    void click (juce::Point<int> p, int button = 1, int modifiers = none);
    void rightClick (juce::Point<int> p) { click (p, 3); }
    /** A click whose press and release reach the program together, as a touchpad's tap sends them, or as a
        host whose main loop is busy reads a quick click. */
    void tap (juce::Point<int> p, int modifiers = none);
    void drag (juce::Point<int> from, juce::Point<int> to, int steps = 12);
    /** Positive clicks turn the wheel up (away from the user). */
    void wheel (juce::Point<int> p, int clicks);

    //==============================================================================
    // Keys
    /** A key by its X name ("Return", "Escape", "Down", "z", "F2"...), with modifiers held around it. */
    void key (const char* keySymName, int modifiers = none);
    /** Types printable ASCII text, holding Shift where the keyboard map needs it. */
    void type (const juce::String& text);

    //==============================================================================
    // Windows. The waits poll, so their long deadlines cost nothing when the window comes at once; on a
    // loaded machine (many test processes on few cores) a menu may take seconds to be mapped.
    static constexpr int kWindowDeadlineMs = 30000;

    /** Mapped children of the root window, bottom to top. */
    std::vector<unsigned long> topLevelWindows() const;
    /** The window's area in root coordinates (empty when it is gone). */
    juce::Rectangle<int> screenBounds (unsigned long window) const;
    /** Waits for a mapped top-level window that is not in `known`; 0 when none came in time. */
    unsigned long waitForNewTopLevel (const std::vector<unsigned long>& known, int timeoutMs = kWindowDeadlineMs);
    /** Waits until none of the given windows is mapped any more. */
    bool waitUntilGone (unsigned long window, int timeoutMs = kWindowDeadlineMs);

    /** Runs the loop until the condition holds; false on timeout. */
    bool waitUntil (const std::function<bool()>& condition, int timeoutMs = kWindowDeadlineMs);
    void pumpFor (int ms) { pump (ms); }

    /** What the screen shows in an area (root coordinates); invalid when the area is off screen. */
    juce::Image grabScreen (juce::Rectangle<int> area) const;
    juce::Rectangle<int> screenArea() const;

    /** Name of the window that currently holds the X selection (0 when none). */
    unsigned long selectionOwner (const char* selection) const;

private:
    void settle();
    void holdModifiers (int modifiers, bool isDown);

    void* display = nullptr;
    std::function<void (int)> pump;
};
} // namespace testx
