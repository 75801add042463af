// Selected text in every text field of the editor, as the window shows it: the glyphs of the selected
// text must stand out from the selection under them (a WCAG contrast ratio), at 1x and 2x.
#include "platform/PresetLibrary.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/PointerDriver.h"
#include "tests/support/PixelProbe.h"
#include "ui/PresetBrowser.h"
#include "ui/PresetMetaPlate.h"

#include <algorithm>

using editortest::EditorFixture;

namespace
{
// Body text wants 4.5 at least.
constexpr double kLeastContrast = 4.5;

template <typename Wanted>
Wanted* findIn (juce::Component* c)
{
    if (c == nullptr)
        return nullptr;
    if (auto* wanted = dynamic_cast<Wanted*> (c); wanted != nullptr && c->isVisible())
        return wanted;
    for (auto* child : c->getChildren())
        if (auto* wanted = findIn<Wanted> (child))
            return wanted;
    return nullptr;
}

vemo::PresetMetaPlate* openPlate (BrisalEditor& editor)
{
    for (auto* child : editor.getView().getChildren())
        if (auto* plate = dynamic_cast<vemo::PresetMetaPlate*> (child); plate != nullptr && ! plate->isClosing())
            return plate;
    return nullptr;
}

// Gives the field the focus, as the user's click would, and selects the whole of its text.
juce::TextEditor* selectAllOf (juce::TextEditor* field)
{
    if (field == nullptr)
        return nullptr;
    pointer::focus (*field);
    field->selectAll();
    pumpMessagesFor (10);
    return field;
}

struct Measured
{
    juce::Colour glyph, fill;
    double ratio = 0.0;
};

// The window holding the field rendered at `scale`; inside the selection's box the selection fill is the
// colour of middle brightness (glyphs cover less than half of it) and the glyph is the pixel that stands
// out most from it (the core of a stroke). A pixel's width is kept off the box's sides, where the caret is.
Measured measureSelection (juce::TextEditor& field, float scale, const juce::String& pngName)
{
    auto* window = field.getTopLevelComponent();
    const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, scale);
    const auto box = field.getTextBounds (field.getHighlightedRegion()).getBounds();
    const auto inWindow = window->getLocalArea (&field, box.toFloat());
    const auto pixelsArea = pixels::area (inWindow.reduced (2.0f, 1.0f), scale);
    pointer::savePng (image.getClippedImage (pixels::area (inWindow.expanded (24.0f, 12.0f), scale).getIntersection (image.getBounds())),
                      pngName);

    std::vector<juce::Colour> colours;
    for (int y = pixelsArea.getY(); y < pixelsArea.getBottom(); ++y)
        for (int x = pixelsArea.getX(); x < pixelsArea.getRight(); ++x)
            colours.push_back (image.getPixelAt (x, y));
    if (colours.empty())
        return {};

    std::sort (colours.begin(), colours.end(), [] (juce::Colour a, juce::Colour b)
               { return pixels::relativeLuminance (a) < pixels::relativeLuminance (b); });
    Measured m;
    m.fill = colours[colours.size() / 2];
    for (auto c : colours)
        if (const auto r = pixels::contrastRatio (c, m.fill); r > m.ratio)
            m = { c, m.fill, r };
    return m;
}

struct SelectedTextTest : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        markTourSeen();
    }
};

struct Field
{
    const char* name;
    std::function<juce::TextEditor* (BrisalEditor&)> open;
};
} // namespace

