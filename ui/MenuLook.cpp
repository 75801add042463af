/*
 * Gives popup menus, section headers and alert windows the kit's glass look. paintMenuPanel draws
 * the clipped gradient body, scanlines, gloss and double rim that menus and alert boxes share.
 * drawMenuText sets the condensed bold face with a dark copy one pixel above for an engraved look.
 * The size and border overrides fix the geometry the drawing relies on: 21-pixel rows, a 10-pixel
 * border and 9 pixels of text inset. Alert buttons reuse paintGlassButton for their body and draw
 * their caption separately.
 */
#include "ui/MenuLook.h"

#include "ui/Fonts.h"
#include "ui/GlassButton.h"
#include "ui/PassiveWindow.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <cmath>

namespace vemo
{
namespace
{
juce::Colour withAlphaByte (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

// X11 without a compositing manager gives no see-through windows: the corners outside the rounded
// panel would show white. There the menu gets an opaque base in the colour of its frame.
bool canShowSeeThroughWindows()
{
    return juce::Desktop::canUseSemiTransparentWindows();
}
} // namespace

MenuLook::MenuLook()
{
    setColour (juce::PopupMenu::backgroundColourId, withAlphaByte (theme::tintedWidgetBackground(), 0xe6));
    setColour (juce::PopupMenu::textColourId, theme::tintedText());
    setColour (juce::PopupMenu::highlightedTextColourId, theme::accentPale());
    setColour (juce::PopupMenu::highlightedBackgroundColourId, withAlphaByte (theme::sheen(), 0x0d));
}

juce::Font menuFont()
{
    return makeFont (2, 11.5f, 0.12f);
}

void drawMenuText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float height)
{
    const auto font = makeFont (2, height, 0.12f);
    // The shadow's alpha follows the text's own, so a faded label gets a fainter shadow: text at
    // alpha 0.4 gets a 0.22 shadow.
    g.setColour (juce::Colours::black.withAlpha (0.55f * colour.getFloatAlpha()));
    drawSymbolText (g, text, area.translated (0.0f, -1.0f), justification, font, true);
    g.setColour (colour);
    drawSymbolText (g, text, area, justification, font, true);
}

void paintMenuPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    {
        // The saved state confines the clip to the body layers. The two rims are drawn after it is
        // restored, so they can reach the outer pixel that the clip excludes.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 6.0f);
        g.reduceClipRegion (clip);

        g.setGradientFill (juce::ColourGradient (withAlphaByte (theme::tintedWidgetBackground(), 0xd9), 0.0f, y,
                                                 withAlphaByte (theme::tintedWindowBackground(), 0xe6), 0.0f, y + h, false));
        g.fillRect (area);

        g.setColour (withAlphaByte (theme::sheen(), 6));
        // One faint line on every second pixel row: a 100-pixel panel gets 50 lines, at y + 1, y +
        // 3 and so on up to y + 99.
        for (float row = y + 1.0f; row < y + h; row += 2.0f)
            g.fillRect (x, row, w, 1.0f);

        // The gloss runs from the top-left corner to a point 0.4 w across and 0.28 w down. Both
        // distances come from the width, so the slant stays the same on tall and short menus. The
        // 0.55 stop keeps a faint tail before the gloss fades out.
        juce::ColourGradient gloss (withAlphaByte (theme::sheen(), 20), x, y,
                                    withAlphaByte (theme::sheen(), 0), x + 0.4f * w, y + 0.28f * w, false);
        gloss.addColour (0.55, withAlphaByte (theme::sheen(), 5));
        g.setGradientFill (gloss);
        g.fillRect (area);

        g.setColour (withAlphaByte (theme::sheen(), 84));
        g.fillRect (x + 4.0f, y + 1.0f, w - 8.0f, 1.0f);
    }
    // The dark outer rim frames the body. The light inner rim sits one pixel further in, with a
    // corner radius one pixel smaller, so it follows the same curve.
    g.setColour (theme::tintedMenuBackground());
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.5f, 1.0f);
    g.setColour (withAlphaByte (theme::sheen(), 33));
    g.drawRoundedRectangle (x + 1.5f, y + 1.5f, juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f), 5.5f, 1.0f);
}

void MenuLook::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height, const juce::PopupMenu::Options&)
{
    // The opaque fill goes under the panel, so it shows only in the corners outside the rounded
    // rim.
    if (! canShowSeeThroughWindows())
        g.fillAll (theme::tintedMenuBackground());
    paintMenuPanel (g, { 0.0f, 0.0f, (float) width, (float) height });
}

