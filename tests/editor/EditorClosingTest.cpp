// Closing the editor while its menus and dialogs are open: menus and dialogs are desktop windows of their
// own, so each must close with the editor, none may still paint with the editor's look when that look
// goes, and the next editor must take the user's clicks.
#include "editor/UpdateAlert.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/PointerDriver.h"
#include "ui/PresetBrowser.h"

using editortest::EditorFixture;
using editortest::shownMenus;

namespace
{
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    return pumpMessagesUntil (condition, timeoutMs);
}

// How many weak references to the look exist besides the look's own record and this count's probe: every
// component that paints with it, the process default, a menu's own reference. A JUCE weak reference is
// one pointer to the shared, reference-counted record that all references to the object hold.
int referencesTo (juce::LookAndFeel& look)
{
    juce::WeakReference<juce::LookAndFeel> probe (&look);
    static_assert (sizeof (probe) == sizeof (void*));
    const auto* shared = *reinterpret_cast<const juce::ReferenceCountedObject* const*> (&probe);
    return shared->getReferenceCount() - 2;
}

// Counts the references to the editor's look when the view goes: the editor's last component member, so
// that only the look's own destruction follows.
struct LookWatch : juce::ComponentListener
{
    LookWatch (BrisalEditor& editor) : look (editor.getMenuLook()) { editor.getView().addComponentListener (this); }

    void componentBeingDeleted (juce::Component& view) override
    {
        view.removeComponentListener (this);
        referencesWhenTheViewWent = referencesTo (look);
    }

    juce::LookAndFeel& look;
    int referencesWhenTheViewWent = -1;
};

struct EditorClosingTest : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        markTourSeen();
        pointer::ignoreXErrors();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        EditorFixture::TearDown();
    }

    // A new editor in a window takes a click on its "next" key: the preset steps.
    void expectTheNextEditorTakesAClick()
    {
        auto next = open();
        pointer::OnDesktop shown (*next);
        const auto before = platform.currentIdentity().name;
        auto& key = next->getTopBar().nextKey;
        pointer::click (key, key.getLocalBounds().getCentre().toFloat());
        EXPECT_TRUE (waitUntil ([&] { return platform.currentIdentity().name != before; }))
            << "a click on the next editor's \"next\" key did nothing";
        EXPECT_EQ (uitest::topModal(), nullptr);
    }
};

juce::Point<float> centreOfKnob (BrisalPanel& panel, const juce::String& parameterId)
{
    for (const auto& control : panel.getControls())
        if (control.parameterId == parameterId && control.kind == BrisalPanel::ControlKind::knob)
            return control.hitArea.getCentre();

    ADD_FAILURE() << "no knob for " << parameterId;
    return {};
}

} // namespace

TEST_F (EditorClosingTest, EveryMenuClosesWithTheEditor)
{
    struct Case
    {
        const char* name;
        std::function<void (BrisalEditor&)> openMenu;
    };

    const Case cases[] = {
        { "control menu of HIGH GAIN", [] (BrisalEditor& editor)
          { pointer::rightClick (editor.getPanel(), centreOfKnob (editor.getPanel(), "highGain")); } },
        { "handle menu of the mid band", [] (BrisalEditor& editor)
          { pointer::rightClick (editor.getPanel(), editor.getPanel().handlePoint (1)); } },
        { "main menu", [] (BrisalEditor& editor)
          {
              auto& key = editor.getTopBar().menuKey;
              pointer::click (key, key.getLocalBounds().getCentre().toFloat());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto editor = open();
        LookWatch watch (*editor);
        {
            pointer::OnDesktop shown (*editor);
            c.openMenu (*editor);
            ASSERT_TRUE (waitUntil ([] { return ! shownMenus().isEmpty(); })) << "the menu did not open";

            editor.reset();
        }

        EXPECT_EQ (watch.referencesWhenTheViewWent, 0) << "the menu still painted with the editor's look when it went";
        pumpMessagesFor (300);
        EXPECT_TRUE (shownMenus().isEmpty()) << "the menu stayed on screen";
        EXPECT_EQ (uitest::topModal(), nullptr);
        expectTheNextEditorTakesAClick();
    }
}

TEST_F (EditorClosingTest, EveryDialogClosesBeforeTheLookItPaintsWithGoes)
{
    struct Case
    {
        const char* name;
        std::function<void (BrisalEditor&)> openDialog;
    };

    const auto browserOf = [] (BrisalEditor& editor) -> vemo::PresetBrowser&
    {
        editor.showPresetBrowser (true);
        auto* browser = dynamic_cast<vemo::PresetBrowser*> (editor.getBrowser());
        EXPECT_NE (browser, nullptr);
        return *browser;
    };

    const Case cases[] = {
        { "message box", [] (BrisalEditor& editor) { editor.showMessage ("A message to read."); } },
        { "update alert", [] (BrisalEditor& editor)
          {
              vemo::online::UpdateInfo info;
              info.latest = "9.9.9";
              info.download = "https://example.com/brisal";
              vemo::showUpdateAlert (&editor, &editor.getMenuLook(), info);
          } },
        { "browser's Delete dialog", [browserOf] (BrisalEditor& editor)
          {
              auto& browser = browserOf (editor);
              browser.remove (browser.getAllItems().front());
          } },
        { "browser's Rename dialog", [browserOf] (BrisalEditor& editor)
          {
              auto& browser = browserOf (editor);
              browser.rename (browser.getAllItems().front());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto editor = open();
        LookWatch watch (*editor);
        juce::Component::SafePointer<juce::Component> dialog;
        {
            pointer::OnDesktop shown (*editor);
            c.openDialog (*editor);
            pumpMessagesFor (50);
            dialog = dynamic_cast<juce::AlertWindow*> (uitest::topModal());
            ASSERT_NE (dialog, nullptr) << "the dialog did not open";

            editor.reset();
        }

        EXPECT_EQ (watch.referencesWhenTheViewWent, 0) << "the dialog still painted with the editor's look when it went";
        EXPECT_TRUE (dialog == nullptr || ! dialog->isVisible()) << "the dialog stayed on screen";
        pumpMessagesFor (100);
        EXPECT_EQ (dialog, nullptr) << "the dialog was never deleted";
        EXPECT_EQ (uitest::topModal(), nullptr) << "the dialog stayed modal";
        expectTheNextEditorTakesAClick();
    }
}
