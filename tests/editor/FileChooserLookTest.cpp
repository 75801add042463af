// The preset file choosers as the editor opens them: JUCE's own chooser dialog in the kit's palette,
// read at known points of its picture at 1x and 2x (renders go to tests/ui-renders to look at).
#include "platform/PresetLibrary.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/PointerDriver.h"
#include "ui/ChooserLook.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
using editortest::EditorFixture;
using editortest::keyNamed;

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

// Largest difference of the red, green and blue channels.
int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
}

std::string hex (juce::Colour c) { return c.toDisplayString (false).toStdString(); }

struct FileChooserLook : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        markTourSeen();
        tessara::presetsFolder().createDirectory();
        tessara::presetsFolder().getChildFile ("Drums").createDirectory();
        for (auto name : { "Air Lift", "Bass Round", "Kick Big", "Vocal Presence", "Wide Master" })
            ASSERT_EQ (platform.saveAsUserPreset (name, {}, false), 0);
    }
};
} // namespace

TEST_F (FileChooserLook, BothChoosersWearTheKitsPaletteAtOneAndTwoTimes)
{
    auto editor = open();
    pointer::OnDesktop shown (*editor, 10, 10);

    struct Case
    {
        const char* name;
        std::function<void (BrisalEditor&)> launch;
        const char* actionKey;
    };

    const Case cases[] = {
        { "save", [] (BrisalEditor& e) { e.savePresetFile(); }, "Save" },
        { "load", [] (BrisalEditor& e) { e.loadPresetFile(); }, "Open" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.launch (*editor);
        pumpMessagesFor (100);

        auto* box = dynamic_cast<juce::FileChooserDialogBox*> (pointer::topModal());
        ASSERT_NE (box, nullptr);
        auto* browser = findIn<juce::FileBrowserComponent> (*box);
        auto* list = findIn<juce::ListBox> (*box);
        auto* nameBox = findIn<juce::TextEditor> (*box);
        auto* action = keyNamed (*box, c.actionKey);
        ASSERT_TRUE (browser != nullptr && list != nullptr && nameBox != nullptr && action != nullptr);

        // "Kick Big" chosen: the fourth row, the folder sorted in among the files.
        browser->setFileName ("Kick Big.brisal");
        list->selectRow (3);
        pumpMessagesFor (100);
        ASSERT_TRUE (action->isEnabled());

        const auto in = [box] (juce::Component& part, juce::Point<int> p) { return box->getLocalPoint (&part, p); };
        const auto selectedRow = list->getRowPosition (3, true);
        const auto well = vemo::ChooserLook::wellColour();
        // The rim runs along the top of the chosen row, one unit in.
        const auto rimTop = in (*list, { selectedRow.getCentreX(), selectedRow.getY() }).toFloat() + juce::Point<float> (0.0f, 1.25f);

        struct Point
        {
            const char* what;
            juce::Point<int> at;
            juce::Colour expected;
            int tolerance;
        };

        const Point points[] = {
            // The empty part of the list and of the name box: the kit's dark well, not JUCE's blue.
            { "list well", in (*list, { list->getWidth() / 2, list->getHeight() - 12 }), well, 1 },
            { "name box well", in (*nameBox, { nameBox->getWidth() - 12, nameBox->getHeight() / 2 }), well, 1 },
            // The chosen row between the name and the size: the preset browser's selection fill.
            { "selected row", in (*list, { selectedRow.getX() + selectedRow.getWidth() * 11 / 20, selectedRow.getCentreY() }),
              well.overlaidWith (vemo::ChooserLook::selectionFill()), 2 },
            // The action key's body beside its caption: the product's accent.
            { "action key", in (*action, { 7, action->getHeight() / 2 }), vemo::accentColour(), 3 },
        };

        for (float scale : { 1.0f, 2.0f })
        {
            const auto image = box->createComponentSnapshot (box->getLocalBounds(), true, scale);
            EXPECT_TRUE (uitest::savePng (image, "file-chooser-" + juce::String (c.name) + "@" + juce::String ((int) scale) + "x.png"));

            for (const auto& p : points)
            {
                const auto pixel = image.getPixelAt (juce::roundToInt ((float) p.at.x * scale), juce::roundToInt ((float) p.at.y * scale));
                EXPECT_LE (distance (pixel, p.expected), p.tolerance)
                    << p.what << " at " << scale << "x: " << hex (pixel) << ", kit colour " << hex (p.expected);
            }

            // The window's margin beside the list is the menu's slate panel: dark, and nearer the tint's
            // blue-green than JUCE's default navy (red well under blue, green close to blue).
            const auto margin = image.getPixelAt (juce::roundToInt ((float) (box->getWidth() - 9) * scale),
                                                  juce::roundToInt ((float) box->getHeight() * 0.5f * scale));
            EXPECT_LT (margin.getBrightness(), 0.3f) << hex (margin);
            EXPECT_LE (std::abs (margin.getGreen() - margin.getBlue()), 14) << "margin " << hex (margin);
            EXPECT_LT (margin.getRed(), margin.getGreen()) << "margin " << hex (margin);

            // The selected row's rim: the browser's red.
            const auto rim = image.getPixelAt (juce::roundToInt (rimTop.x * scale), juce::roundToInt (rimTop.y * scale));
            EXPECT_GT (rim.getRed(), rim.getGreen() + 40) << "rim " << hex (rim);
        }

        pointer::dismissAllDialogs();
    }
}