void MenuLook::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                             const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&)
{
    const auto r = area.toFloat();
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    if (item.isSeparator)
    {
        // floor puts the dark line on a whole pixel row: a 9-pixel separator starting at y 0 gets
        // the dark line on row 4 and the light lip on row 5.
        const float m = std::floor (y + h * 0.5f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 135));
        g.fillRect (x + 6.0f, m, w - 12.0f, 1.0f);
        g.setColour (withAlphaByte (theme::sheen(), 18));
        g.fillRect (x + 6.0f, m + 1.0f, w - 12.0f, 1.0f);
        return;
    }

    // A ticked item gets the dark wash and the accent bar whether or not it is hovered. The hover
    // tint applies only to items that are enabled and unticked.
    if (item.isTicked)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 56));
        g.fillRect (r);
        g.setColour (theme::accent());
        g.fillRect (x, y, 2.0f, h);
    }
    else if (isHighlighted && item.isEnabled)
    {
        g.setColour (withAlphaByte (theme::sheen(), 13));
        g.fillRect (r);
    }

    const auto textColour = ! item.isEnabled ? withAlphaByte (theme::tintedTextDim(), 102)
                                             : (item.isTicked ? theme::accentPale() : theme::tintedText());
    const juce::Rectangle<float> textArea (x + 9.0f, y, juce::jmax (w - 18.0f, 0.0f), juce::jmax (h, 0.0f));
    drawMenuText (g, item.text, textArea, juce::Justification::centredLeft, textColour, 11.5f);

    auto right = item.shortcutKeyDescription;
    // A submenu item gets a marker appended to its right text, or the marker alone when it has no
    // right text.
    if (item.subMenu != nullptr)
        right = right.isEmpty() ? juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xb8")) : right + juce::String (juce::CharPointer_UTF8 (" \xe2\x96\xb8"));
    if (right.isNotEmpty())
        drawMenuText (g, right, textArea, juce::Justification::centredRight,
                      right == "ON" ? theme::accentPale() : withAlphaByte (theme::tintedTextDim(), 140), 10.0f);
}

void MenuLook::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                      const juce::String& sectionName, const juce::PopupMenu::Options&)
{
    // The menu insets header rows by its border; their text starts where the items' text does (9 px
    // into the full row), as far as the inset allows.
    const auto r = area.toFloat();
    // With the 10-pixel border returned below, 9 − 10 is negative, so the indent clamps to 0 and
    // the header text starts at the inset row's own left edge.
    const auto indent = juce::jmax (0.0f, 9.0f - (float) getPopupMenuBorderSizeWithOptions ({}));
    drawMenuText (g, sectionName, { r.getX() + indent, r.getY(), juce::jmax (r.getWidth() - 2.0f * indent, 0.0f), juce::jmax (r.getHeight(), 0.0f) },
                  juce::Justification::centredLeft, theme::tintedTextDim(), 9.0f);
}

juce::Font MenuLook::getPopupMenuFont()
{
    return menuFont();
}

void MenuLook::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                                     int& idealHeight, const juce::PopupMenu::Options&)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 9;
        return;
    }
    idealHeight = 21;
    // Width is the measured text plus a fixed 90 pixels, so a 60-pixel label asks for 150.
    idealWidth = juce::roundToInt (symbolTextWidth (text, menuFont())) + 90;
}

int MenuLook::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&)
{
    return 10;
}

void MenuLook::preparePopupMenuWindow (juce::Component& window)
{
    VemoLookAndFeel::preparePopupMenuWindow (window);
    keepFocusElsewhere (window);
}

void MenuLook::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                             juce::TextLayout& textLayout)
{
    paintMenuPanel (g, alert.getLocalBounds().toFloat());
    // The text starts 6 pixels lower and loses 6 pixels of height, so its bottom edge stays where
    // the layout put it.
    textLayout.draw (g, textArea.toFloat().withTrimmedTop (6.0f).withHeight ((float) textArea.getHeight() - 6.0f));
}

int MenuLook::getAlertWindowButtonHeight()
{
    return 30;
}

juce::Font MenuLook::getAlertWindowTitleFont()
{
    return makeFont (2, 19.0f, 0.04f);
}

juce::Font MenuLook::getAlertWindowMessageFont()
{
    return makeFont (4, 15.0f, 0.0f);
}

juce::Font MenuLook::getAlertWindowFont()
{
    return makeFont (4, 14.0f, 0.0f);
}

juce::Font MenuLook::getTextButtonFont (juce::TextButton&, int)
{
    return makeFont (2, 14.0f, 0.08f);
}

namespace
{
bool isDialogAnswerYes (const juce::Button& button)
{
    // Only a direct child of an AlertWindow with command ID 1 counts. Any other button, including
    // one with ID 1 elsewhere, gets the plain glass body.
    return dynamic_cast<const juce::AlertWindow*> (button.getParentComponent()) != nullptr && button.getCommandID() == 1;
}
} // namespace

void MenuLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool isHighlighted, bool isDown)
{
    const auto body = button.getLocalBounds().toFloat().reduced (1.0f);
    // The text is passed empty so that paintGlassButton draws only the body, and drawButtonText
    // adds the caption. The button's toggle state serves as the active state.
    paintGlassButton (g, body, {}, isHighlighted, isDown, button.isEnabled(), isDialogAnswerYes (button), button.getToggleState(), 14.0f);
}

void MenuLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    const float f = button.isEnabled() ? 1.0f : 0.4f;
    // The caption colour matches paintGlassButton's: accent text on the yes button and tinted text
    // at alpha 0xe0 elsewhere, faded to 40 % when the button is disabled.
    const auto colour = isDialogAnswerYes (button) ? textOnAccent() : theme::tintedText().withAlpha ((juce::uint8) 0xe0);
    g.setColour (colour.withMultipliedAlpha (f));
    // The caption drops one pixel while pressed, as a glass key's caption does.
    drawSymbolText (g, button.getButtonText(), button.getLocalBounds().toFloat().reduced (1.0f).translated (0.0f, isDown ? 1.0f : 0.0f),
                    juce::Justification::centred, getTextButtonFont (button, button.getHeight()), true);
}
} // namespace vemo
