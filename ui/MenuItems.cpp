#include "ui/MenuItems.h"

#include "ui/TextWrapping.h"

namespace vemo
{
juce::PopupMenu::Item menuItem (const juce::String& text, const juce::String& rightText, std::function<void()> action,
                                bool isEnabled, bool isTicked)
{
    juce::PopupMenu::Item item (text);
    item.shortcutKeyDescription = rightText;
    item.action = std::move (action);
    item.isEnabled = isEnabled;
    item.isTicked = isTicked;
    return item;
}

juce::PopupMenu::Item subMenuItem (const juce::String& text, const juce::PopupMenu& menu, const juce::String& rightText)
{
    juce::PopupMenu::Item item (text);
    item.subMenu = std::make_unique<juce::PopupMenu> (menu);
    item.shortcutKeyDescription = rightText;
    return item;
}

juce::PopupMenu::Item tipItem (juce::PopupMenu::Item item, const juce::String& tooltip)
{
    item.customComponent = new TipRow (item, tooltip);
    return item;
}

TipRow::TipRow (const juce::PopupMenu::Item& source, const juce::String& tooltip)
    : juce::PopupMenu::CustomComponent (true), item (source)
{
    // The copy must not point back at this row, or the row would keep itself alive.
    item.customComponent = nullptr;
    // The tip is wrapped to the tooltip window's width: a number stays on the line of its unit.
    setTooltip (keepNumbersWithUnits (tooltip));
    // The menu insets custom rows by its border on both sides; the row paints over that inset so its
    // text and highlight line up with the plain items of the same menu.
    setPaintingIsUnclipped (true);
}

void TipRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    getLookAndFeel().getIdealPopupMenuItemSizeWithOptions (item.text, false, -1, idealWidth, idealHeight, {});
}

void TipRow::paint (juce::Graphics& g)
{
    const auto border = getLookAndFeel().getPopupMenuBorderSizeWithOptions ({});
    getLookAndFeel().drawPopupMenuItemWithOptions (g, getLocalBounds().expanded (border, 0),
                                                   isItemHighlighted() && item.isEnabled, item, {});
}
} // namespace vemo
