/*
 * Acts as a user at the X server through one Xlib connection that the object opens and owns;
 * display stays null when there is no server or no XTest extension, and isOpen() then reports
 * false while the other methods need an open display. Input methods fake events with XTest, then
 * settle() flushes them and runs the caller's pump so the program under test handles them before
 * the next step. Window queries walk the root's children with X errors silenced, and the waits
 * repeat those queries while pumping, so the windows they wait for are made by the same loop they
 * drive.
 */
#include "tests/support/XInput.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>

namespace testx
{
namespace
{
// The header holds the connection as void*, which keeps Xlib out of it; this casts it back.
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

// Returning 0 drops the error, so the process goes on.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

// Windows may go away between the question and the answer: their errors are expected here.
struct QuietErrors
{
    // Installs the ignoring handler and keeps the one it replaced.
    explicit QuietErrors (Display* d) : display (d), previous (XSetErrorHandler (ignoreXError)) {}
    ~QuietErrors()
    {
        // XSync makes the server report errors for requests made in this scope while the ignoring
        // handler is still in place; restoring first would hand them to the previous handler.
        XSync (display, False);
        XSetErrorHandler (previous);
    }

    Display* display;
    XErrorHandler previous;
};

constexpr int eventPauseMs = 25;
} // namespace

XInput::XInput (std::function<void (int)> pumpLoop) : display (XOpenDisplay (nullptr)), pump (std::move (pumpLoop))
{
    if (display != nullptr)
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        // Every input method needs XTest, so a server without it is treated as no display at all.
        if (! XTestQueryExtension (asDisplay (display), &eventBase, &errorBase, &major, &minor))
        {
            XCloseDisplay (asDisplay (display));
            display = nullptr;
        }
    }
}

XInput::~XInput()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

void XInput::settle()
{
    // XFlush sends the queued requests without waiting for replies; the pump then gives the
    // program under test time to read them.
    XFlush (asDisplay (display));
    pump (eventPauseMs);
}

//==============================================================================
void XInput::moveTo (juce::Point<int> p)
{
    // Screen -1 makes XTest use the screen the pointer is on.
    XTestFakeMotionEvent (asDisplay (display), -1, p.x, p.y, CurrentTime);
    settle();
}

void XInput::click (juce::Point<int> p, int button, int modifiers)
{
    moveTo (p);
    holdModifiers (modifiers, true);
    XTestFakeButtonEvent (asDisplay (display), (unsigned) button, True, CurrentTime);
    // The press is flushed and pumped before the release is sent, so the program sees them in
    // separate reads, unlike tap().
    settle();
    XTestFakeButtonEvent (asDisplay (display), (unsigned) button, False, CurrentTime);
    holdModifiers (modifiers, false);
    settle();
    // Far enough apart that two clicks on one spot are never taken for a double-click.
    pump (450);
}

void XInput::tap (juce::Point<int> p, int modifiers)
{
    moveTo (p);
    holdModifiers (modifiers, true);
    // Press and release go out back to back and are flushed together by the one settle below.
    XTestFakeButtonEvent (asDisplay (display), 1, True, CurrentTime);
    XTestFakeButtonEvent (asDisplay (display), 1, False, CurrentTime);
    holdModifiers (modifiers, false);
    settle();
    pump (450);
}

void XInput::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    moveTo (from);
    XTestFakeButtonEvent (asDisplay (display), 1, True, CurrentTime);
    settle();

    // Integer steps: from (0, 0) to (100, 50) in 12 steps, step 1 is (100, 50) * 1 / 12 = (8, 4)
    // and step 12 lands exactly on `to`; with steps 0 or less the button is released where it was
    // pressed.
    for (int i = 1; i <= steps; ++i)
        moveTo (from + (to - from) * i / steps);

    XTestFakeButtonEvent (asDisplay (display), 1, False, CurrentTime);
    settle();
    pump (300);
}

void XInput::wheel (juce::Point<int> p, int clicks)
{
    moveTo (p);
    // X reports wheel notches as buttons 4 (up) and 5 (down); with clicks 0 the loop does not run
    // and only the move happens.
    const unsigned button = clicks > 0 ? 4 : 5;

    for (int i = 0; i < std::abs (clicks); ++i)
    {
        XTestFakeButtonEvent (asDisplay (display), button, True, CurrentTime);
        XTestFakeButtonEvent (asDisplay (display), button, False, CurrentTime);
        settle();
    }
}

//==============================================================================
void XInput::holdModifiers (int modifiers, bool isDown)
{
    auto* d = asDisplay (display);
    const char* const names[] = { "Shift_L", "Control_L", "Alt_L" };

    // Pressed in the order shift, ctrl, alt and released the other way round.
    for (int i = 0; i < 3; ++i)
    {
        // Bit index i matches the Modifier values (shift 1, ctrl 2, alt 4); for shift | alt, Shift
        // then Alt go down and Alt then Shift come up.
        const int index = isDown ? i : 2 - i;
        if ((modifiers & (1 << index)) != 0)
            XTestFakeKeyEvent (d, XKeysymToKeycode (d, XStringToKeysym (names[index])), isDown ? True : False, CurrentTime);
    }
}

void XInput::key (const char* keySymName, int modifiers)
{
    auto* d = asDisplay (display);
    const auto sym = XStringToKeysym (keySymName);
    const auto code = XKeysymToKeycode (d, sym);

    // An unknown name or a symbol with no key on this keyboard sends nothing, not even the
    // modifiers.
    if (sym == NoSymbol || code == 0)
        return;

    holdModifiers (modifiers, true);
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XTestFakeKeyEvent (d, code, False, CurrentTime);
    holdModifiers (modifiers, false);

    settle();
    pump (60);
}

