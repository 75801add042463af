// X headers and JUCE's own X11 layer: the focus asked about is the one of JUCE's connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/FocusKeeper.h"

namespace vemo
{
namespace
{
// True when the X input focus is on one of the windows that hold the peer's: the host's own, or its frame.
bool nativeFocusIsAroundThePeer (juce::ComponentPeer& peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return false;

    auto* display = windowSystem->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    ::Window focus = 0;
    int revertTo = 0;
    x->xGetInputFocus (display, &focus, &revertTo);

    if (focus == None || focus == PointerRoot)
        return false;

    for (auto w = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (x->xQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return false;

        if (children != nullptr)
            x->xFree (children);

        if (parent == focus)
            return true;

        if (parent == 0 || parent == root)
            return false;

        w = parent;
    }
}
} // namespace

FocusKeeper::FocusKeeper (juce::Component& w) : window (w)
{
    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (this);
    desktop.addFocusChangeListener (this);
}

FocusKeeper::~FocusKeeper()
{
    auto& desktop = juce::Desktop::getInstance();
    desktop.removeFocusChangeListener (this);
    desktop.removeGlobalMouseListener (this);
}

bool FocusKeeper::isInside (const juce::Component* c) const
{
    return c != nullptr && (c == &window || window.isParentOf (c));
}

void FocusKeeper::mouseDown (const juce::MouseEvent& e)
{
    if (! isInside (e.eventComponent))
        return;

    // Called after the clicked component has taken the focus and handled the press.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    clicked = isInside (focused) ? focused : nullptr;
    before = settled;
    clickTime = juce::Time::getMillisecondCounter();
}

void FocusKeeper::mouseUp (const juce::MouseEvent& e)
{
    if (! isInside (e.eventComponent))
        return;

    // Called after the release has been handled: what it opened may have taken the focus. Focus that is
    // with the component of before the click again came back to it unasked, and the press's choice stands.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (isInside (focused) && focused != before.get())
    {
        clicked = focused;
        clickTime = juce::Time::getMillisecondCounter();
    }
}

bool FocusKeeper::isHandBack (const juce::Component* focused) const
{
    if (focused == nullptr)
        return false;

    if (focused == before.get())
        return true;

    auto* peer = window.getPeer();
    return peer != nullptr && focused == peer->getLastFocusedSubcomponent();
}

bool FocusKeeper::isTakenByTheHost (const juce::Component* focused) const
{
    auto* peer = window.getPeer();

    return focused == nullptr && peer != nullptr && window.isShowing()
           && window.getScreenBounds().contains (juce::Desktop::getMousePosition()) && nativeFocusIsAroundThePeer (*peer);
}

void FocusKeeper::globalFocusChanged (juce::Component* focused)
{
    auto* target = clicked.get();
    const bool isSoonAfterTheClick = target != nullptr && focused != target
                                     && juce::Time::getMillisecondCounter() - clickTime < handBackMs;

    if (isSoonAfterTheClick && (isHandBack (focused) || isTakenByTheHost (focused)))
    {
        clicked = nullptr;

        if (target->isShowing() && target->isEnabled() && target->getWantsKeyboardFocus())
        {
            target->grabKeyboardFocus();
            return;
        }
    }

    if (isInside (focused))
        settled = focused;
}
} // namespace vemo
