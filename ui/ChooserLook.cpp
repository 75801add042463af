/*
 * A MenuLook variant dressed for JUCE's file chooser dialog. The constructor sets the theme
 * colours for every kind of component the dialog and its alert windows contain. The overrides draw
 * the window as a menu panel, the title and instructions, an arrow go-up key and each file row,
 * with drawn folder and page icons when no image is given, plus the keys, where the dialog's
 * Return-bound key gets an accented glass face. dressFileChooser applies the look to an already
 * built dialog and lays it out again, since some children keep the metrics they were created with.
 */
#include "ui/ChooserLook.h"

#include "ui/Fonts.h"
#include "ui/GlassButton.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

namespace vemo
{
namespace
{
// The one text font of the chooser at the given height; the header instructions, rows, combo boxes
// and labels use it, and dressFileChooser gives the name box the same font at 15.
juce::Font bodyFont (float height) { return makeFont (4, height, 0.0f); }

// The action key of the chooser dialog: the one its Return shortcut presses ("Open" or "Save").
bool isActionKey (const juce::Button& button)
{
    // Both tests are needed: a Return-bound key that is not inside a FileChooserDialogBox, such as
    // one in an alert window of its own, is drawn like any other key.
    return button.isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey))
           && button.findParentComponentOfClass<juce::FileChooserDialogBox>() != nullptr;
}

// A folder: a tab over a body, 1 x 1 box.
juce::Path folderShape()
{
    // The tab's lower part lies under the body, so when filled the two read as one outline; the
    // path is meant for fillPath.
    juce::Path p;
    p.addRoundedRectangle (0.0f, 0.0f, 0.45f, 0.3f, 0.06f);
    p.addRoundedRectangle (0.0f, 0.14f, 1.0f, 0.72f, 0.08f);
    return p;
}

// A page with its top-right corner folded, 1 x 1 box.
juce::Path pageShape()
{
    // The first sub-path is the closed outline with a diagonal cut at the top right. The second,
    // left open, draws the crease of the fold. It is meant for stroking.
    juce::Path p;
    p.startNewSubPath (0.12f, 0.0f);
    p.lineTo (0.62f, 0.0f);
    p.lineTo (0.88f, 0.26f);
    p.lineTo (0.88f, 1.0f);
    p.lineTo (0.12f, 1.0f);
    p.closeSubPath();
    p.startNewSubPath (0.62f, 0.0f);
    p.lineTo (0.62f, 0.26f);
    p.lineTo (0.88f, 0.26f);
    return p;
}

// Depth-first search that also tests c itself and returns the first match in child order, or null.
template <typename Wanted>
Wanted* findIn (juce::Component& c)
{
    if (auto* wanted = dynamic_cast<Wanted*> (&c))
        return wanted;

    for (auto* child : c.getChildren())
        if (auto* wanted = findIn<Wanted> (*child))
            return wanted;

    return nullptr;
}
} // namespace

// Shared with the constructor's table and the row painting, so the selected row and the wells stay
// in step; the selection rim uses the theme's danger colour.
juce::Colour ChooserLook::wellColour() { return theme::tintedMenuBackground(); }
juce::Colour ChooserLook::selectionFill() { return theme::chipFill(); }
juce::Colour ChooserLook::selectionRim() { return theme::danger(); }

