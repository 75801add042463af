/*
 * Implements the host-side parent window and screen grabs with Xlib. XParentWindow keeps one
 * display connection for its life, creates a black top-level at the root's origin and answers
 * queries about its children, syncing its own connection before each one. grabXWindow and
 * fitsOnXScreen open a separate connection per call. grabXWindow raises the window, waits, and
 * copies the pixels into an RGB image. Around the window reads, an error handler that ignores X
 * errors is installed, so a missing window fails that call instead of ending the process. saveGrab
 * writes the result as PNG.
 */
#include "tests/clap/XWindowGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

namespace brisal::clap::test
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

// Xlib's default handler ends the process on any error: a failed grab must only fail the grab.
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

bool XParentWindow::fitsOnScreen (unsigned int width, unsigned int height) const
{
    // False without a display, even when the screen would fit.
    return display != nullptr && fitsOnXScreen (width, height);
}

XParentWindow::XParentWindow (unsigned int width, unsigned int height)
{
    auto* d = XOpenDisplay (nullptr);

    if (d == nullptr)
        return;

    display = d;
    window = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, width, height, 0, BlackPixel (d, DefaultScreen (d)),
                                  BlackPixel (d, DefaultScreen (d)));
    XMapWindow (d, window);
    // Makes sure the window is mapped on the server before the constructor returns.
    XSync (d, False);
}

XParentWindow::~XParentWindow()
{
    if (display == nullptr)
        return;

    if (window != 0)
        XDestroyWindow (asDisplay (display), window);

    XCloseDisplay (asDisplay (display));
}

void XParentWindow::resize (unsigned int width, unsigned int height)
{
    if (window == 0)
        return;

    XResizeWindow (asDisplay (display), window, width, height);
    // The new size is on the server before the next query or grab.
    XSync (asDisplay (display), False);
}

juce::Point<int> XParentWindow::screenPosition() const
{
    if (window == 0)
        return {};

    auto* d = asDisplay (display);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates (d, window, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    return { x, y };
}

void XParentWindow::raise() const
{
    if (window == 0)
        return;

    XRaiseWindow (asDisplay (display), window);
    XSync (asDisplay (display), False);
}

std::vector<unsigned long> XParentWindow::children() const
{
    std::vector<unsigned long> found;

    if (window == 0)
        return found;

    auto* d = asDisplay (display);
    XSync (d, False);
    ::Window root = 0, parent = 0, *list = nullptr;
    unsigned int count = 0;

    // The list comes back bottom to top and is copied before being freed. A failed query yields an
    // empty vector, and a null list with zero count is handled.
    if (XQueryTree (d, window, &root, &parent, &list, &count) != 0)
    {
        found.assign (list, list + count);

        if (list != nullptr)
            XFree (list);
    }

    return found;
}

namespace
{
// The child's attributes; false when the X server no longer knows it.
bool readAttributes (void* display, unsigned long child, XWindowAttributes& attributes)
{
    auto* d = asDisplay (display);
    // The first sync sends earlier errors to the handler in place before. The second makes sure
    // any error from this read is taken by ignoreXError before the old handler is restored.
    XSync (d, False);
    const auto previousHandler = XSetErrorHandler (ignoreXError);
    const bool known = XGetWindowAttributes (d, child, &attributes) != 0;
    XSync (d, False);
    XSetErrorHandler (previousHandler);
    return known;
}
} // namespace

juce::Rectangle<int> XParentWindow::boundsOf (unsigned long child) const
{
    XWindowAttributes attributes {};
    // Coordinates are relative to the child's parent.
    return window != 0 && readAttributes (display, child, attributes)
               ? juce::Rectangle<int> (attributes.x, attributes.y, attributes.width, attributes.height)
               : juce::Rectangle<int>();
}

bool XParentWindow::isViewable (unsigned long child) const
{
    XWindowAttributes attributes {};
    return window != 0 && readAttributes (display, child, attributes) && attributes.map_state == IsViewable;
}

juce::Image XParentWindow::grab (unsigned int width, unsigned int height) const
{
    if (window == 0)
        return {};

    // Sends this connection's requests before grabXWindow reads through a connection of its own.
    XSync (asDisplay (display), False);
    return grabXWindow (window, width, height);
}

juce::Image grabXWindow (unsigned long window, unsigned int width, unsigned int height)
{
    auto* d = XOpenDisplay (nullptr);

    if (d == nullptr || window == 0)
        return {};

    // The error handler is shared by the whole process, so it is restored as soon as the image has
    // been read.
    const auto previousHandler = XSetErrorHandler (ignoreXError);

    // Other tests may have windows on the same display: bring this one over them first.
    XRaiseWindow (d, window);
    XSync (d, False);
    // Gives the owners of newly uncovered windows time to paint them again before the pixels are
    // read.
    usleep (100 * 1000);

    // XGetImage fails on a window that is not viewable or on an area outside the screen, leaving
    // the image invalid; fitsOnXScreen checks the size beforehand.
    auto* xImage = XGetImage (d, window, 0, 0, width, height, AllPlanes, ZPixmap);
    XSync (d, False);
    XSetErrorHandler (previousHandler);

    juce::Image image;

    if (xImage != nullptr)
    {
        image = juce::Image (juce::Image::RGB, (int) width, (int) height, false);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (unsigned int y = 0; y < height; ++y)
            for (unsigned int x = 0; x < width; ++x)
            {
                // Reads the pixel as red in bits 16–23, green in 8–15 and blue in 0–7, e.g.
                // 0x123456 gives red 0x12, green 0x34, blue 0x56.
                const auto value = XGetPixel (xImage, (int) x, (int) y);
                pixels.setPixelColour ((int) x, (int) y, juce::Colour ((juce::uint8) ((value >> 16) & 0xff),
                                                                      (juce::uint8) ((value >> 8) & 0xff), (juce::uint8) (value & 0xff)));
            }

        XDestroyImage (xImage);
    }

    XCloseDisplay (d);
    return image;
}

bool fitsOnXScreen (unsigned int width, unsigned int height)
{
    auto* d = XOpenDisplay (nullptr);

    if (d == nullptr)
        return false;

    // A 2200×1172 area fits only on a screen at least that wide and tall.
    const bool fits = (int) width <= DisplayWidth (d, DefaultScreen (d)) && (int) height <= DisplayHeight (d, DefaultScreen (d));
    XCloseDisplay (d);
    return fits;
}

bool saveGrab (const juce::Image& image, const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("ui-renders");
    folder.createDirectory();
    auto file = folder.getChildFile (name);
    // Deleted first because FileOutputStream appends to an existing file. The result is false when
    // the stream does not open or the PNG write fails.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace brisal::clap::test
