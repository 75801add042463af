/*
 * Draws and runs the editor's top bar: a cached background, a logo and wordmark (or a drawn mark
 * and the product name when none are set), eleven tool keys and the preset-name pill with its
 * source label and optional badge. Keys are placed from a fixed table, four of them following the
 * right edge, and each click goes to an optional callback. The pill is painted directly; hover and
 * tooltips both use the last pointer position recorded by setHovered. The copy key's caption is
 * swapped for a timed flash and restored from copyLabel.
 */
#include "ui/TopBar.h"

#include "ui/Fonts.h"
#include "ui/Painters.h"
#include "ui/Theme.h"

namespace vemo
{
namespace
{
const juce::String separator (juce::CharPointer_UTF8 (" \xc2\xb7 "));
// Tooltips take the form label, separator, sentence, as the constructor gives each key.
const juce::String presetsTip = "PRESETS" + separator + "Click the name for the list; the arrows step through.";
const juce::String updateTip = "UPDATE" + separator + "A newer version is available: what is new, and the download link.";
const juce::String copiedText = "COPIED";

// The pill ends at x 417.9; the badge's right edge sits 5 inside it and, without a badge, the name
// and source text end 10 inside.
constexpr float badgeRightEdge = 412.9f;
constexpr float plainTextLimit = 407.9f;

juce::Font badgeFont() { return makeFont (2, 10.0f, 0.12f); }

// Multiplies red, green and blue by a factor, truncating; alpha stays.
juce::Colour scaledChannels (juce::Colour c, float factor)
{
    // Truncates each channel: 82 × 0.625 = 51.25 becomes 51.
    return juce::Colour ((juce::uint8) (c.getRed() * factor), (juce::uint8) (c.getGreen() * factor),
                         (juce::uint8) (c.getBlue() * factor), c.getAlpha());
}

juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Where each key sits; the right-hand four follow the right edge through `followsRight`.
struct KeyPlace
{
    float x, y, w, h;
    bool followsRight;
};

// resized pairs entry i with the i-th key of its own array, so both lists must keep the same
// eleven entries in the same order; x of a following key is an offset from the width minus 900.
constexpr KeyPlace keyPlaces[] = {
    { 114, 8, 22, 23, false },    // prev
    { 424, 8, 22, 23, false },    // next
    { 452, 8, 24, 23, false },    // default
    { 482, 8, 40, 23, false },    // save
    { 528, 8, 54, 23, false },    // save as
    { 588, 8, 28, 24, false },    // undo
    { 622, 8, 28, 24, false },    // redo
    { 739.4f, 8, 24, 23, true },  // A
    { 769.3f, 8, 24, 23, true },  // B
    { 799.2f, 8, 52, 23, true },  // copy
    { 859.2f, 7, 29, 25, true },  // menu
};
} // namespace

const juce::Rectangle<float> TopBar::namePill { 141.9f, 6.5f, 276.0f, 26.0f };

// Two closed outlines in a 256 × 256 box, which paint scales to 20 pixels when no logo is set.
juce::Path topBarFallbackMark()
{
    juce::Path mark;
    mark.startNewSubPath (0, 0);
    mark.lineTo (187, 0);
    mark.lineTo (187, 158);
    mark.lineTo (81, 52);
    mark.lineTo (23, 52);
    mark.lineTo (23, 256);
    mark.lineTo (0, 256);
    mark.closeSubPath();
    mark.startNewSubPath (69, 98);
    mark.lineTo (175, 204);
    mark.lineTo (233, 204);
    mark.lineTo (233, 0);
    mark.lineTo (256, 0);
    mark.lineTo (256, 256);
    mark.lineTo (69, 256);
    mark.closeSubPath();
    return mark;
}

TopBar::TopBar (const juce::String& name)
    : productName (name),
      prevKey ("prev", false), nextKey ("next", false), defaultKey ("default", false), saveKey ("SAVE", false),
      saveAsKey ("SAVE AS", false), undoKey ("undo", false), redoKey ("redo", false), slotAKey ("A", true),
      slotBKey ("B", true), copyKey ("A > B", false), menuKey ("menu", false)
{
    // Keys given a glyph draw it; save, save as, A, B and copy have none and show their button
    // text.
    prevKey.glyph = "\xe2\x80\xb9"; // ‹
    prevKey.glyphHeight = 17.0f;
    nextKey.glyph = "\xe2\x80\xba"; // ›
    nextKey.glyphHeight = 17.0f;
    defaultKey.glyph = "\xe2\x9f\xb2"; // ⟲
    defaultKey.glyphHeight = 14.0f;
    undoKey.glyph = "\xe2\x86\xb6"; // ↶
    redoKey.glyph = "\xe2\x86\xb7"; // ↷
    menuKey.glyph = "\xe2\x98\xb0"; // ☰

    struct Wiring
    {
        parts::ToolKey& key;
        const char* label;
        const char* sentence;
        std::function<void()> click;
    };

    const Wiring wiring[] = {
        { prevKey, "PRESETS", "Click the name for the list; the arrows step through.", [this] { if (onPrev) onPrev(); } },
        { nextKey, "PRESETS", "Click the name for the list; the arrows step through.", [this] { if (onNext) onNext(); } },
        { defaultKey, "LOAD DEFAULT", "Back to the default preset.", [this] { if (onLoadDefault) onLoadDefault(); } },
        { saveKey, "SAVE", "Save over your user preset, or as a new one.", [this] { if (onSave) onSave(); } },
        { saveAsKey, "SAVE AS", "Save the current settings as a new user preset.", [this] { if (onSaveAs) onSaveAs(); } },
        { undoKey, "UNDO", "Undo the last change (Ctrl/Cmd+Z).", [this] { if (onUndo) onUndo(); } },
        { redoKey, "REDO", "Redo the last undone change (Ctrl/Cmd+Y).", [this] { if (onRedo) onRedo(); } },
        { slotAKey, "A", "Settings slot A. Click to switch.", [this] { if (onSelectSlot) onSelectSlot (0); } },
        { slotBKey, "B", "Settings slot B. Click to switch.", [this] { if (onSelectSlot) onSelectSlot (1); } },
        { copyKey, "COPY", "Copy the current settings to the other slot.", [this] { if (onCopySlot) onCopySlot(); } },
        { menuKey, "MENU", "Opens the menu: window size, presets, MIDI, tooltips and more.", [this] { if (onMenu) onMenu(); } },
    };

    for (const auto& w : wiring)
    {
        w.key.setTooltip (juce::String (w.label) + separator + w.sentence);
        // Each lambda tests its callback when clicked, so a callback assigned after construction
        // is still used.
        w.key.onClick = w.click;
        addAndMakeVisible (w.key);
    }

    // Starts on slot A, lit, with the copy key showing its label.
    setSlot (0, utf8 ("A \xe2\x86\x92 B"));
    setSize (naturalWidth, barHeight);
}

TopBar::~TopBar() = default;

//==============================================================================
void TopBar::setPreset (const juce::String& name, const juce::String& source)
{
    // Unchanged text repaints nothing; otherwise only the pill, which holds both strings, is
    // redrawn.
    if (name == presetName && source == sourceLabel)
        return;

    presetName = name;
    sourceLabel = source;
    repaint (namePill.getSmallestIntegerContainer());
}

void TopBar::setSlot (int slot, const juce::String& newCopyLabel)
{
    activeSlot = slot;
    // Without notification, setting the lit state does not fire the keys' onClick.
    slotAKey.setToggleState (slot == 0, juce::dontSendNotification);
    slotBKey.setToggleState (slot == 1, juce::dontSendNotification);
    copyLabel = newCopyLabel;

    // While "COPIED" flashes, the pending restore brings the new label.
    if (copyKey.getButtonText() != copiedText)
        copyKey.setButtonText (copyLabel);
}

void TopBar::showCopied()
{
    copyKey.setButtonText (copiedText);
    // The SafePointer makes the delayed restore do nothing if the bar is gone; it reads copyLabel
    // when it fires, so a setSlot during the flash still shows the newest label.
    juce::Timer::callAfterDelay (copiedMs, [bar = juce::Component::SafePointer<TopBar> (this)]
                                 {
                                     if (bar != nullptr)
                                         bar->copyKey.setButtonText (bar->copyLabel);
                                 });
}

void TopBar::setBadgeText (const juce::String& text)
{
    if (text == badgeText)
        return;

    badgeText = text;
    // The badge lies wholly inside the pill, so repainting the pill covers it.
    repaint (namePill.getSmallestIntegerContainer());
}

void TopBar::setUndoRedoEnabled (bool undoEnabled, bool redoEnabled)
{
    undoKey.setEnabled (undoEnabled);
    redoKey.setEnabled (redoEnabled);
}

void TopBar::setLogos (std::unique_ptr<juce::Drawable> newLogo, std::unique_ptr<juce::Drawable> newWordmark)
{
    logo = std::move (newLogo);
    wordmark = std::move (newWordmark);
    repaint();
}

juce::Rectangle<float> TopBar::badgeBounds() const
{
    if (badgeText.isEmpty())
        return {};

    // 8 pixels of padding each side and a fixed right edge make the badge grow leftwards: text 40
    // wide gives width 56 starting at x 356.9. Empty text gives an empty rectangle, which contains
    // no point.
    const float w = badgeFont().getStringWidthFloat (badgeText) + 16.0f;
    return { badgeRightEdge - w, 11.5f, w, 16.0f };
}

//==============================================================================
void TopBar::resized()
{
    // At width 900 the following keys sit at their table x; at width 1000 the menu key moves to
    // round(100 + 859.2) = 959.
    const float right = (float) (getWidth() - 900);
    parts::ToolKey* keys[] = { &prevKey, &nextKey, &defaultKey, &saveKey, &saveAsKey, &undoKey,
                               &redoKey, &slotAKey, &slotBKey, &copyKey, &menuKey };

    for (size_t i = 0; i < std::size (keys); ++i)
    {
        const auto& place = keyPlaces[i];
        const int x = place.followsRight ? juce::roundToInt (right + place.x) : (int) place.x;
        keys[i]->setBounds (x, (int) place.y, (int) place.w, (int) place.h);
    }
}

void TopBar::renderBackground (float pixelScale)
{
    backgroundScale = pixelScale;
    // The image is made at physical pixel size, at least 1 × 1, and paint draws it back into the
    // logical bounds.
    const int w = juce::jmax (1, juce::roundToInt ((float) getWidth() * pixelScale));
    const int h = juce::jmax (1, juce::roundToInt ((float) getHeight() * pixelScale));
    backgroundCache = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());

