// The tooltip window for the tip rows of popup menus. A menu is a desktop window of its own, and a tooltip
// window that is a child of the editor never looks into another window; this one lives on the desktop and
// shows only the tips of menu rows painted with its owner's menu look, so two editors never show one tip
// twice and the editor's own tips stay with the editor's tooltip window.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemo
{
class MenuTipWindow : public juce::TooltipWindow
{
public:
    MenuTipWindow (const juce::LookAndFeel& menuLook, int delayMs);

    juce::String getTipFor (juce::Component& component) override;

private:
    const juce::LookAndFeel& menuLook;
};
} // namespace vemo
