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

// The windows as the screen shows them, each at its own scale and place.
juce::Image screenOf (const juce::Array<juce::Component*>& windows, juce::Rectangle<int>& area)
{
    area = {};
    for (auto* w : windows)
        area = area.isEmpty() ? onScreen (*w) : area.getUnion (onScreen (*w));

    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);

    for (auto* w : windows)
    {
        const auto place = onScreen (*w) - area.getPosition();
        const auto pixelsPerUnit = (float) place.getWidth() / (float) w->getWidth();
        g.drawImageAt (w->createComponentSnapshot (w->getLocalBounds(), true, pixelsPerUnit), place.getX(), place.getY());
    }

    return image;
}

// Puts the X pointer on the component's centre. The server sends the motion to the window it has mapped
// under the pointer, which a window just shown may not be yet: like a hand on a mouse, the pointer
// moves again by a pixel until the component has the motion.
bool restPointerOn (juce::Component& component)
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    juce::Component::SafePointer<juce::Component> target (&component);

    for (int attempt = 0; attempt < 25 && target != nullptr; ++attempt)
    {
        if (! serverpointer::moveTo (onScreen (*target).getCentre() + juce::Point<int> (attempt % 2, 0)))
            return false;

        if (pumpMessagesUntil ([&]
            {
                auto* under = mouse.getComponentUnderMouse();
                return target != nullptr && (under == target || target->isParentOf (under));
            }, 200))
            return true;
    }

    return false;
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

    void openEditor (bool tooltipsOn, float uiScale = 1.0f)
    {
        vemo::settings::writeFlag (vemo::settings::keys::tooltips, tooltipsOn);
        editor = open();
        editor->setUserScale (uiScale);
        shown = std::make_unique<pointer::OnDesktop> (*editor);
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
