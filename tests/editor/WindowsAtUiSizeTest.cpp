// What an editor opens, seen at UI sizes 100 % and 200 % as a user sees it: the X server's pointer resting
// on a top-bar key, a panel control or a preset row until its tip shows, and the dialogs the editor and
// its preset list open. At 200 % each is twice the size it is at 100 %, its text twice as tall, and a tip
// stays inside the window beside what it explains.
#include "tests/editor/EditorFixture.h"
#include "tests/editor/PointerDriver.h"
#include "tests/editor/ServerPointer.h"
#include "tests/support/PixelProbe.h"
#include "ui/GlassOverlay.h"
#include "ui/PresetBrowser.h"
#include "ui/Theme.h"

#include <map>

using editortest::EditorFixture;
using serverpointer::onScreen;

namespace
{
constexpr float uiSizes[] = { 1.0f, 2.0f };

// How a window is shown: where on the screen, and how tall the first line of its text is there.
struct Seen
{
    juce::Rectangle<int> area;
    int lineHeight = 0;
};

// The first line of text inside the window as the screen shows it, between margins that keep the
// window's own edges out of the measure.
int firstLineHeight (juce::Component& window, const std::function<bool (juce::Colour)>& isInk)
{
    const auto image = serverpointer::asShown (window);
    const auto margin = juce::jmax (2, image.getHeight() / 40);
    const auto inside = image.getBounds().reduced (image.getWidth() / 10, margin);
    return pixels::firstLine (image, inside, isInk).height();
}

struct WindowsAtUiSizeTest : EditorFixture
{
    std::unique_ptr<BrisalEditor> editor;
    std::unique_ptr<pointer::OnDesktop> shown;

    void SetUp() override
    {
        EditorFixture::SetUp();
        markTourSeen();
        vemo::settings::writeFlag (vemo::settings::keys::tooltips, true);
        pointer::ignoreXErrors();
    }

    void TearDown() override
    {
        closeEditor();
        EditorFixture::TearDown();
    }

    void openEditor (float uiScale)
    {
        editor = open();
        editor->setUserScale (uiScale);
        shown = std::make_unique<pointer::OnDesktop> (*editor);

        // JUCE shows tips only in the active application (or a window embedded in it, as a host's is);
        // the window a user points at is the one they are working in.
        EXPECT_TRUE (pointer::focus (*editor)) << "the window never became the active one";
    }

    void closeEditor()
    {
        uitest::dismissAllDialogs();
        shown.reset();
        editor.reset();
        pumpMessagesFor (50);
    }

    vemo::PresetBrowser& openBrowser()
    {
        editor->showPresetBrowser (true);
        pumpMessagesFor (50);
        auto* browser = dynamic_cast<vemo::PresetBrowser*> (editor->getBrowser());
        EXPECT_NE (browser, nullptr);
        return *browser;
    }

    // Rests the pointer on a point of `target` until the editor's tip shows; the tip, or null.
    juce::TooltipWindow* tipFor (juce::Component& target, juce::Point<float> local)
    {
        auto* tip = editor->getTooltipWindow();
        EXPECT_NE (tip, nullptr);
        EXPECT_TRUE (serverpointer::restOn (target, local)) << "the pointer's motion never reached " << target.getName();

        if (tip == nullptr || ! pumpMessagesUntil ([tip] { return tip->isVisible() && tip->getWidth() > 0; }, 15000))
            return nullptr;

        pumpMessagesFor (50);
        return tip;
    }
};

struct TipCase
{
    juce::String name;
    std::function<juce::Component& (BrisalEditor&)> target;
    std::function<juce::Point<float> (juce::Component&)> point;
};

juce::Point<float> centreOf (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }
} // namespace

