// The preset file choosers as windows of the editor that opens them, with the questions they ask (New
// Folder, "File already exists", the warning when no folder can be made): drawn at the editor's UI size, closed with their own editor and with no
// other, never left behind around a chooser that is gone, and in the product's look whichever editor
// closed before. Real windows on the X display; the sizes are read from the X server and what it shows
// is saved (tests/ui-renders) for a person to look at.
#include "platform/PresetLibrary.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/PointerDriver.h"
#include "tests/editor/ServerPointer.h"
#include "ui/MenuLook.h"

namespace
{
using editortest::EditorFixture;
using editortest::keyNamed;

// A click in the middle of a key, as the window system delivers it to the key's window: in that window's
// own pixels, which a window drawn at a scale has more of than its components have units.
void click (juce::Component& key)
{
    auto* peer = key.getPeer();
    ASSERT_NE (peer, nullptr);
    auto& window = peer->getComponent();
    const auto pixelsPerUnit = window.getDesktopScaleFactor() / juce::Desktop::getInstance().getGlobalScaleFactor();
    const auto at = window.getLocalPoint (&key, key.getLocalBounds().getCentre().toFloat()) * pixelsPerUnit;
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    auto& time = pointer::clock();
    time += 1000;
    peer->handleMouseEvent (source, at, {}, 0.0f, 0.0f, time);
    peer->handleMouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, time + 2);
    peer->handleMouseEvent (source, at, {}, 0.0f, 0.0f, time + 20);
    time += 20;
}

// Every dialog JUCE or the editor has on the desktop, shown or not: the choosers and their questions.
juce::Array<juce::Component*> dialogsOnDesktop()
{
    juce::Array<juce::Component*> dialogs;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); dynamic_cast<juce::AlertWindow*> (c) != nullptr
                                                || dynamic_cast<juce::FileChooserDialogBox*> (c) != nullptr)
            dialogs.add (c);
    return dialogs;
}

// The questions of the save chooser, each asked by pressing one of its keys; the warning follows a New
// Folder answered with the name of a file that is there ("Kick.brisal"), which no folder can take.
struct Question
{
    const char* name;
    const char* key;
    const char* folderName = nullptr;
};

const Question newFolder { "New Folder", "New Folder" };
const Question alreadyExists { "File already exists", "Save" };
const Question folderWarning { "Couldn't create the folder", "New Folder", "Kick.brisal" };

struct ChooserWindows : EditorFixture
{
    BrisalProcessor secondProcessor;
    juce::File kickFile;

    void SetUp() override
    {
        EditorFixture::SetUp();
        markTourSeen();
        pointer::ignoreXErrors();
        tessara::presetsFolder().createDirectory();
        // "Kick" is current and has its file: the save chooser proposes that file, which exists.
        ASSERT_EQ (platform.saveAsUserPreset ("Kick", {}, false), 0);
        kickFile = tessara::userPresetFile ("Kick");
        ASSERT_TRUE (kickFile.existsAsFile());
    }

    void TearDown() override
    {
        pointer::dismissAllDialogs();
        EditorFixture::TearDown();
    }

    std::unique_ptr<BrisalEditor> openSecond()
    {
        return std::unique_ptr<BrisalEditor> (static_cast<BrisalEditor*> (secondProcessor.createEditor()));
    }

    static juce::FileChooserDialogBox* openChooser (BrisalEditor& editor, bool save)
    {
        if (save)
            editor.savePresetFile();
        else
            editor.loadPresetFile();
        pumpMessagesFor (60);
        return dynamic_cast<juce::FileChooserDialogBox*> (pointer::topModal());
    }

    // Presses the question's key in the chooser, as a user does; the question now open, or null.
    static juce::AlertWindow* ask (juce::FileChooserDialogBox& chooser, const Question& question)
    {
        auto* key = keyNamed (chooser, question.key);
        EXPECT_NE (key, nullptr) << question.key;
        if (key == nullptr)
            return nullptr;
        click (*key);
        pumpMessagesFor (60);
        auto* asked = dynamic_cast<juce::AlertWindow*> (pointer::topModal());

        if (asked != nullptr && question.folderName != nullptr)
        {
            pointer::type (*asked, question.folderName);
            pointer::key (*asked, juce::KeyPress::returnKey);
            pumpMessagesFor (60);
            asked = dynamic_cast<juce::AlertWindow*> (pointer::topModal());
            EXPECT_TRUE (asked != nullptr && asked->getTextEditor ("Folder Name") == nullptr) << "no warning came";
        }

        return asked;
    }

