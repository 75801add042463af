// Renders the kit's pieces and the assembled panel skin at 1x and 2x into PNG files under the build
// folder (tests/ui-renders), for a person to look at; the assertions only guard that they were drawn.
#include "LogoData.h"
#include "UiData.h"
#include "ui/Fonts.h"
#include "ui/GlassButton.h"
#include "ui/MenuItems.h"
#include "ui/MenuLook.h"
#include "ui/Painters.h"
#include "ui/Theme.h"
#include "ui/ToolKey.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

namespace
{
// Output folder for renders: ui-renders next to the test executable. It is created on every call
// if it does not exist.
juce::File renderFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("ui-renders");
    folder.createDirectory();
    return folder;
}

// Deletes any earlier file first. JUCE's FileOutputStream writes at the end of an existing file,
// so without this the new PNG would follow the old bytes. Returns false if the stream could not be
// opened or the image could not be written.
bool savePng (const juce::Image& image, const juce::String& name)
{
    auto file = renderFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

// Finds a skin image by the part of its original file name before the first dot. For example
// "bg_1x.png" matches the stem "bg_1x". If no resource matches, an invalid image is returned, and
// drawing it later draws nothing.
juce::Image skinImage (const juce::String& stem)
{
    for (int i = 0; i < UiData::namedResourceListSize; ++i)
        if (juce::String (UiData::originalFilenames[i]).upToFirstOccurrenceOf (".", false, false) == stem)
        {
            int size = 0;
            auto* data = UiData::getNamedResource (UiData::namedResourceList[i], size);
            return juce::ImageFileFormat::loadFrom (data, (size_t) size);
        }
    return {};
}

// Parses an embedded SVG logo into a drawable. It returns null when the XML does not parse, so
// callers skip the drawing.
std::unique_ptr<juce::Drawable> logo (const char* name)
{
    int size = 0;
    auto* data = LogoData::getNamedResource (name, size);
    auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}

// Shifts the origin so that a component laid out at (0, 0) paints at (x, y). The save state undoes
// the shift afterwards.
void paintComponentAt (juce::Graphics& g, juce::Component& c, int x, int y)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (x, y);
    c.paintEntireComponent (g, true);
}

