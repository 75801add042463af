/*
 * Checks the shared glass styling for text fields and the tinted glass panel they sit in.
 * styleTextEditor is run with and without a leading icon, and the font, colours, placeholder and
 * indents are compared against the kit's theme. paintGlassPanel is then drawn under a styled field
 * to make sure the two render together. The combined image is saved for people to inspect.
 */
#include "tests/ui/UiEvents.h"
#include "ui/Fonts.h"
#include "ui/GlassPanel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

TEST (GlassPanel, TextFieldTakesTheKitFontColoursAndIndents)
{
    // The two cases differ only in the left indent: 32 pixels leave room for a leading icon, and
    // 10 pixels are used without one.
    for (bool leadingIcon : { true, false })
    {
        juce::TextEditor field;
        vemo::styleTextEditor (field, "Search presets", leadingIcon);
        // The font is compared by height and typeface name against a freshly made kit font with
        // the same arguments.
        EXPECT_EQ (field.getFont().getHeight(), vemo::makeFont (1, 15.0f, 0.02f).getHeight());
        EXPECT_EQ (field.getFont().getTypefaceName(), vemo::makeFont (1, 15.0f, 0.02f).getTypefaceName());
        EXPECT_EQ (field.getTextToShowWhenEmpty(), "Search presets");
        // The background and both outlines are transparent, so that the glass panel painted behind
        // the field shows through.
        EXPECT_EQ (field.findColour (juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);
        EXPECT_EQ (field.findColour (juce::TextEditor::outlineColourId), juce::Colours::transparentBlack);
        EXPECT_EQ (field.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colours::transparentBlack);
        EXPECT_EQ (field.findColour (juce::TextEditor::textColourId), theme::tintedText());
        EXPECT_EQ (field.findColour (juce::TextEditor::highlightColourId), theme::sheen().withAlpha ((juce::uint8) 0x33));
        EXPECT_EQ (field.findColour (juce::CaretComponent::caretColourId), theme::tintedText());
        EXPECT_EQ (field.getLeftIndent(), leadingIcon ? 32 : 10);
        EXPECT_EQ (field.getTopIndent(), 7);
    }
}

TEST (GlassPanel, PanelIsTintedInsideARimAndRendersWithATextField)
{
    juce::Image image (juce::Image::ARGB, 320, 60, true);
    {
        juce::Graphics g (image);
        g.fillAll (theme::tintedWindowBackground());
        vemo::paintGlassPanel (g, { 10.0f, 10.0f, 300.0f, 40.0f });
        juce::TextEditor field;
        vemo::styleTextEditor (field, "Search presets", true);
        field.setBounds (10, 10, 300, 40);
        // The field's own bounds are not applied by paintEntireComponent, so the origin is moved
        // to put it over the panel at (10, 10).
        g.setOrigin (10, 10);
        field.paintEntireComponent (g, true);
    }
    // The centre of the panel is compared with a corner outside it, which holds only window
    // background.
    EXPECT_NE (image.getPixelAt (150, 30), image.getPixelAt (2, 2)); // the tint darkens the inside
    EXPECT_TRUE (uitest::savePng (image, "glass-panel-field@1x.png"));
}