    {
        juce::Graphics g (backgroundCache);
        g.addTransform (juce::AffineTransform::scale (pixelScale));
        // The gradient spans the top 39 units; below that the bar is filled flat with barBottom at
        // 0.625 brightness.
        g.setGradientFill (juce::ColourGradient (theme::barTop(), 0.0f, 0.0f, theme::barBottom(), 0.0f, 39.0f, false));
        g.fillRect (getLocalBounds());
        g.setColour (scaledChannels (theme::barBottom(), 0.625f));
        g.fillRect (juce::Rectangle<float> (0.0f, 39.0f, (float) getWidth(), juce::jmax (0.0f, (float) getHeight() - 39.0f)));
    }

    applyGlassSheen (backgroundCache, juce::roundToInt (39.0f * pixelScale));
}

void TopBar::paint (juce::Graphics& g)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();

    // Re-rendered when there is no cache yet, the display scale has changed or the width at this
    // scale no longer matches.
    if (backgroundCache.isNull() || ! juce::approximatelyEqual (s, backgroundScale)
        || backgroundCache.getWidth() != juce::roundToInt ((float) getWidth() * s))
        renderBackground (s);

    g.drawImage (backgroundCache, getLocalBounds().toFloat());

    if (logo != nullptr)
    {
        logo->drawWithin (g, { 12.0f, 7.5f, 24.0f, 24.0f }, juce::RectanglePlacement::centred, 1.0f);
    }
    else
    {
        g.setColour (theme::tintedText());
        g.fillPath (topBarFallbackMark(),
                    juce::AffineTransform::scale (20.0f / 256.0f).translated (14.0f, 9.5f));
    }

    // The wordmark gets the room from x 44 to 6 pixels before the prev key: 114 − 50 = 64 wide,
    // ending at 108.
    const float wordmarkWidth = juce::jmax (0.0f, (float) prevKey.getX() - 50.0f);

    if (wordmark != nullptr)
    {
        wordmark->drawWithin (g, { 44.0f, 11.0f, wordmarkWidth, 17.0f },
                              juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
    }
    else
    {
        g.setColour (theme::tintedText());
        g.setFont (makeFont (2, 16.0f, 0.08f));
        // The name is fitted on one line, squeezed to no less than 70% width.
        g.drawFittedText (productName, { 44, 8, juce::roundToInt ((float) prevKey.getX() - 50.0f), 23 },
                          juce::Justification::centredLeft, 1, 0.7f);
    }

    paintPill (g);
}

