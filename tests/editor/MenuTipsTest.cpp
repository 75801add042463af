// The tips of the menus' rows, met as a user meets them: the menu opened by a click on the menu key, the
// X server's pointer resting on a row of the menu's own window. A row's tip appears after the delay (also
// in a sub-menu), none appears while "Tooltips" is off, and the tip is drawn at the menu's scale.
#include "tests/editor/EditorFixture.h"
#include "tests/editor/PointerDriver.h"
#include "tests/editor/ServerPointer.h"
#include "ui/LookAndFeels.h"
#include "ui/Theme.h"

using editortest::EditorFixture;
using editortest::shownMenus;

namespace
{
const juce::String dot (juce::CharPointer_UTF8 ("\xc2\xb7"));


// A tooltip window shown on the desktop: over a menu nothing else can be seen.
juce::TooltipWindow* shownDesktopTip()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* tip = dynamic_cast<juce::TooltipWindow*> (desktop.getComponent (i)); tip != nullptr && tip->isVisible())
            return tip;

    return nullptr;
}

using serverpointer::onScreen;
using serverpointer::screenOf;

bool restPointerOn (juce::Component& component)
{
    return serverpointer::restOn (component, component.getLocalBounds().getCentre().toFloat());
}

struct MenuTipsTest : EditorFixture
{
    std::unique_ptr<BrisalEditor> editor;
    std::unique_ptr<pointer::OnDesktop> shown;

    void SetUp() override
    {
        EditorFixture::SetUp();
        markTourSeen();
        pointer::ignoreXErrors();
    }

    void TearDown() override
    {
        closeEditor();
        EditorFixture::TearDown();
    }

    void closeEditor()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessagesFor (50);
        shown.reset();
        editor.reset();
        pumpMessagesFor (50);
    }

    // With `atRightEdge` the window's right edge lies on the screen's: the main menu then drops at the
    // edge of the display too.
    void openEditor (bool tooltipsOn, float uiScale = 1.0f, bool atRightEdge = false)
    {
        vemo::settings::writeFlag (vemo::settings::keys::tooltips, tooltipsOn);
        editor = open();
        editor->setUserScale (uiScale);
        const auto x = atRightEdge ? displayArea().getRight() - editor->getWidth() : 20;
        shown = std::make_unique<pointer::OnDesktop> (*editor, x, 20);
    }

    static juce::Rectangle<int> displayArea()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    }

    // Opens the main menu with a click on its key; the menu's window.
    juce::Component* openMainMenu()
    {
        auto& key = editor->getTopBar().menuKey;
        pointer::click (key, key.getLocalBounds().getCentre().toFloat());
        EXPECT_TRUE (pumpMessagesUntil ([] { return shownMenus().size() == 1; }, 15000)) << "the main menu did not open";
        return shownMenus().getFirst();
    }

    // Rests the pointer on each row of the path in turn (a row with a sub-menu opens it); the last row.
    juce::Component* restOn (const juce::StringArray& path)
    {
        auto* menu = openMainMenu();
        juce::Component* row = nullptr;

        for (int depth = 0; depth < path.size() && menu != nullptr; ++depth)
        {
            row = pointer::menuEntry (*menu, path[depth]);
            if (row == nullptr)
            {
                ADD_FAILURE() << "no row " << path[depth];
                return nullptr;
            }

            EXPECT_TRUE (restPointerOn (*row)) << "the pointer's motion never reached " << path[depth];

            if (depth + 1 < path.size())
            {
                EXPECT_TRUE (pumpMessagesUntil ([depth] { return shownMenus().size() == depth + 2; }, 15000)) << path[depth] << " did not open";
                menu = shownMenus().getLast();
            }
        }

        return row;
    }
};
} // namespace

TEST_F (MenuTipsTest, RestingOnARowShowsItsTip)
{
    struct Case
    {
        juce::StringArray path;
        juce::String tip;
    };

    const Case cases[] = {
        { { "Init preset" }, "INIT " + dot + " every musical control back to its default (the session settings stay)" },
        { { "Tooltips" }, "TOOLTIPS " + dot + " show or hide these help balloons" },
        { { "MIDI learn", "Learn" }, "LEARN " + dot + " pick a control, then move a knob or fader on your MIDI controller" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path.joinIntoString (" > "));
        openEditor (true);
        auto* row = restOn (c.path);
        ASSERT_NE (row, nullptr);

        ASSERT_TRUE (pumpMessagesUntil ([] { return shownDesktopTip() != nullptr; }, 15000)) << "no tip appeared";
        auto* tip = shownDesktopTip();
        EXPECT_EQ (tip, editor->getMenuTipWindow());

        // The tip's size is that of its own text in the tooltip look, so the width tells which text it shows.
        vemo::TooltipLook look;
        EXPECT_EQ (tip->getWidth(), look.getTooltipBounds (c.tip, {}, { 0, 0, 4000, 4000 }).getWidth());

        // It sits by the pointer, over the menu.
        const auto rowArea = onScreen (*row);
        EXPECT_TRUE (onScreen (*tip).intersects (rowArea.expanded (0, 60))) << onScreen (*tip).toString() << " " << rowArea.toString();

        closeEditor();
    }
}

