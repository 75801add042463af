/*
 * Tests the popup menu look and the item builders. The menu font sets item and separator sizes,
 * the colours are set for the translucent panel, ticked and disabled rows follow their pixel
 * rules, and separators are placed exactly. A tooltip row wrapped with tipItem must size and paint
 * exactly like the plain item it wraps. Most checks draw one item into a small image with
 * paintItem and read single pixels.
 */
#include "ui/MenuItems.h"
#include "ui/MenuLook.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
// Draws one item across a 200-pixel-wide transparent image of the given height, so the pixels show
// only what the look draws.
juce::Image paintItem (vemo::MenuLook& look, const juce::PopupMenu::Item& item, bool highlighted, int height = 21)
{
    juce::Image image (juce::Image::ARGB, 200, height, true);
    juce::Graphics g (image);
    look.drawPopupMenuItemWithOptions (g, { 0, 0, 200, height }, highlighted, item, {});
    return image;
}
} // namespace

TEST (MenuLook, ItemSizesFollowTheMenuFont)
{
    vemo::MenuLook look;
    int w = 0, h = 0;
    // For a separator the look reports 50 × 9 and ignores the standard height of 30.
    look.getIdealPopupMenuItemSizeWithOptions ({}, true, 30, w, h, {});
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 9);

    // A text row is always 21 high. Its width is the menu font's width for the text plus 90,
    // rounded to a whole pixel.
    look.getIdealPopupMenuItemSizeWithOptions ("Load preset", false, 30, w, h, {});
    EXPECT_EQ (h, 21);
    EXPECT_EQ (w, juce::roundToInt (vemo::menuFont().getStringWidthFloat ("Load preset")) + 90);
    EXPECT_EQ (look.getPopupMenuBorderSizeWithOptions ({}), 10);
}

TEST (MenuLook, ColoursLetTheRoundedPanelShowThroughWhereWindowsAllowIt)
{
    vemo::MenuLook look;
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId).getAlpha(), 0xe6);
    EXPECT_EQ (look.findColour (juce::PopupMenu::textColourId), theme::tintedText());
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedTextColourId), theme::accentPale());
}

TEST (MenuLook, TickedItemHasAnAccentBarAndNoHoverWash)
{
    vemo::MenuLook look;
    auto ticked = vemo::menuItem ("Fine", {}, [] {}, true, true);
    const auto image = paintItem (look, ticked, true);
    // Columns 0 and 1 at mid-height are exactly the accent colour, which marks the ticked bar at
    // the left edge.
    EXPECT_EQ (image.getPixelAt (0, 10).getARGB(), theme::accent().getARGB());
    EXPECT_EQ (image.getPixelAt (1, 10).getARGB(), theme::accent().getARGB());
    // The dark ticked wash, not the light hover wash.
    EXPECT_EQ (image.getPixelAt (150, 2).getAlpha(), 56);
    EXPECT_EQ (image.getPixelAt (150, 2).getRed(), 0);
}

TEST (MenuLook, DisabledItemIsNeverHighlighted)
{
    vemo::MenuLook look;
    auto item = vemo::menuItem ("Paste", {}, [] {}, false);
    const auto highlighted = paintItem (look, item, true);
    const auto plain = paintItem (look, item, false);
    // Every seventh column of row 2 is compared. A disabled row must paint the same whether or not
    // it is highlighted.
    for (int x = 0; x < 200; x += 7)
        EXPECT_EQ (highlighted.getPixelAt (x, 2), plain.getPixelAt (x, 2));
}

TEST (MenuLook, SeparatorIsADarkLineOverAFaintLightOneInsetSix)
{
    vemo::MenuLook look;
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;
    const auto image = paintItem (look, separator, false, 9);
    // In a 9-pixel row, the dark line is on row 4 at alpha 135 and the faint one on row 5 at alpha
    // 18. Columns 5 and 194 are empty, so the lines run from x 6 to 193, six pixels in from each
    // side of the 200-pixel row.
    EXPECT_EQ (image.getPixelAt (100, 4).getAlpha(), 135);
    EXPECT_EQ (image.getPixelAt (100, 5).getAlpha(), 18);
    EXPECT_EQ (image.getPixelAt (5, 4).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (194, 4).getAlpha(), 0);
}

