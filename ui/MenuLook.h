// The look of every popup menu of the editor: a dark frosted panel with rounded corners, etched item
// text, an accent bar on ticked items and right-hand text for states, shortcuts and sub-menu arrows.
// The editor's dialogs wear it too: the same panel, the kit's faces and glass keys.
#pragma once

#include "ui/LookAndFeels.h"

namespace vemo
{
class MenuLook : public VemoLookAndFeel
{
public:
    MenuLook();

    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height, const juce::PopupMenu::Options&) override;
    void drawPopupMenuItemWithOptions (juce::Graphics&, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics&, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName, const juce::PopupMenu::Options&) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight, const juce::PopupMenu::Options&) override;
    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) override;
    // A menu never takes the keyboard from the editor, so that what its items open can have it at once.
    void preparePopupMenuWindow (juce::Component& window) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // Text buttons (the dialogs' keys) are glass keys; a dialog's answer 1 is the accent-coloured one.
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
};

// Face 2 (condensed bold), 11.5 px, tracking 0.12.
juce::Font menuFont();

// Text with a one-pixel dark etch above it, in face 2 at `height` with tracking 0.12.
void drawMenuText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float height);

// The menu's frosted panel over the area.
void paintMenuPanel (juce::Graphics& g, juce::Rectangle<float> area);
} // namespace vemo
