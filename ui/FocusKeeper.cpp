#include "ui/FocusKeeper.h"

namespace vemo
{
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

void FocusKeeper::globalFocusChanged (juce::Component* focused)
{
    auto* target = clicked.get();
    const bool isHandBack = target != nullptr && focused != target && focused != nullptr && focused == before.get()
                            && juce::Time::getMillisecondCounter() - clickTime < handBackMs;

    if (isHandBack)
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