// Everything the kit draws, on one sheet in panel units.
void paintKitSheet (juce::Graphics& g)
{
    // One tall sheet is laid out in panel units: a top bar at y 0..40, buttons at y 56, the menu
    // from y 104, text from x 280, and a card with the maker logo near y 300.
    g.fillAll (theme::tintedWindowBackground());

    // Top-bar strip with tool keys.
    juce::Rectangle<float> bar (0, 0, 620, 40);
    g.setGradientFill (juce::ColourGradient (theme::barTop(), 0, 0, theme::barBottom(), 0, 40, false));
    g.fillRect (bar);
    if (auto symbol = logo ("symbolreversed_svg"))
        symbol->drawWithin (g, { 12, 7.5f, 24, 24 }, juce::RectanglePlacement::centred, 1.0f);
    if (auto word = logo ("wordmarkreversed_svg"))
        word->drawWithin (g, { 44, 11, 64, 17 }, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);

    struct KeySpec
    {
        const char* name;
        const char* glyph;
        float height;
        bool lit;
        int x, w;
    };
    const KeySpec keys[] = {
        { "prev", "\xe2\x80\xb9", 17, false, 114, 22 }, { "next", "\xe2\x80\xba", 17, false, 140, 22 },
        { "default", "\xe2\x9f\xb2", 14, false, 166, 24 }, { "SAVE", nullptr, 15, false, 196, 40 },
        { "SAVE AS", nullptr, 15, false, 242, 54 },      { "undo", "\xe2\x86\xb6", 15, false, 302, 28 },
        { "redo", "\xe2\x86\xb7", 15, false, 336, 28 },  { "A", nullptr, 15, true, 400, 24 },
        { "B", nullptr, 15, false, 430, 24 },            { "A > B", nullptr, 15, false, 460, 52 },
        { "menu", "\xe2\x98\xb0", 15, false, 520, 29 },
    };
    // Each key is made on the stack at (0, 0), given its glyph, glyph height and toggle state, and
    // painted at its x position along the bar. Only the "A" key is lit.
    for (auto& k : keys)
    {
        vemo::parts::ToolKey key (k.name, k.lit);
        key.glyph = k.glyph;
        key.glyphHeight = k.height;
        key.setToggleState (k.lit, juce::dontSendNotification);
        key.setBounds (0, 0, k.w, 23);
        paintComponentAt (g, key, k.x, 8);
    }
    {
        // A separate undo key is disabled, so the sheet shows the greyed key state next to the
        // enabled ones.
        vemo::parts::ToolKey disabled ("undo", false);
        disabled.glyph = "\xe2\x86\xb6";
        disabled.setEnabled (false);
        disabled.setBounds (0, 0, 28, 23);
        paintComponentAt (g, disabled, 580, 8);
    }

    // Glass buttons: plain, active, accent (default and product accent), disabled.
    const auto saved = vemo::accentColour();
    struct ButtonSpec
    {
        const char* text;
        bool accent, active, enabled;
        juce::uint32 accentColour;
    };
    const ButtonSpec buttons[] = {
        { "BACK", false, false, true, 0xffe4a43c }, { "ALL", false, true, true, 0xffe4a43c },
        { "NEXT", true, false, true, 0xffe4a43c },  { "LOAD", true, false, true, 0xffc2412d },
        { "DELETE", false, false, false, 0xffe4a43c },
    };
    // Buttons are 96 wide and step 106, leaving 10-pixel gaps: x = 12, 118, 224, 330 and 436.
    int x = 12;
    for (auto& b : buttons)
    {
        vemo::setAccentColour (juce::Colour (b.accentColour));
        vemo::GlassButton button (b.text, b.accent);
        button.active = b.active;
        button.setEnabled (b.enabled);
        button.setBounds (0, 0, 96, 34);
        paintComponentAt (g, button, x, 56);
        x += 106;
    }
    vemo::setAccentColour (saved);

    // A menu with every kind of row.
    vemo::MenuLook look;
    // Menu height = 10 top border + 9 header gap + six 21-pixel rows + a 9-pixel separator + the
    // Help row + 10 bottom + 21 = 206 pixels.
    juce::Rectangle<int> menu (12, 104, 250, 10 + 9 + 21 * 6 + 9 + 21 + 10 + 21);
    vemo::paintMenuPanel (g, menu.toFloat());
    int y = menu.getY() + 10;
    // The header row is drawn with its own call. Its 21-pixel height is added to y before the item
    // rows start.
    look.drawPopupMenuSectionHeaderWithOptions (g, { menu.getX() + 10, y, 230, 21 }, "PRESETS", {});
    y += 21;
    juce::PopupMenu sub;
    sub.addItem ("x", [] {});
    // The rows cover a shortcut label, on and off state labels, a ticked item, a disabled item and
    // a submenu with a value label.
    const juce::PopupMenu::Item rows[] = {
        vemo::menuItem (juce::String::fromUTF8 ("Load preset file\xe2\x80\xa6"), "Ctrl+O", [] {}),
        vemo::menuItem ("Auto gain", "ON", [] {}),
        vemo::menuItem ("Delta", "OFF", [] {}),
        vemo::menuItem ("Fine steps", {}, [] {}, true, true),
        vemo::menuItem ("Paste settings", {}, [] {}, false),
        vemo::subMenuItem ("Oversampling", sub, "2x"),
    };
    for (int i = 0; i < (int) std::size (rows); ++i)
    {
        // Only the second row (i == 1) is drawn highlighted, so the sheet shows the hover state
        // next to plain rows.
        look.drawPopupMenuItemWithOptions (g, { menu.getX() + 10, y, 230, 21 }, i == 1, rows[i], {});
        y += 21;
        // A 9-pixel separator follows the third row, so rows after it shift down by 9.
        if (i == 2)
        {
            juce::PopupMenu::Item separator;
            separator.isSeparator = true;
            look.drawPopupMenuItemWithOptions (g, { menu.getX() + 10, y, 230, 9 }, false, separator, {});
            y += 9;
        }
    }
    // A last submenu row without a value label completes the menu.
    look.drawPopupMenuItemWithOptions (g, { menu.getX() + 10, y, 230, 21 }, false, vemo::subMenuItem ("Help", sub), {});

    // Symbols and faces.
    const juce::String symbols = juce::String::fromUTF8 ("\xe2\x86\x92 \xe2\x96\xb8 \xe2\x96\xbe \xe2\x98\x85 \xe2\x98\x86 \xe2\x87\xa5 \xe2\x98\xb0 \xe2\x9f\xb2 \xe2\x86\xb6 \xe2\x86\xb7");
    vemo::drawTextAt (g, juce::String::fromUTF8 ("Favourites \xe2\x98\x85  Next \xe2\x86\x92  ") + symbols, 280, 110, 20, 0,
                      vemo::makeFont (1, 14, 0.04f), theme::tintedText());
    // One sample line for each of the seven font faces, 0 to 6, spaced 22 units apart from y =
    // 136.
    for (int face = 0; face < 7; ++face)
        vemo::drawTextAt (g, "BRISAL EQ " + juce::String (face) + " Broadcast equaliser 0123456789", 280, 136.0f + 22.0f * (float) face, 20,
                          0, vemo::makeFont (face, 15, 0.0f), theme::tintedTextSoft());

    // Shadows and sheen.
    juce::Path card;
    // Draws a drop shadow first, then the filled card over it, then a light inner highlight on
    // top. The order matters because each layer paints over the one before.
    card.addRoundedRectangle (300.0f, 300.0f, 120.0f, 60.0f, 8.0f);
    vemo::drawPathDropShadow (g, card, juce::Colours::black.withAlpha (0.6f), 0, 4, 10);
    g.setColour (theme::tintedWidgetBackground());
    g.fillPath (card);
    vemo::drawPathShadow (g, card, theme::sheen().withAlpha (0.5f), 0, 1, 0);
    if (auto maker = logo ("vemohorizontalreversed_svg"))
        maker->drawWithin (g, { 440, 310, 160, 36 }, juce::RectanglePlacement::centred, 1.0f);
}

