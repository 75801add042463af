// X headers and JUCE's own X11 layer: the property is set on JUCE's connection, where the peer lives.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/PassiveWindow.h"

namespace vemo
{
void keepFocusElsewhere (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    // JUCE asks for the focus with the window's _NET_WM_USER_TIME as the request's time. The X server
    // ignores a focus request older than the last focus change, so a time of 1 ms after the server
    // started makes every such request a no-op, while the window shows and takes clicks as before.
    auto* display = windowSystem->getDisplay();
    const auto handle = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const long oldestTime = 1;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto userTime = juce::XWindowSystemUtilities::Atoms::getCreating (display, "_NET_WM_USER_TIME");
    juce::X11Symbols::getInstance()->xChangeProperty (display, handle, userTime, XA_CARDINAL, 32, PropModeReplace,
                                                      reinterpret_cast<const unsigned char*> (&oldestTime), 1);
}
} // namespace vemo