    // A new editor in a window takes a click on its "next" key: the preset steps.
    void expectToTakeAClick (BrisalEditor& editor, tessara::Platform& itsPlatform)
    {
        const auto before = itsPlatform.currentIdentity().name;
        auto& key = editor.getTopBar().nextKey;
        pointer::click (key, key.getLocalBounds().getCentre().toFloat());
        EXPECT_TRUE (pumpMessagesUntil ([&] { return itsPlatform.currentIdentity().name != before; }, 5000))
            << "a click on the editor's \"next\" key did nothing";
    }
};

bool isProductLook (juce::Component& window)
{
    return dynamic_cast<vemo::MenuLook*> (&window.getLookAndFeel()) != nullptr;
}
} // namespace

TEST_F (ChooserWindows, ARecreatedEditorAfterNewFolderLeavesNoDialogAndTakesAClick)
{
    struct Case
    {
        const char* name;
        bool dismissFirst;
    };

    for (const auto& c : { Case { "New Folder open", false }, Case { "New Folder dismissed, not yet deleted", true } })
    {
        SCOPED_TRACE (c.name);
        auto editor = open();
        {
            pointer::OnDesktop shown (*editor);
            auto* chooser = openChooser (*editor, true);
            ASSERT_NE (chooser, nullptr) << "the save chooser did not open";
            juce::Component::SafePointer<juce::AlertWindow> question (ask (*chooser, newFolder));
            ASSERT_NE (question, nullptr) << "New Folder asked nothing";

            if (c.dismissFirst)
            {
                auto* cancel = keyNamed (*question, "Cancel");
                ASSERT_NE (cancel, nullptr);
                click (*cancel);
            }

            // The host drops the editor and makes a new one, in one go: the new editor's look becomes the
            // default while whatever the old one left is still on the desktop.
            editor.reset();
            EXPECT_EQ (question, nullptr) << "the question outlived the chooser it is laid out around";
            EXPECT_TRUE (dialogsOnDesktop().isEmpty());
            editor = open();
        }

        pointer::OnDesktop shown (*editor);
        pumpMessagesFor (100);
        EXPECT_TRUE (dialogsOnDesktop().isEmpty()) << "a dialog was left on the desktop";
        EXPECT_EQ (pointer::topModal(), nullptr);
        expectToTakeAClick (*editor, platform);
        editor.reset();
    }
}

TEST_F (ChooserWindows, ClosingAnotherEditorLeavesTheQuestionsOpenAnswerableAndInTheProductsLook)
{
    for (const auto* question : { &newFolder, &alreadyExists })
    {
        SCOPED_TRACE (question->name);
        ASSERT_TRUE (kickFile.replaceWithText ("stale"));
        auto first = open();
        pointer::OnDesktop shown (*first);
        auto second = openSecond();
        auto secondShown = std::make_unique<pointer::OnDesktop> (*second, 400, 300);

        auto* chooser = openChooser (*first, true);
        ASSERT_NE (chooser, nullptr);
        juce::Component::SafePointer<juce::AlertWindow> asked (ask (*chooser, *question));
        ASSERT_NE (asked, nullptr) << "the chooser asked nothing";

        secondShown.reset();
        second.reset();
        pumpMessagesFor (100);

        ASSERT_NE (asked, nullptr) << "closing the other editor closed the question";
        EXPECT_TRUE (asked->isVisible());
        EXPECT_EQ (pointer::topModal(), asked.getComponent()) << "the question is no longer the one to answer";
        EXPECT_TRUE (isProductLook (*asked)) << "the question paints in JUCE's own look";
        EXPECT_TRUE (isProductLook (*chooser));

        if (question == &newFolder)
        {
            pointer::type (*asked, "Fresh");
            pointer::key (*asked, juce::KeyPress::returnKey);
            EXPECT_TRUE (pumpMessagesUntil ([] { return tessara::presetsFolder().getChildFile ("Fresh").isDirectory(); }, 5000))
                << "the answered question made no folder";
            EXPECT_EQ (pointer::topModal(), chooser) << "the chooser did not stay open";
        }
        else
        {
            pointer::key (*asked, juce::KeyPress::returnKey);
            EXPECT_TRUE (pumpMessagesUntil ([this] { return tessara::readPresetFile (kickFile).has_value(); }, 5000))
                << "the answered question wrote no preset";
        }

        pointer::dismissAllDialogs();
        first.reset();
    }
}

