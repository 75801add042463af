/*
 * Drives the X server's own pointer and reads window places and screen pixels through a second
 * Xlib connection, opened on first use and kept open. moveTo warps the pointer in root pixels, and
 * restOn converts a component's point to those pixels through onScreen, moving the pointer until
 * JUCE reports the component under the mouse. onScreen scales a component's area by its top-level
 * window's physical pixels per unit, which asShown and screenOf reuse to draw components at the
 * size shown. Each function returns false or an empty value when no display opens.
 */
#include "tests/editor/ServerPointer.h"

#include "tests/platform/MessagePump.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace serverpointer
{
namespace
{
// A connection of its own, kept open: JUCE's is private to it.
Display* connection()
{
    // A function-local static is initialised once, so a failed open stays null for every later
    // call.
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}
} // namespace

bool moveTo (juce::Point<int> rootPosition)
{
    auto* display = connection();

    if (display == nullptr)
        return false;

    // A source window of None moves the pointer to absolute root coordinates; XSync then waits
    // until the server has made the move.
    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, rootPosition.x, rootPosition.y);
    XSync (display, False);
    return true;
}

bool restOn (juce::Component& component, juce::Point<float> local)
{
    // The server sends the motion to the window it has mapped under the pointer, which a window just
    // shown may not be yet: like a hand on a mouse, the pointer moves again by a pixel until the
    // component has the motion.
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    juce::Component::SafePointer<juce::Component> target (&component);

    // The loop makes at most 25 tries, each waiting up to 200 ms, and stops if the component is
    // deleted.
    for (int attempt = 0; attempt < 25 && target != nullptr; ++attempt)
    {
        const auto area = onScreen (*target);
        // For example, a component 100 units wide shown 200 pixels wide gives 2, so local (10, 5)
        // lands 20 and 10 pixels from the area's corner.
        const auto pixelsPerUnit = target->getWidth() > 0 ? (float) area.getWidth() / (float) target->getWidth() : 1.0f;
        // The x offset alternates between 0 and 1, so each try is a real motion rather than a
        // repeat of the same point.
        const auto point = area.getPosition() + (local * pixelsPerUnit).roundToInt() + juce::Point<int> (attempt % 2, 0);

        if (area.isEmpty() || ! moveTo (point))
            return false;

        if (pumpMessagesUntil ([&]
            {
                auto* under = mouse.getComponentUnderMouse();
                return target != nullptr && (under == target || target->isParentOf (under));
            }, 200))
            return true;
    }

    return false;
}

juce::Rectangle<int> onScreen (juce::Component& component)
{
    auto* display = connection();
    auto* top = component.getTopLevelComponent();
    auto* peer = top != nullptr ? top->getPeer() : nullptr;

    // A zero-sized top level would divide by zero in sx and sy below.
    if (display == nullptr || peer == nullptr || top->getWidth() <= 0 || top->getHeight() <= 0)
        return {};

    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    XSync (display, False);
    XWindowAttributes attributes {};
    int rootX = 0, rootY = 0;
    ::Window child = 0;

    // Translating the window's (0, 0) into the root gives its origin on the screen.
    if (XGetWindowAttributes (display, window, &attributes) == 0
        || ! XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &rootX, &rootY, &child))
        return {};

    // The window's pixels per unit of its component, which a desktop scale factor makes more than one.
    const auto sx = (float) attributes.width / (float) top->getWidth();
    const auto sy = (float) attributes.height / (float) top->getHeight();
    const auto local = top->getLocalArea (&component, component.getLocalBounds()).toFloat();
    // For example, a top level 400 units wide in an 800-pixel window gives sx = 2, so the area
    // (10, 20, 30, 40) becomes (20, 40, 60, 80) before it is offset by the root origin and rounded
    // outwards.
    return juce::Rectangle<float> (local.getX() * sx, local.getY() * sy, local.getWidth() * sx, local.getHeight() * sy)
        .translated ((float) rootX, (float) rootY)
        .getSmallestIntegerContainer();
}

juce::Image asShown (juce::Component& component)
{
    const auto area = onScreen (component);
    const auto pixelsPerUnit = component.getWidth() > 0 ? (float) area.getWidth() / (float) component.getWidth() : 1.0f;
    return component.createComponentSnapshot (component.getLocalBounds(), true, pixelsPerUnit);
}

juce::Image screenOf (const juce::Array<juce::Component*>& windows, juce::Rectangle<int>& area)
{
    area = {};
    for (auto* w : windows)
        area = area.isEmpty() ? onScreen (*w) : area.getUnion (onScreen (*w));

    // The minimum of 1 keeps the image valid when no window is shown.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    juce::Graphics g (image);

    // Windows are drawn in order, so later ones cover earlier ones.
    for (auto* w : windows)
    {
        const auto place = onScreen (*w) - area.getPosition();
        g.drawImageAt (asShown (*w), place.getX(), place.getY());
    }

    return image;
}
} // namespace serverpointer

namespace serverpointer
{
juce::Image grab (juce::Rectangle<int> rootArea)
{
    auto* display = connection();

    if (display == nullptr || rootArea.isEmpty())
        return {};

    XSync (display, False);
    auto* shot = XGetImage (display, DefaultRootWindow (display), rootArea.getX(), rootArea.getY(), (unsigned) rootArea.getWidth(),
                            (unsigned) rootArea.getHeight(), AllPlanes, ZPixmap);

    if (shot == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, rootArea.getWidth(), rootArea.getHeight(), false);

    for (int y = 0; y < rootArea.getHeight(); ++y)
        for (int x = 0; x < rootArea.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | (XGetPixel (shot, x, y) & 0xffffffu))));

    XDestroyImage (shot);
    return image;
}
} // namespace serverpointer
