// The preset browser's row menu over a live editor: the browser is drawn reduced inside its overlay,
// but the menu a right-click opens reads at the editor's own size, like the main menu.
#include "tests/editor/EditorFixture.h"
#include "tests/editor/PointerDriver.h"
#include "ui/PresetBrowser.h"

using editortest::EditorFixture;

namespace
{
struct BrowserRowMenuTest : EditorFixture, ::testing::WithParamInterface<float>
{
};

// The window of the popup menu now on screen, if any.
juce::Component* shownMenuWindow (const juce::Component& besides)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &besides && c->isVisible() && c->getName() == "menu")
            return c;

    return nullptr;
}
} // namespace

TEST_P (BrowserRowMenuTest, ARightClickOnARowOpensTheMenuAtTheEditorsSize)
{
    const auto uiScale = GetParam();
    markTourSeen();
    auto editor = open();
    pointer::OnDesktop shown (*editor);
    editor->setUserScale (uiScale);
    editor->showPresetBrowser (true);
    pumpMessagesFor (50);

    auto* browser = dynamic_cast<vemo::PresetBrowser*> (editor->getBrowser());
    ASSERT_NE (browser, nullptr);
    ASSERT_LT (juce::Component::getApproximateScaleFactorForComponent (browser), 0.7f * uiScale);

    pointer::rightClick (*browser, browser->rowBounds (0).getCentre().toFloat());
    pumpMessagesFor (100);

    auto* menu = shownMenuWindow (*editor);
    ASSERT_NE (menu, nullptr);
    EXPECT_NEAR (menu->getDesktopScaleFactor(), uiScale, 0.01f);

    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesFor (50);
}

INSTANTIATE_TEST_SUITE_P (UiSizes, BrowserRowMenuTest, ::testing::Values (1.0f, 1.5f));
