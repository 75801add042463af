// The look of JUCE's own file chooser dialog in the kit's palette: the menu's frosted panel for the
// window, dark wells for the path, the file list and the name, the preset browser's selection, the
// kit's faces and glass keys, the dialog's action key in the accent colour.
#pragma once

#include "ui/MenuLook.h"

namespace vemo
{
class ChooserLook : public MenuLook
{
public:
    ChooserLook();

    void fillResizableWindowBackground (juce::Graphics&, int w, int h, const juce::BorderSize<int>&, juce::ResizableWindow&) override;
    void drawResizableWindowBorder (juce::Graphics&, int w, int h, const juce::BorderSize<int>&, juce::ResizableWindow&) override;
    juce::AttributedString createFileChooserHeaderText (const juce::String& title, const juce::String& instructions) override;
    juce::Button* createFileBrowserGoUpButton() override;
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;

    // Captions in capitals like every key of the kit; the dialog's action key (the one Return presses)
    // in the accent colour.
    int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isHighlighted,
                               bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;

    // The wells' colour and the selected row's fill and rim.
    static juce::Colour wellColour();
    static juce::Colour selectionFill();
    static juce::Colour selectionRim();
};

// Gives JUCE's file chooser dialog the look, with the kit's face in its name box, and lays it out again
// for the look's sizes. The look must outlive the dialog.
void dressFileChooser (juce::FileChooserDialogBox& dialog, ChooserLook& look);
} // namespace vemo