TEST_F (SelectedTextTest, SelectedTextStandsOutFromTheSelectionInEveryField)
{
    ASSERT_EQ (platform.saveAsUserPreset ("Warm Bus", {}, false), 0);
    auto editor = open();
    pointer::OnDesktop shown (*editor);
    pumpMessagesFor (50);

    const Field fields[] = {
        { "value-field", [] (BrisalEditor& e)
          {
              // A Ctrl+click on a knob opens it with the value selected. The window's focus reaches JUCE
              // from the X server in its own time and goes to the editor: a field opened before then loses
              // its focus and closes, as it should, so it is opened again until it stays.
              auto& panel = e.getPanel();
              pumpMessagesUntil ([&panel]
              {
                  if (panel.getValueEditor() == nullptr)
                      panel.showValueEditor ("midFreq", {});
                  pumpMessagesFor (100);
                  return panel.getValueEditor() != nullptr;
              }, 15000);
              return panel.getValueEditor();
          } },
        { "plate-name", [] (BrisalEditor& e)
          {
              e.showSaveAs();
              pumpMessagesFor (20);
              auto* plate = openPlate (e);
              return plate != nullptr ? selectAllOf (&plate->getNameBox()) : nullptr;
          } },
        { "plate-fixed-name", [] (BrisalEditor& e)
          {
              e.showEditMeta ("Warm Bus");
              pumpMessagesFor (20);
              auto* plate = openPlate (e);
              return plate != nullptr ? selectAllOf (&plate->getNameBox()) : nullptr;
          } },
        { "plate-description", [] (BrisalEditor& e)
          {
              e.showSaveAs();
              pumpMessagesFor (20);
              auto* plate = openPlate (e);
              if (plate == nullptr)
                  return (juce::TextEditor*) nullptr;
              plate->getDescriptionBox().setText ("Glue for 120 BPM drums");
              return selectAllOf (&plate->getDescriptionBox());
          } },
        { "plate-tag", [] (BrisalEditor& e)
          {
              e.showSaveAs();
              pumpMessagesFor (20);
              auto* plate = openPlate (e);
              if (plate == nullptr)
                  return (juce::TextEditor*) nullptr;
              pointer::click (*plate, plate->addTagBounds().getCentre());
              pumpMessagesFor (10);
              plate->getTagInput().insertTextAtCaret ("warm");
              return selectAllOf (&plate->getTagInput());
          } },
        { "browser-search", [] (BrisalEditor& e)
          {
              e.showPresetBrowser (true);
              pumpMessagesFor (30);
              auto* browser = dynamic_cast<vemo::PresetBrowser*> (e.getBrowser());
              if (browser == nullptr)
                  return (juce::TextEditor*) nullptr;
              browser->getSearchBox().setText ("warm");
              return selectAllOf (&browser->getSearchBox());
          } },
        { "rename-dialog", [] (BrisalEditor& e)
          {
              e.showPresetBrowser (true);
              pumpMessagesFor (30);
              auto* browser = dynamic_cast<vemo::PresetBrowser*> (e.getBrowser());
              if (browser == nullptr)
                  return (juce::TextEditor*) nullptr;
              for (const auto& item : browser->getAllItems())
                  if (item.isUser() && item.name == "Warm Bus")
                      browser->rename (item);
              pumpMessagesFor (50);
              auto* dialog = dynamic_cast<juce::AlertWindow*> (pointer::topModal());
              return dialog != nullptr ? selectAllOf (dialog->getTextEditor ("name")) : nullptr;
          } },
        { "chooser-file-name", [] (BrisalEditor& e)
          {
              e.savePresetFile();
              pumpMessagesFor (50);
              return selectAllOf (findIn<juce::TextEditor> (pointer::topModal()));
          } },
    };

    for (const auto& field : fields)
    {
        SCOPED_TRACE (field.name);
        auto* textField = field.open (*editor);
        ASSERT_NE (textField, nullptr);
        ASSERT_TRUE (textField->getHighlightedText().isNotEmpty());
        ASSERT_EQ (textField->getHighlightedText(), textField->getText());

        for (float scale : { 1.0f, 2.0f })
        {
            const auto m = measureSelection (*textField, scale,
                                             "selected-text-" + juce::String (field.name) + "-" + juce::String ((int) scale) + "x.png");
            EXPECT_GE (m.ratio, kLeastContrast) << "at " << scale << "x: glyph " << m.glyph.toDisplayString (false) << " on "
                                                << m.fill.toDisplayString (false);
        }

        pointer::dismissAllDialogs();
        editor->closeOverlay();
        editor->grabKeyboardFocus();
        for (auto* child : editor->getView().getChildren())
            if (auto* plate = dynamic_cast<vemo::PresetMetaPlate*> (child))
                plate->close();
        pumpMessagesFor (30);
    }
}
