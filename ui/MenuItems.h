// Builders of the popup-menu items the editor's menus are made of, and the row that gives an item a tooltip.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vemo
{
// An item with right-hand text ("ON", "OFF", a value or empty) that runs `action` when chosen.
juce::PopupMenu::Item menuItem (const juce::String& text, const juce::String& rightText, std::function<void()> action,
                                bool isEnabled = true, bool isTicked = false);

// An item that opens a copy of `menu`.
juce::PopupMenu::Item subMenuItem (const juce::String& text, const juce::PopupMenu& menu, const juce::String& rightText = {});

// The same item drawn by a row that shows `tooltip` while hovered.
juce::PopupMenu::Item tipItem (juce::PopupMenu::Item item, const juce::String& tooltip);

// A custom row that looks exactly like its item and carries a tooltip.
class TipRow : public juce::PopupMenu::CustomComponent, public juce::SettableTooltipClient
{
public:
    TipRow (const juce::PopupMenu::Item& item, const juce::String& tooltip);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;

    const juce::PopupMenu::Item& getItem() const { return item; }

private:
    juce::PopupMenu::Item item;
};
} // namespace vemo