void XInput::type (const juce::String& text)
{
    auto* d = asDisplay (display);
    const auto shiftCode = XKeysymToKeycode (d, XStringToKeysym ("Shift_L"));

    for (auto c : text)
    {
        // Only printable ASCII is typed; for those characters the X keysym equals the character
        // code, which the cast below relies on.
        if (c < 0x20 || c > 0x7e)
            continue;

        const auto sym = (KeySym) c;
        const auto code = XKeysymToKeycode (d, sym);
        if (code == 0)
            continue;

        // Shift is held when the key's unshifted symbol is not the wanted one: '!' shares its key
        // with '1' on a usual map, so it gets Shift, while '1' does not.
        const bool needsShift = XkbKeycodeToKeysym (d, code, 0, 0) != sym;
        if (needsShift)
            XTestFakeKeyEvent (d, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent (d, code, True, CurrentTime);
        XTestFakeKeyEvent (d, code, False, CurrentTime);
        if (needsShift)
            XTestFakeKeyEvent (d, shiftCode, False, CurrentTime);
        // Each character is flushed and pumped on its own, so fast typing cannot reorder or merge
        // keys.
        XFlush (d);
        pump (10);
    }

    settle();
}

//==============================================================================
std::vector<unsigned long> XInput::topLevelWindows() const
{
    auto* d = asDisplay (display);
    std::vector<unsigned long> mapped;
    QuietErrors quiet (d);

    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    // XQueryTree lists the children bottom to top in stacking order, which the result keeps.
    if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count) == 0)
        return mapped;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        // A window that vanished since the query fails here silently and is left out, as are
        // unmapped ones.
        if (XGetWindowAttributes (d, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            mapped.push_back (children[i]);
    }

    if (children != nullptr)
        XFree (children);

    return mapped;
}

juce::Rectangle<int> XInput::screenBounds (unsigned long window) const
{
    auto* d = asDisplay (display);
    QuietErrors quiet (d);
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (d, window, &attributes) == 0)
        return {};

    int x = 0, y = 0;
    ::Window child = 0;
    // Translating the origin to the root gives screen coordinates even for a window inside a
    // frame; width and height come from the attributes.
    if (! XTranslateCoordinates (d, window, DefaultRootWindow (d), 0, 0, &x, &y, &child))
        return {};

    return { x, y, attributes.width, attributes.height };
}

unsigned long XInput::waitForNewTopLevel (const std::vector<unsigned long>& known, int timeoutMs)
{
    // Rebuilt on each call, so every poll sees the current set of windows.
    const auto newWindows = [&]
    {
        std::vector<unsigned long> found;
        for (auto w : topLevelWindows())
            if (std::find (known.begin(), known.end(), w) == known.end())
                found.push_back (w);
        return found;
    };

    if (! waitUntil ([&] { return ! newWindows().empty(); }, timeoutMs))
        return 0;

    // Give the new window a moment to paint before anyone looks at it. A window may come with helpers
    // of its own (shadow strips around a menu): the largest new one is the window itself.
    pump (250);
    unsigned long largest = 0;
    int largestArea = 0;

    // The set is read again after the pause; a window that disappeared has an empty area and is
    // never chosen, so 0 comes back if all of them went.
    for (auto w : newWindows())
    {
        const auto bounds = screenBounds (w);
        if (const auto area = bounds.getWidth() * bounds.getHeight(); area > largestArea)
        {
            largest = w;
            largestArea = area;
        }
    }

    return largest;
}

bool XInput::waitUntilGone (unsigned long window, int timeoutMs)
{
    return waitUntil ([&]
    {
        const auto windows = topLevelWindows();
        return std::find (windows.begin(), windows.end(), window) == windows.end();
    }, timeoutMs);
}

bool XInput::waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    // The condition is checked before the deadline, so one already true returns true even with a
    // timeout of 0.
    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;

        // Pumping between checks lets the program under test, running on this thread's loop, map
        // or destroy the windows being waited for.
        pump (20);
    }

    return true;
}

//==============================================================================
juce::Rectangle<int> XInput::screenArea() const
{
    auto* d = asDisplay (display);
    return { 0, 0, DisplayWidth (d, DefaultScreen (d)), DisplayHeight (d, DefaultScreen (d)) };
}

juce::Image XInput::grabScreen (juce::Rectangle<int> area) const
{
    auto* d = asDisplay (display);
    // Clipping to the screen means (-10, -10, 50, 50) becomes (0, 0, 40, 40), and the image has
    // the clipped size, not the one asked for.
    area = area.getIntersection (screenArea());

    if (area.isEmpty())
        return {};

    XImage* xImage = nullptr;
    {
        QuietErrors quiet (d);
        xImage = XGetImage (d, DefaultRootWindow (d), area.getX(), area.getY(), (unsigned) area.getWidth(),
                            (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    }

    // XGetImage fails (its error silenced above) when the area cannot be read, and then returns
    // null.
    if (xImage == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto value = XGetPixel (xImage, x, y);
                // Red is read from bits 16..23, green from 8..15 and blue from 0..7 of each pixel
                // value, the layout of a 24-bit true-colour screen.
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((value >> 16) & 0xff), (juce::uint8) ((value >> 8) & 0xff),
                                                           (juce::uint8) (value & 0xff)));
            }
    }

    XDestroyImage (xImage);
    return image;
}

unsigned long XInput::selectionOwner (const char* selection) const
{
    auto* d = asDisplay (display);
    // Interning with False creates the atom if the server lacks it; the owner is None (0) when no
    // window holds the selection.
    return XGetSelectionOwner (d, XInternAtom (d, selection, False));
}
} // namespace testx