TEST (MenuItems, BuildersCarryTextStateAndAction)
{
    int runs = 0;
    // The menuItem arguments are text, the right-hand label, the action, enabled and ticked.
    // Running the action must reach the captured counter.
    auto item = vemo::menuItem ("Auto gain", "ON", [&runs] { ++runs; }, true, false);
    EXPECT_EQ (item.text, "Auto gain");
    EXPECT_EQ (item.shortcutKeyDescription, "ON");
    EXPECT_TRUE (item.isEnabled);
    EXPECT_FALSE (item.isTicked);
    item.action();
    EXPECT_EQ (runs, 1);

    juce::PopupMenu sub;
    sub.addItem (vemo::menuItem ("1x", {}, [] {}));
    // subMenuItem attaches the given menu as the submenu and carries an optional value label in
    // the shortcut text.
    auto parent = vemo::subMenuItem ("Oversampling", sub, "2x");
    ASSERT_NE (parent.subMenu, nullptr);
    EXPECT_EQ (parent.subMenu->getNumItems(), 1);
    EXPECT_EQ (parent.shortcutKeyDescription, "2x");
}

TEST (MenuItems, TipItemLooksLikeThePlainItemAndCarriesTheTooltip)
{
    vemo::MenuLook look;
    auto plain = vemo::menuItem ("Help", "F1", [] {});
    // tipItem keeps the action and puts a TipRow into customComponent to carry the tooltip. The
    // row's own copy of the item has no custom component, so it paints as a plain item.
    auto tipped = vemo::tipItem (vemo::menuItem ("Help", "F1", [] {}), "Opens the manual.");
    ASSERT_NE (tipped.customComponent, nullptr);
    auto* row = dynamic_cast<vemo::TipRow*> (tipped.customComponent.get());
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getTooltip(), "Opens the manual.");
    EXPECT_EQ (row->getItem().customComponent, nullptr);
    EXPECT_TRUE (tipped.action != nullptr);

    row->setLookAndFeel (&look);
    int w = 0, h = 0, pw = 0, ph = 0;
    row->getIdealSize (w, h);
    // A standard height of −1 asks for the look's own row height. The tooltip row must report the
    // same ideal size as the plain item.
    look.getIdealPopupMenuItemSizeWithOptions (plain.text, false, -1, pw, ph, {});
    EXPECT_EQ (w, pw);
    EXPECT_EQ (h, ph);

    // In a menu the row sits inside the item, inset by the menu's border on both sides, and still
    // paints the whole item: text and highlight line up with the plain items around it.
    const int border = look.getPopupMenuBorderSizeWithOptions ({});
    juce::Component menuItemArea;
    menuItemArea.setLookAndFeel (&look);
    menuItemArea.setSize (200 + 2 * border, 21);
    menuItemArea.addAndMakeVisible (row);
    row->setBounds (border, 0, 200, 21);
    // The container with the row is captured and compared pixel by pixel with the plain item drawn
    // across the same full width, borders included.
    const auto rowImage = menuItemArea.createComponentSnapshot (menuItemArea.getLocalBounds(), true, 1.0f);
    juce::Image plainImage (juce::Image::ARGB, 200 + 2 * border, 21, true);
    {
        juce::Graphics g (plainImage);
        look.drawPopupMenuItemWithOptions (g, plainImage.getBounds(), false, plain, {});
    }
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < plainImage.getWidth(); ++x)
            ASSERT_EQ (rowImage.getPixelAt (x, y), plainImage.getPixelAt (x, y)) << x << "," << y;
    // The child and both look-and-feel links are removed before the locals are destroyed.
    menuItemArea.removeChildComponent (row);
    menuItemArea.setLookAndFeel (nullptr);
    row->setLookAndFeel (nullptr);
}