TEST_F (WindowsAtUiSizeTest, TheEditorsTipsAreDrawnAtItsSize)
{
    const TipCase cases[] = {
        { "UNDO key", [] (BrisalEditor& e) -> juce::Component& { return e.getTopBar().undoKey; }, centreOf },
        { "LOW FREQ knob", [] (BrisalEditor& e) -> juce::Component& { return e.getPanel(); },
          [] (juce::Component& panel) { return static_cast<BrisalPanel&> (panel).partsBounds ({ "low_freq" }).getCentre().toFloat(); } },
        { "first preset row", [] (BrisalEditor& e) -> juce::Component& { return *e.getBrowser(); },
          [] (juce::Component& browser) { return static_cast<vemo::PresetBrowser&> (browser).rowBounds (0).getCentre().toFloat(); } },
    };

    for (const auto& c : cases)
    {
        std::map<float, Seen> seen;

        for (const auto uiScale : uiSizes)
        {
            SCOPED_TRACE (c.name + " at " + juce::String (uiScale));
            openEditor (uiScale);
            if (c.name.contains ("preset row"))
                openBrowser();

            auto& target = c.target (*editor);
            auto* tip = tipFor (target, c.point (target));
            ASSERT_NE (tip, nullptr) << "no tip appeared";

            const auto window = onScreen (*editor);
            const auto tipArea = onScreen (*tip);
            EXPECT_TRUE (window.contains (tipArea)) << "the tip " << tipArea.toString() << " leaves the window " << window.toString();

            seen[uiScale] = { tipArea, firstLineHeight (*tip, pixels::darkerThan (0.45f)) };
            EXPECT_GT (seen[uiScale].lineHeight, 5 * uiScale) << "no line of text found in the tip";

            juce::Rectangle<int> shownArea;
            EXPECT_TRUE (pointer::savePng (serverpointer::screenOf ({ editor.get(), tip }, shownArea),
                                           "editor_tip_" + c.name.replaceCharacter (' ', '_') + (uiScale > 1.5f ? "_2x.png" : "_1x.png")));

            closeEditor();
        }

        SCOPED_TRACE (c.name);
        EXPECT_NEAR (seen[2.0f].area.getWidth(), 2 * seen[1.0f].area.getWidth(), 2);
        EXPECT_NEAR (seen[2.0f].area.getHeight(), 2 * seen[1.0f].area.getHeight(), 2);
        EXPECT_NEAR (seen[2.0f].lineHeight, 2 * seen[1.0f].lineHeight, 2);
    }
}

TEST_F (WindowsAtUiSizeTest, TheUndoTipLeavesTheSaveLabelsClear)
{
    for (const auto uiScale : uiSizes)
    {
        SCOPED_TRACE (uiScale);
        openEditor (uiScale);
        auto& bar = editor->getTopBar();
        auto* tip = tipFor (bar.undoKey, centreOf (bar.undoKey));
        ASSERT_NE (tip, nullptr) << "no tip appeared";

        // A caption's line: the key's width, the caption's 11-unit face centred on the key.
        for (auto* key : { &bar.saveKey, &bar.saveAsKey })
        {
            const auto keyArea = onScreen (*key);
            const auto caption = keyArea.withSizeKeepingCentre (keyArea.getWidth(), juce::roundToInt (11.0f * uiScale));
            EXPECT_FALSE (onScreen (*tip).intersects (caption)) << "the UNDO tip " << onScreen (*tip).toString() << " covers "
                                                                << key->getName() << " at " << caption.toString();
        }

        closeEditor();
    }
}