TEST_F (ChooserWindows, TheirOwnEditorClosingClosesThemAndLeavesTheOtherEditorWorking)
{
    for (const auto* question : { &newFolder, &alreadyExists, &folderWarning })
    {
        SCOPED_TRACE (question->name);
        auto first = open();
        auto firstShown = std::make_unique<pointer::OnDesktop> (*first);
        auto second = openSecond();
        pointer::OnDesktop secondShown (*second, 400, 300);

        auto* chooser = openChooser (*first, true);
        ASSERT_NE (chooser, nullptr);
        juce::Component::SafePointer<juce::AlertWindow> asked (ask (*chooser, *question));
        ASSERT_NE (asked, nullptr) << "the chooser asked nothing";

        firstShown.reset();
        first.reset();

        EXPECT_TRUE (asked == nullptr || ! asked->isVisible()) << "the question stayed on screen";
        pumpMessagesFor (100);
        EXPECT_EQ (asked, nullptr) << "the question was never deleted";
        EXPECT_TRUE (dialogsOnDesktop().isEmpty()) << "a dialog was left on the desktop";
        EXPECT_EQ (pointer::topModal(), nullptr) << "a dialog stayed modal";
        expectToTakeAClick (*second, secondProcessor.getPlatform());
        second.reset();
    }
}

TEST_F (ChooserWindows, TheDefaultLookPassesToTheEditorStillOpen)
{
    auto first = open();
    pointer::OnDesktop shown (*first);
    {
        auto second = openSecond();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second->getMenuLook());
    }
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first->getMenuLook())
        << "the default went to JUCE's own look with an editor still open";

    // What the first editor opens now is in the product's look.
    auto* chooser = openChooser (*first, true);
    ASSERT_NE (chooser, nullptr);
    auto* asked = ask (*chooser, newFolder);
    ASSERT_NE (asked, nullptr);
    EXPECT_TRUE (isProductLook (*asked)) << "the question paints in JUCE's own look";

    pointer::dismissAllDialogs();
    first.reset();
    EXPECT_EQ (dynamic_cast<vemo::MenuLook*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "the last editor's look stayed the default";
}

TEST_F (ChooserWindows, ChoosersAndTheirQuestionsAreDrawnAtTheEditorsSize)
{
    struct Case
    {
        const char* name;
        bool save;
        const Question* question;
    };

    const Case cases[] = {
        { "save-chooser", true, nullptr },
        { "load-chooser", false, nullptr },
        { "new-folder", true, &newFolder },
        { "already-exists", true, &alreadyExists },
        { "folder-warning", true, &folderWarning },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Rectangle<int> onScreen[2];

        for (int i = 0; i < 2; ++i)
        {
            const float scale = i == 0 ? 1.0f : 2.0f;
            auto editor = open();
            editor->setScale (scale, false);
            pointer::OnDesktop shown (*editor, 0, 0);

            juce::Component* window = openChooser (*editor, c.save);
            ASSERT_NE (window, nullptr) << "no chooser at " << scale;
            if (c.question != nullptr)
                window = ask (*dynamic_cast<juce::FileChooserDialogBox*> (window), *c.question);
            ASSERT_NE (window, nullptr) << "no question at " << scale;
            pumpMessagesFor (200);

            onScreen[i] = serverpointer::onScreen (*window);
            ASSERT_FALSE (onScreen[i].isEmpty()) << "not on the screen at " << scale;
            EXPECT_TRUE (pointer::savePng (serverpointer::grab (onScreen[i]),
                                           juce::String ("chooser-windows-") + c.name + "@" + juce::String ((int) scale) + "x.png"))
                << onScreen[i].toString();

            pointer::dismissAllDialogs();
            editor.reset();
        }

        // The same window, twice as wide and twice as high: every text and key in it twice the size.
        EXPECT_NEAR (onScreen[1].getWidth(), 2 * onScreen[0].getWidth(), 2) << onScreen[0].toString() << " / " << onScreen[1].toString();
        EXPECT_NEAR (onScreen[1].getHeight(), 2 * onScreen[0].getHeight(), 2) << onScreen[0].toString() << " / " << onScreen[1].toString();
    }
}
