#include "ui/MenuTipWindow.h"

#include "ui/MenuItems.h"

namespace vemo
{
MenuTipWindow::MenuTipWindow (const juce::LookAndFeel& look, int delayMs)
    : juce::TooltipWindow (nullptr, delayMs), menuLook (look)
{
    setLookAndFeel (&placingLook);
}

MenuTipWindow::~MenuTipWindow()
{
    hideTip();
    setLookAndFeel (nullptr);
}

juce::String MenuTipWindow::getTipFor (juce::Component& component)
{
    // JUCE's own test would refuse a sub-menu's rows: only the top menu of a tree is modal, and it "blocks"
    // the sub-menu windows it opened.
    auto* row = dynamic_cast<TipRow*> (&component);

    if (row == nullptr || &row->getLookAndFeel() != &menuLook || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return {};

    rowUnderPointer = row;
    return row->getTooltip();
}

juce::Rectangle<int> MenuTipWindow::displayAreaInTipUnits() const
{
    auto& desktop = juce::Desktop::getInstance();
    const auto& displays = desktop.getDisplays();
    const auto* display = rowUnderPointer != nullptr ? displays.getDisplayForRect (rowUnderPointer->getScreenBounds())
                                                     : displays.getDisplayForPoint (desktop.getMousePosition());

    if (display == nullptr)
        return {};

    // Desktop units are physical pixels over the global scale; the tip's units are physical pixels over
    // its own desktop scale. Rounded inwards, so the tip never reaches past the edge.
    const auto area = display->userArea.toFloat() * (desktop.getGlobalScaleFactor() / getDesktopScaleFactor());
    const auto left = (int) std::ceil (area.getX()), top = (int) std::ceil (area.getY());
    return { left, top, (int) std::floor (area.getRight()) - left, (int) std::floor (area.getBottom()) - top };
}

juce::Rectangle<int> MenuTipWindow::PlacingLook::getTooltipBounds (const juce::String& tip, juce::Point<int> position,
                                                                   juce::Rectangle<int> parentArea)
{
    const auto area = window.displayAreaInTipUnits();
    return TooltipLook::getTooltipBounds (tip, position, area.isEmpty() ? parentArea : area);
}
} // namespace vemo