TEST_F (MenuTipsTest, NoTipWhileTooltipsAreOff)
{
    openEditor (false);
    ASSERT_NE (restOn ({ "Init preset" }), nullptr);

    EXPECT_FALSE (pumpMessagesUntil ([] { return shownDesktopTip() != nullptr; }, 1500));
    EXPECT_EQ (editor->getMenuTipWindow(), nullptr);
}

TEST_F (MenuTipsTest, TheTipIsDrawnOverTheMenuAtItsScale)
{
    for (const float uiScale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (uiScale);
        openEditor (true, uiScale);
        auto* row = restOn ({ "Init preset" });
        ASSERT_NE (row, nullptr);
        ASSERT_TRUE (pumpMessagesUntil ([] { return shownDesktopTip() != nullptr; }, 15000)) << "no tip appeared";
        auto* tip = shownDesktopTip();
        auto* menu = shownMenus().getFirst();

        vemo::TooltipLook look;
        const auto tipWidth = look.getTooltipBounds ("INIT " + dot + " every musical control back to its default (the session settings stay)", {},
                                                     { 0, 0, 4000, 4000 }).getWidth();
        EXPECT_NEAR (onScreen (*tip).getWidth(), tipWidth * uiScale, 2) << "the tip grows with the menu";

        juce::Rectangle<int> area;
        const auto image = screenOf ({ editor.get(), menu, tip }, area);
        EXPECT_TRUE (pointer::savePng (image, uiScale > 1.5f ? "menu_tip_2x.png" : "menu_tip_1x.png"));

        // The tip's paper colour just inside its left edge, halfway down, where no letter reaches.
        const auto tipArea = onScreen (*tip) - area.getPosition();
        const auto paper = image.getPixelAt (tipArea.getX() + juce::roundToInt (3 * uiScale), tipArea.getCentreY());
        EXPECT_EQ (paper.toDisplayString (false), theme::tooltipBackground().toDisplayString (false));

        closeEditor();
    }
}

TEST_F (MenuTipsTest, AtTheScreensRightEdgeTheTipStaysOnTheDisplay)
{
    struct Case
    {
        juce::String row, tip;
    };

    const Case cases[] = {
        { "Init preset", "INIT " + dot + " every musical control back to its default (the session settings stay)" },
        { juce::String (juce::CharPointer_UTF8 ("Load preset file\xe2\x80\xa6")), {} },
        { "Copy system info", {} },
    };

    for (const float uiScale : { 1.0f, 2.0f })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.row + " at " + juce::String (uiScale));
            openEditor (true, uiScale, true);
            ASSERT_EQ (onScreen (*editor).getRight(), displayArea().getRight()) << "the window is not at the edge";
            auto* row = restOn ({ c.row });
            ASSERT_NE (row, nullptr);
            ASSERT_TRUE (pumpMessagesUntil ([] { return shownDesktopTip() != nullptr; }, 15000)) << "no tip appeared";
            auto* tip = shownDesktopTip();

            // The display's pixels: the X server's screen, which the desktop's units equal here.
            const auto display = displayArea();
            const auto tipArea = onScreen (*tip);
            const auto rowArea = onScreen (*row);
            EXPECT_TRUE (display.contains (tipArea)) << "the tip " << tipArea.toString() << " leaves the display " << display.toString();

            // Still the whole tip, by the pointer, over its row's menu.
            if (c.tip.isNotEmpty())
            {
                vemo::TooltipLook look;
                EXPECT_NEAR (tipArea.getWidth(), look.getTooltipBounds (c.tip, {}, { 0, 0, 4000, 4000 }).getWidth() * uiScale, 2);
            }
            EXPECT_TRUE (tipArea.intersects (rowArea.expanded (0, juce::roundToInt (60 * uiScale)))) << tipArea.toString() << " " << rowArea.toString();

            if (c.row == "Init preset")
            {
                juce::Rectangle<int> area;
                const auto image = screenOf ({ editor.get(), shownMenus().getFirst(), tip }, area);
                EXPECT_TRUE (pointer::savePng (image, uiScale > 1.5f ? "menu_tip_edge_2x.png" : "menu_tip_edge_1x.png"));
            }

            closeEditor();
        }
    }
}