TEST_F (WindowsAtUiSizeTest, TheDialogsAreDrawnAtTheEditorsSize)
{
    struct Case
    {
        juce::String name;
        std::function<void (BrisalEditor&, WindowsAtUiSizeTest&)> open;
    };

    const Case cases[] = {
        { "message box", [] (BrisalEditor& e, WindowsAtUiSizeTest&) { e.showMessage ("This is not a BRISAL EQ preset file."); } },
        { "rename", [] (BrisalEditor&, WindowsAtUiSizeTest& t)
          {
              auto& browser = t.openBrowser();
              browser.rename (browser.rebuildVisible().front());
          } },
        { "delete", [] (BrisalEditor&, WindowsAtUiSizeTest& t)
          {
              auto& browser = t.openBrowser();
              browser.remove (browser.rebuildVisible().front());
          } },
    };

    for (const auto& c : cases)
    {
        std::map<float, Seen> seen;

        for (const auto uiScale : uiSizes)
        {
            SCOPED_TRACE (c.name + " at " + juce::String (uiScale));
            openEditor (uiScale);
            c.open (*editor, *this);

            juce::AlertWindow* dialog = nullptr;
            ASSERT_TRUE (pumpMessagesUntil ([&] { return (dialog = dynamic_cast<juce::AlertWindow*> (uitest::topModal())) != nullptr
                                                         && dialog->isShowing(); }, 15000)) << "no dialog opened";
            pumpMessagesFor (50);

            const auto area = onScreen (*dialog);
            EXPECT_NEAR ((float) area.getWidth() / (float) dialog->getWidth(), uiScale, 0.01f) << "the dialog is drawn at another size";
            EXPECT_TRUE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.contains (area)) << area.toString();

            seen[uiScale] = { area, firstLineHeight (*dialog, pixels::brighterThan (0.6f)) };
            EXPECT_GT (seen[uiScale].lineHeight, 5 * uiScale) << "no title found in the dialog";

            juce::Rectangle<int> shownArea;
            EXPECT_TRUE (pointer::savePng (serverpointer::screenOf ({ editor.get(), dialog }, shownArea),
                                           "editor_dialog_" + c.name.replaceCharacter (' ', '_') + (uiScale > 1.5f ? "_2x.png" : "_1x.png")));
            closeEditor();
        }

        SCOPED_TRACE (c.name);
        EXPECT_NEAR (seen[2.0f].area.getWidth(), 2 * seen[1.0f].area.getWidth(), 3);
        EXPECT_NEAR (seen[2.0f].area.getHeight(), 2 * seen[1.0f].area.getHeight(), 3);
        EXPECT_NEAR (seen[2.0f].lineHeight, 2 * seen[1.0f].lineHeight, 2);
    }
}

// The editor's tips live in its view, and the glass over the view is a blurred picture of it: the tip the
// pointer raised over the preset name is gone from that picture once the click has opened the list.
TEST_F (WindowsAtUiSizeTest, ATipShowingWhenTheListOpensIsNotFrozenUnderTheGlass)
{
    openEditor (1.0f);
    auto& bar = editor->getTopBar();
    auto* tip = tipFor (bar, vemo::TopBar::namePill.getCentre());
    ASSERT_NE (tip, nullptr) << "no tip appeared";
    const auto tipInView = editor->getView().getLocalArea (tip, tip->getLocalBounds());

    pointer::click (bar, vemo::TopBar::namePill.getCentre());
    auto* overlay = dynamic_cast<vemo::GlassOverlay*> (editor->getOverlay());
    ASSERT_NE (overlay, nullptr) << "the click did not open the list";
    const auto withTipRaised = overlay->getBackdrop().createCopy();

    // The same view under the same pointer, the tip put away first.
    editor->closeOverlay();
    pumpMessagesFor (50);
    tip->hideTip();
    editor->showPresetBrowser (true);
    overlay = dynamic_cast<vemo::GlassOverlay*> (editor->getOverlay());
    ASSERT_NE (overlay, nullptr);
    const auto withoutTip = overlay->getBackdrop();

    // The backdrop is a quarter of the view's size.
    const auto area = pixels::area (tipInView.toFloat(), 0.25f);
    ASSERT_FALSE (area.isEmpty());
    EXPECT_TRUE (pixels::near (pixels::mean (withTipRaised, area), pixels::mean (withoutTip, area), 6))
        << "the tip " << tipInView.toString() << " is in the glass's backdrop";
}