ChooserLook::ChooserLook()
{
    const auto transparent = juce::Colours::transparentBlack;
    // Rims and highlights are the sheen colour at a fixed alpha byte out of 255, stronger for the
    // focused outline.
    const auto rim = theme::sheen().withAlpha ((juce::uint8) 0x1a);
    const auto focusRim = theme::sheen().withAlpha ((juce::uint8) 0x59);

    // Each id is set on the look, so any component using this look without its own colour for that
    // id gets these values, including a chooser's alert windows.
    const std::pair<int, juce::Colour> colours[] = {
        { juce::ResizableWindow::backgroundColourId, theme::tintedWindowBackground() },
        { juce::AlertWindow::backgroundColourId, theme::tintedWindowBackground() },
        { juce::AlertWindow::textColourId, theme::tintedText() },
        { juce::AlertWindow::outlineColourId, theme::tintedOutline() },
        { juce::FileChooserDialogBox::titleTextColourId, theme::tintedText() },

        { juce::FileBrowserComponent::currentPathBoxBackgroundColourId, wellColour() },
        { juce::FileBrowserComponent::currentPathBoxTextColourId, theme::tintedText() },
        { juce::FileBrowserComponent::currentPathBoxArrowColourId, theme::tintedTextDim() },
        { juce::FileBrowserComponent::filenameBoxBackgroundColourId, wellColour() },
        { juce::FileBrowserComponent::filenameBoxTextColourId, theme::tintedText() },

        { juce::DirectoryContentsDisplayComponent::highlightColourId, selectionFill() },
        { juce::DirectoryContentsDisplayComponent::textColourId, theme::tintedText() },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, theme::tintedText() },
        { juce::ListBox::backgroundColourId, wellColour() },
        { juce::ListBox::outlineColourId, rim },
        { juce::ListBox::textColourId, theme::tintedText() },

        { juce::TextEditor::backgroundColourId, wellColour() },
        { juce::TextEditor::textColourId, theme::tintedText() },
        { juce::TextEditor::outlineColourId, rim },
        { juce::TextEditor::focusedOutlineColourId, focusRim },
        { juce::TextEditor::highlightColourId, theme::sheen().withAlpha ((juce::uint8) 0x33) },
        { juce::TextEditor::highlightedTextColourId, theme::tintedText() },
        { juce::CaretComponent::caretColourId, theme::tintedText() },

        { juce::ComboBox::backgroundColourId, wellColour() },
        { juce::ComboBox::textColourId, theme::tintedText() },
        { juce::ComboBox::outlineColourId, rim },
        { juce::ComboBox::arrowColourId, theme::tintedTextDim() },
        { juce::ComboBox::buttonColourId, theme::tintedWidgetBackground() },
        { juce::ComboBox::focusedOutlineColourId, focusRim },

        { juce::ScrollBar::backgroundColourId, transparent },
        { juce::ScrollBar::trackColourId, transparent },
        { juce::ScrollBar::thumbColourId, theme::sheen().withAlpha ((juce::uint8) 0x4d) },

        { juce::TextButton::buttonColourId, theme::tintedWidgetBackground() },
        { juce::TextButton::buttonOnColourId, theme::tintedWidgetBackground() },
        { juce::TextButton::textColourOffId, theme::tintedText() },
        { juce::TextButton::textColourOnId, theme::tintedText() },
        { juce::DrawableButton::textColourId, theme::tintedText() },
        { juce::DrawableButton::backgroundColourId, transparent },
        { juce::Label::textColourId, theme::tintedTextDim() },
    };

    for (const auto& [id, colour] : colours)
        setColour (id, colour);
}

// Filling first gives the panel's rounded corners an opaque backdrop in the menu colour.
void ChooserLook::fillResizableWindowBackground (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&, juce::ResizableWindow&)
{
    // A window of its own, opaque: the panel's corners sit on its frame colour, as a menu's do where
    // the window system cannot show through.
    g.fillAll (theme::tintedMenuBackground());
    paintMenuPanel (g, { 0.0f, 0.0f, (float) w, (float) h });
}

// Left empty so that no frame is drawn over the panel's rim.
void ChooserLook::drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&, juce::ResizableWindow&)
{
    // The panel draws its own rim.
}

