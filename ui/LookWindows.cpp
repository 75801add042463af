#include "ui/LookWindows.h"

#include <algorithm>
#include <vector>

namespace vemo
{
namespace
{
// The looks made default that are still open, oldest first. Message thread only.
std::vector<juce::WeakReference<juce::LookAndFeel>>& defaultLooks()
{
    static std::vector<juce::WeakReference<juce::LookAndFeel>> looks;
    return looks;
}

void forget (juce::LookAndFeel& look)
{
    auto& looks = defaultLooks();
    looks.erase (std::remove_if (looks.begin(), looks.end(),
                                 [&look] (const auto& held) { return held == nullptr || held.get() == &look; }),
                 looks.end());
}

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
} // namespace

void makeDefaultLook (juce::LookAndFeel& look)
{
    forget (look);
    defaultLooks().emplace_back (&look);
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
}

void closeWindowsUsing (juce::LookAndFeel& look, const juce::Component& owner)
{
    forget (look);

    // First the default passes on: then only windows that hold `look` themselves still paint with it, and
    // what another editor opened without a look of its own stays open, painting with that editor's look.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &look)
        juce::LookAndFeel::setDefaultLookAndFeel (defaultLooks().empty() ? nullptr : defaultLooks().back().get());

    auto& desktop = juce::Desktop::getInstance();
    juce::Array<juce::Component::SafePointer<juce::Component>> windows;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        windows.add (desktop.getComponent (i));

    for (auto& window : windows)
    {
        if (window == nullptr || window.getComponent() == &owner || window->isParentOf (&owner)
            || &window->getLookAndFeel() != &look)
            continue;

        if (isMenuOrDialog (*window))
            close (*window);
        else
            window->setLookAndFeel (nullptr);
    }
}
} // namespace vemo