void TopBar::paintPill (juce::Graphics& g)
{
    juce::Path pill;
    pill.addRoundedRectangle (namePill, 3.0f);
    g.setColour (scaledChannels (theme::tintedMenuBackground(), 2.0f / 3.0f));
    g.fillPath (pill);
    drawPathShadow (g, pill, juce::Colours::black, 0.0f, 1.0f, 3.0f);

    g.setColour (nameHovered ? theme::tintedOutline() : theme::tintedWidgetBackground());
    // The pill inset by half a pixel, so the 1-pixel line falls inside it.
    g.drawRoundedRectangle (142.4f, 7.0f, 275.0f, 25.0f, 3.0f, 1.0f);

    const auto badge = badgeBounds();
    // Texts are laid right to left from this limit: 8 left of the badge, or plainTextLimit without
    // one.
    const float limit = ! badge.isEmpty() ? badge.getX() - 8.0f : plainTextLimit;

    const auto labelFont = makeFont (1, 10.0f, 0.12f);
    const float labelWidth = sourceLabel.isEmpty() ? 0.0f : labelFont.getStringWidthFloat (sourceLabel) + 8.0f;
    g.setColour (theme::tintedTextMuted());
    g.setFont (labelFont);
    g.drawText (sourceLabel, juce::Rectangle<float> (limit - labelWidth, 6.5f, labelWidth, 26.0f),
                juce::Justification::centredRight, false);

    g.setColour (theme::tintedText());
    g.setFont (makeFont (1, 12.5f, 0.06f));
    // The name runs from 154.9 to 4 pixels before the source label; with no badge and no label
    // that is a width of 249, cut with an ellipsis.
    g.drawText (presetName, juce::Rectangle<float> (154.9f, 6.5f, limit - labelWidth - 158.9f, 26.0f),
                juce::Justification::centredLeft, true);

    if (badge.getWidth() <= 0.0f || badge.getHeight() <= 0.0f)
        return;

    // These use theme::accent, not the settable accentColour.
    g.setColour (theme::accent().withAlpha ((juce::uint8) 0x29));
    g.fillRoundedRectangle (badge, 4.0f);
    g.setColour (theme::accent().withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (badge.getX() + 0.5f, badge.getY() + 0.5f, juce::jmax (0.0f, badge.getWidth() - 1.0f),
                            juce::jmax (0.0f, badge.getHeight() - 1.0f), 4.0f, 1.0f);

    const auto font = badgeFont();
    const float textWidth = font.getStringWidthFloat (badgeText);
    g.setColour (theme::accentPale());
    g.setFont (font);
    // The text box is centred by hand on the badge and drawn left-justified, 4 pixels wider than
    // the text.
    g.drawText (badgeText, juce::Rectangle<float> (badge.getCentreX() - textWidth * 0.5f, badge.getY(), textWidth + 4.0f, badge.getHeight()),
                juce::Justification::centredLeft, false);
}

//==============================================================================
void TopBar::setHovered (juce::Point<float> position)
{
    lastPointer = position;
    // The cursor is set on every move; a repaint happens only when hover changes.
    const bool hovered = namePill.contains (position);
    setMouseCursor (hovered ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (hovered != nameHovered)
    {
        nameHovered = hovered;
        repaint (namePill.getSmallestIntegerContainer());
    }
}

void TopBar::mouseMove (const juce::MouseEvent& e)
{
    setHovered (e.position);
}

void TopBar::mouseExit (const juce::MouseEvent&)
{
    // (-1, -1) lies outside the pill and any badge, so leaving the bar clears the hover outline
    // and the pill tooltip.
    setHovered ({ -1.0f, -1.0f });
}

void TopBar::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() || e.mouseWasDraggedSinceMouseDown())
        return;

    // The badge is tested first because it lies inside the pill, so a badge click never also
    // counts as a name click.
    if (badgeBounds().contains (e.position))
    {
        if (onBadgeClicked)
            onBadgeClicked();
    }
    else if (namePill.contains (e.position))
    {
        if (onPresetNameClicked)
            onPresetNameClicked();
    }
}

juce::String TopBar::getTooltip()
{
    // The bar's own record of the pointer, the same that decides the pill's hover outline.
    const auto position = lastPointer;

    // Only a badge whose text starts with UPDATE has its own tip; any other badge falls through to
    // the presets tip.
    if (badgeBounds().contains (position) && badgeText.startsWith ("UPDATE"))
        return updateTip;

    if (namePill.contains (position))
        return presetsTip;

    return {};
}
} // namespace vemo