// The title uses the alert title font and the dialog's title colour; non-empty instructions go on
// a second line, dimmer and at 14. With empty instructions only the title is drawn.
juce::AttributedString ChooserLook::createFileChooserHeaderText (const juce::String& title, const juce::String& instructions)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.append (title, getAlertWindowTitleFont(), findColour (juce::FileChooserDialogBox::titleTextColourId));

    if (instructions.isNotEmpty())
        text.append ("\n" + instructions, bodyFont (14.0f), theme::tintedTextDim());

    return text;
}

juce::Button* ChooserLook::createFileBrowserGoUpButton()
{
    // The arrow runs from (50, 100) up to (50, 0) with a 40-wide shaft and a 100-wide, 50-long
    // head, so it points upward. The button fits the image inside a 5 px indent.
    auto* key = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);

    juce::Path arrow;
    arrow.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);

    juce::DrawablePath glyph;
    glyph.setFill (theme::tintedText().withAlpha ((juce::uint8) 0xe0));
    glyph.setPath (arrow);
    key->setImages (&glyph);
    key->setEdgeIndent (5);
    return key;
}

void ChooserLook::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&, const juce::String& filename,
                                      juce::Image* icon, const juce::String& fileSizeDescription,
                                      const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected, int,
                                      juce::DirectoryContentsDisplayComponent& list)
{
    // The list is looked up as a component first, so that colours set on the list itself win over
    // the look's defaults.
    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    const auto colourOf = [&] (int id) { return listComponent != nullptr ? listComponent->findColour (id) : findColour (id); };
    const float w = (float) width, h = (float) height;

    if (isItemSelected)
    {
        // Inset 2 px sideways and 1 px vertically; the rim is drawn half a pixel further in so the
        // 1 px stroke covers whole pixels.
        const juce::Rectangle<float> row (2.0f, 1.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 2.0f));
        g.setColour (colourOf (juce::DirectoryContentsDisplayComponent::highlightColourId));
        g.fillRoundedRectangle (row, 4.0f);
        g.setColour (selectionRim());
        g.drawRoundedRectangle (row.reduced (0.5f), 4.0f, 1.0f);
    }

    constexpr float textX = 32.0f;
    // A 16-wide icon slot at x 9, 16 high, or h - 6 on short rows, centred vertically. Example: h
    // 22 gives 16 high at y 3, and h 18 gives 12 high.
    const auto iconArea = juce::Rectangle<float> (9.0f, 0.0f, 16.0f, h).withSizeKeepingCentre (16.0f, juce::jmin (16.0f, h - 6.0f));

    // An image from the list is drawn first, shrunk if needed but never enlarged. Otherwise a
    // filled folder or a stroked page is fitted to the slot.
    if (icon != nullptr && icon->isValid())
    {
        g.drawImageWithin (*icon, (int) iconArea.getX(), (int) iconArea.getY(), (int) iconArea.getWidth(), (int) iconArea.getHeight(),
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    }
    else if (isDirectory)
    {
        g.setColour (theme::tintedTextDim().withAlpha (0.75f));
        g.fillPath (folderShape(), juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                       .getTransformToFit ({ 0.0f, 0.0f, 1.0f, 1.0f }, iconArea.reduced (0.5f, 1.5f)));
    }
    else
    {
        g.setColour (theme::tintedTextDim().withAlpha (0.85f));
        g.strokePath (pageShape(), juce::PathStrokeType (1.0f, juce::PathStrokeType::curved),
                      juce::RectanglePlacement (juce::RectanglePlacement::centred)
                          .getTransformToFit ({ 0.0f, 0.0f, 1.0f, 1.0f }, iconArea.reduced (1.5f, 1.0f)));
    }

    g.setColour (colourOf (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                          : juce::DirectoryContentsDisplayComponent::textColourId));
    // Row font height is 68% of the row, capped at 15: a 22 px row gets 14.96.
    g.setFont (bodyFont (juce::jmin (15.0f, h * 0.68f)));

    // Lists up to 450 px wide, and every folder row, show only the name across the whole width.
    if (width <= 450 || isDirectory)
    {
        g.drawFittedText (filename, (int) textX, 0, juce::jmax (0, width - (int) textX - 6), height, juce::Justification::centredLeft, 1);
        return;
    }

    // Name, size and date in three columns, as JUCE lays them out.
    const int sizeX = juce::roundToInt (w * 0.7f), dateX = juce::roundToInt (w * 0.8f);
    g.drawFittedText (filename, (int) textX, 0, sizeX - (int) textX, height, juce::Justification::centredLeft, 1);

    // The size and date use a smaller font and a fainter colour, which is softened less on a
    // selected row.
    g.setFont (bodyFont (juce::jmin (12.5f, h * 0.56f)));
    g.setColour (isItemSelected ? theme::tintedTextSoft() : theme::tintedTextFaint());
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

juce::Font ChooserLook::getComboBoxFont (juce::ComboBox& box)
{
    // 68% of the box height, capped at 15.
    return bodyFont (juce::jmin (15.0f, (float) box.getHeight() * 0.68f));
}

juce::Font ChooserLook::getLabelFont (juce::Label& label)
{
    // 68% of the label height, capped at 14.
    return bodyFont (juce::jmin (14.0f, (float) label.getHeight() * 0.68f));
}

int ChooserLook::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    // Measures the upper-case caption because drawButtonText draws it that way, then adds the
    // button height plus 12 for padding. Example: a 28-high key gets its text width plus 40.
    return juce::roundToInt (symbolTextWidth (button.getButtonText().toUpperCase(), getTextButtonFont (button, buttonHeight)))
           + buttonHeight + 12;
}

void ChooserLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                        bool isHighlighted, bool isDown)
{
    // Only the chooser's action key differs; every other key keeps MenuLook's background.
    if (! isActionKey (button))
    {
        MenuLook::drawButtonBackground (g, button, backgroundColour, isHighlighted, isDown);
        return;
    }

    // The glass face is drawn without a caption because drawButtonText draws it afterwards.
    paintGlassButton (g, button.getLocalBounds().toFloat().reduced (1.0f), {}, isHighlighted, isDown, button.isEnabled(), true,
                      false, 14.0f);
}

void ChooserLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    // Disabled keys draw their text at 40% of its alpha; a pressed key's text moves down one
    // pixel.
    const float f = button.isEnabled() ? 1.0f : 0.4f;
    const auto colour = isActionKey (button) ? textOnAccent() : theme::tintedText().withAlpha ((juce::uint8) 0xe0);
    g.setColour (colour.withMultipliedAlpha (f));
    drawSymbolText (g, button.getButtonText().toUpperCase(),
                    button.getLocalBounds().toFloat().reduced (1.0f).translated (0.0f, isDown ? 1.0f : 0.0f),
                    juce::Justification::centred, getTextButtonFont (button, button.getHeight()), true);
}

// Call this after the dialog is built: it sets the look on existing children, gives the dialog the
// look's window colour and then forces a new layout.
void dressFileChooser (juce::FileChooserDialogBox& dialog, ChooserLook& look)
{
    dialog.setLookAndFeel (&look);
    dialog.setBackgroundColour (look.findColour (juce::ResizableWindow::backgroundColourId));

    if (auto* browser = findIn<juce::FileBrowserComponent> (dialog))
    {
        // The name box keeps the font it was made with; the look's changes of keys need a new layout.
        if (auto* nameBox = findIn<juce::TextEditor> (*browser))
        {
            // setFont alone affects only text typed later; applyFontToAllText also restyles a name
            // already in the box.
            nameBox->setFont (makeFont (4, 15.0f, 0.0f));
            nameBox->applyFontToAllText (makeFont (4, 15.0f, 0.0f));
        }

        // The browser and the content are laid out again because the look's key widths and fonts
        // now differ from the ones they were first sized with.
        browser->resized();
    }

    if (auto* content = dialog.getContentComponent())
        content->resized();

    dialog.repaint();
}
} // namespace vemo
