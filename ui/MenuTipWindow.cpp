#include "ui/MenuTipWindow.h"

#include "ui/MenuItems.h"

namespace vemo
{
MenuTipWindow::MenuTipWindow (const juce::LookAndFeel& look, int delayMs)
    : juce::TooltipWindow (nullptr, delayMs), menuLook (look)
{
}

juce::String MenuTipWindow::getTipFor (juce::Component& component)
{
    // JUCE's own test would refuse a sub-menu's rows: only the top menu of a tree is modal, and it "blocks"
    // the sub-menu windows it opened.
    auto* row = dynamic_cast<TipRow*> (&component);

    if (row == nullptr || &row->getLookAndFeel() != &menuLook || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return {};

    return row->getTooltip();
}
} // namespace vemo
