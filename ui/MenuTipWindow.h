// The tooltip window for the tip rows of popup menus. A menu is a desktop window of its own, and a tooltip
// window that is a child of the editor never looks into another window; this one lives on the desktop and
// shows only the tips of menu rows painted with its owner's menu look, so two editors never show one tip
// twice and the editor's own tips stay with the editor's tooltip window.
#pragma once

#include "ui/LookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemo
{
class MenuTipWindow : public juce::TooltipWindow
{
public:
    MenuTipWindow (const juce::LookAndFeel& menuLook, int delayMs);
    ~MenuTipWindow() override;

    juce::String getTipFor (juce::Component& component) override;

private:
    // The area of the display that shows the row's menu, in the units the tip is drawn in.
    juce::Rectangle<int> displayAreaInTipUnits() const;

    // The tip is drawn at its menu's scale, but JUCE hands the look the display's area in the desktop's
    // units: at 200 % that area reaches twice as far as the screen. This look places the tip within the
    // display as it is in the tip's own units, left of or above the pointer where it would cross an edge.
    struct PlacingLook : TooltipLook
    {
        explicit PlacingLook (const MenuTipWindow& w) : window (w) {}
        juce::Rectangle<int> getTooltipBounds (const juce::String& tip, juce::Point<int> position, juce::Rectangle<int>) override;
        const MenuTipWindow& window;
    };

    const juce::LookAndFeel& menuLook;
    PlacingLook placingLook { *this };
    juce::Component::SafePointer<juce::Component> rowUnderPointer;
};
} // namespace vemo
