#include "ui/LookWindows.h"

namespace vemo
{
namespace
{
// Popup menus and their sub-menus are temporary windows; only the top menu of a tree is modal.
bool isMenuOrDialog (juce::Component& window)
{
    const auto* peer = window.getPeer();
    return window.isCurrentlyModal (false)
           || (peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0);
}

void close (juce::Component& window)
{
    // The look goes first: JUCE deletes a dismissed window on a later message, after the look is gone.
    juce::Component::SafePointer<juce::Component> safe (&window);
    window.setLookAndFeel (nullptr);
    if (safe != nullptr)
        window.setVisible (false);
    if (safe != nullptr && window.isCurrentlyModal (false))
        window.exitModalState (0);
}

template <typename Visit>
void forEachWindowUsing (juce::LookAndFeel& look, const juce::Component& owner, Visit&& visit)
{
    auto& desktop = juce::Desktop::getInstance();
    juce::Array<juce::Component::SafePointer<juce::Component>> windows;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        windows.add (desktop.getComponent (i));

    for (auto& window : windows)
        if (window != nullptr && window.getComponent() != &owner && ! window->isParentOf (&owner)
            && &window->getLookAndFeel() == &look)
            visit (*window);
}
} // namespace

void closeWindowsUsing (juce::LookAndFeel& look, const juce::Component& owner)
{
    // While `look` is the default, a window without a look of its own paints with it too: a menu opened
    // without a look, a file chooser.
    forEachWindowUsing (look, owner, [] (juce::Component& window)
    {
        if (isMenuOrDialog (window))
            close (window);
    });

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &look)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    // What still paints with `look` now holds it itself: a dialog already dismissed but not yet deleted.
    forEachWindowUsing (look, owner, [] (juce::Component& window)
    {
        if (isMenuOrDialog (window))
            close (window);
        else
            window.setLookAndFeel (nullptr);
    });
}
} // namespace vemo