// Makes an image scale times larger than the panel size and scales the Graphics to match. The
// painter keeps drawing in panel units either way.
juce::Image renderScaled (int width, int height, int scale, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width * scale, height * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    paint (g);
    return image;
}

// The panel's skin put together as the panel does: background, lit parts, then shadow and frame of each knob.
void paintAssembledSkin (juce::Graphics& g, int scale, bool allLit)
{
    // Skin images are looked up with a scale suffix such as "_2x", so each scale uses its own
    // bitmaps.
    const auto suffix = "_" + juce::String (scale) + "x";
    int size = 0;
    auto* text = UiData::getNamedResource ("ui_layout_json", size);
    const auto doc = juce::JSON::parse (juce::String::fromUTF8 (text, size));
    // The layout stores boxes as [left, top, right, bottom]. For example [10, 20, 50, 60] becomes
    // x 10, y 20, width 40 and height 40.
    auto rect = [] (const juce::var& v) { return juce::Rectangle<float> ((float) v[0], (float) v[1], (float) v[2] - (float) v[0], (float) v[3] - (float) v[1]); };

    // The background is stretched over the full 1092 × 525 panel and is drawn before everything
    // else.
    g.drawImage (skinImage ("bg" + suffix), { 0.0f, 0.0f, 1092.0f, 525.0f }, juce::RectanglePlacement::stretchToFit);
    auto& parts = doc["parts"].getDynamicObject()->getProperties();
    // In lit mode, every part that is not a knob gets its "_on" image drawn over its box.
    if (allLit)
        for (auto& p : parts)
            if (p.value["kind"] != "knob")
                g.drawImage (skinImage (p.name.toString() + "_on" + suffix), rect (p.value["box"]), juce::RectanglePlacement::stretchToFit);

    int knobIndex = 0;
    // Knobs are drawn last, after any lit parts. Each gets its shadow image and then one frame of
    // its strip.
    for (auto& p : parts)
    {
        if (p.value["kind"] != "knob")
            continue;
        const auto name = p.name.toString();
        g.drawImage (skinImage (name + "_shadow" + suffix), rect (p.value["shadowBox"]), juce::RectanglePlacement::stretchToFit);
        const auto strip = skinImage (name + suffix);
        const int frames = (int) p.value["frames"];
        // A knob's image is a vertical strip of equal frames. The frame height is the strip's
        // height divided by the frame count from the layout.
        const int frameHeight = strip.getHeight() / frames;
        // Spread the knobs over first, middle, last and in-between frames.
        const int frame = allLit ? (knobIndex * 127) / 8 : 0;
        ++knobIndex;
        const auto box = rect (p.value["box"]);
        // Only the source rectangle of the chosen frame, at y = frame × frameHeight, is drawn into
        // the knob's box rounded to whole pixels.
        g.drawImage (strip, juce::roundToInt (box.getX()), juce::roundToInt (box.getY()), juce::roundToInt (box.getWidth()),
                     juce::roundToInt (box.getHeight()), 0, frame * frameHeight, strip.getWidth(), frameHeight);
    }
}
} // namespace

TEST (KitRender, KitPiecesRenderAtBothScales)
{
    for (int scale : { 1, 2 })
    {
        // The kit sheet is painted at both scales and saved. The brightness check confirms that
        // drawing happened.
        const auto image = renderScaled (620, 380, scale, paintKitSheet);
        EXPECT_TRUE (savePng (image, "kit_" + juce::String (scale) + "x.png"));
        // The lit slot key is filled light.
        EXPECT_GT (image.getPixelAt (412 * scale, 12 * scale).getBrightness(), 0.8f);
    }
}

TEST (KitRender, AssembledSkinRendersAtBothScales)
{
    for (int scale : { 1, 2 })
        for (bool lit : { false, true })
        {
            // An opaque RGB image is used because the skin background covers the whole panel.
            juce::Image image (juce::Image::RGB, 1092 * scale, 525 * scale, true);
            {
                juce::Graphics g (image);
                // Images are drawn into panel units at the device scale, as the editor does.
                g.addTransform (juce::AffineTransform::scale ((float) scale));
                paintAssembledSkin (g, scale, lit);
            }
            EXPECT_TRUE (savePng (image, juce::String ("skin_") + (lit ? "lit_" : "dark_") + juce::String (scale) + "x.png"));
            // The EQ IN lamp reads clearly lit against dark, wherever the layout puts it.
            int size = 0;
            // The layout is parsed again to find the lamp's centre in panel units, which is then
            // scaled to the image.
            auto* text = UiData::getNamedResource ("ui_layout_json", size);
            const auto centre = juce::JSON::parse (juce::String::fromUTF8 (text, size))["parts"]["eqin"]["centre"];
            const auto lamp = image.getPixelAt ((int) centre[0] * scale, (int) centre[1] * scale);
            if (lit)
                EXPECT_GT (lamp.getBrightness(), 0.8f);
            else
                EXPECT_LT (lamp.getBrightness(), 0.35f);
        }
}
