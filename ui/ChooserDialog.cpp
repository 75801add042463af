#include "ui/ChooserDialog.h"

#include "ui/DialogFocus.h"
#include "ui/Theme.h"

namespace vemo
{
namespace
{
const juce::KeyPress returnKey (juce::KeyPress::returnKey);
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);

// The scale `over` is drawn at on the screen, relative to the desktop's own: the editor's UI size times
// whatever scale the host gives the editor.
float scaleOf (juce::Component* over)
{
    if (over == nullptr)
        return 1.0f;

    const auto desktop = juce::Desktop::getInstance().getGlobalScaleFactor();
    return juce::jmax (0.25f, juce::Component::getApproximateScaleFactorForComponent (over) / desktop);
}

float onDesktopAt (float scale)
{
    return scale * juce::Desktop::getInstance().getGlobalScaleFactor();
}

// Centres a window drawn at `scale` over `over`, else on the main display, inside that display. JUCE's
// own centring reads the display's area in the desktop's units, not in the window's.
void centre (juce::Component& window, juce::Component* over, float scale)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const bool isOverShowing = over != nullptr && over->isShowing();
    const auto* display = isOverShowing ? displays.getDisplayForRect (over->getScreenBounds()) : displays.getPrimaryDisplay();

    if (display == nullptr)
        return;

    const auto target = isOverShowing ? over->getScreenBounds() : display->userArea;
    const auto area = (display->userArea.toFloat() / scale).getSmallestIntegerContainer().reduced (12);
    const auto middle = (target.getCentre().toFloat() / scale).roundToInt();
    window.setBounds (window.getBounds().withCentre (middle).constrainedWithin (area));
}
} // namespace

// JUCE's dialog, drawn at the scale given. A desktop window's scale is the one thing JUCE does not let
// its owner set from outside.
class ChooserDialog::Dialog : public juce::FileChooserDialogBox
{
public:
    Dialog (const juce::String& title, juce::FileBrowserComponent& browser, float scaleToUse)
        // The overwrite question is asked by the owner, so that it is one of its own windows.
        : juce::FileChooserDialogBox (title, {}, browser, false, browser.findColour (juce::AlertWindow::backgroundColourId)),
          scale (scaleToUse)
    {
    }

    float getDesktopScaleFactor() const override { return onDesktopAt (scale); }

private:
    const float scale;
};

// A question over the dialog, laid out around it, in the dialog's look and at its scale. It never lays
// itself out again once the dialog is gone: JUCE keeps the component it centres on as a plain pointer.
class ChooserDialog::Question : public juce::AlertWindow
{
public:
    Question (const juce::String& title, const juce::String& message, Dialog& around, float scaleToUse, juce::LookAndFeel& look)
        : juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, &around), dialog (&around), scale (scaleToUse)
    {
        // Before any key or field is added: they take their sizes and fonts from the look.
        setLookAndFeel (&look);
    }

    float getDesktopScaleFactor() const override { return onDesktopAt (scale); }

    void paint (juce::Graphics& g) override
    {
        // Without a compositing manager the corners outside the rounded panel would come out black.
        if (! juce::Desktop::canUseSemiTransparentWindows())
            g.fillAll (theme::tintedMenuBackground());
        juce::AlertWindow::paint (g);
    }

    void lookAndFeelChanged() override
    {
        if (dialog != nullptr)
            juce::AlertWindow::lookAndFeelChanged();
    }

private:
    juce::Component::SafePointer<Dialog> dialog;
    const float scale;
};

ChooserDialog::ChooserDialog (ChooserLook& lookToUse, const Options& options, std::function<void (const juce::File&)> onChosen)
    : look (lookToUse),
      scale (scaleOf (options.over)),
      warnsAboutOverwriting ((options.flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0),
      filter ((options.flags & juce::FileBrowserComponent::canSelectFiles) != 0 ? options.patterns : juce::String(),
              (options.flags & juce::FileBrowserComponent::canSelectDirectories) != 0 ? "*" : juce::String(), {})
{
    browser = std::make_unique<juce::FileBrowserComponent> (options.flags, options.initialFile, &filter, nullptr);
    dialog = std::make_unique<Dialog> (options.title, *browser, scale);
    dressFileChooser (*dialog, look);

    // The action key and New Folder open this object's own questions instead of JUCE's.
    if (auto* content = dialog->getContentComponent())
    {
        for (auto* child : content->getChildren())
        {
            if (auto* key = dynamic_cast<juce::TextButton*> (child))
            {
                if (key->isRegisteredForShortcut (returnKey))
                    key->onClick = [this] { actionPressed(); };
                else if (key->getButtonText() == TRANS ("New Folder"))
                    key->onClick = [this] { askForNewFolder(); };
            }
        }
    }

    dialog->centreWithDefaultSize (nullptr);
    centre (*dialog, options.over, scale);
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [this, alive = juce::Component::SafePointer<Dialog> (dialog.get()), onChosen] (int result)
                                 {
                                     if (alive == nullptr)
                                         return;

                                     // Answered: the window goes at once; the object lives on until replaced.
                                     alive->setVisible (false);

                                     if (onChosen)
                                         onChosen (result != 0 ? browser->getSelectedFile (0) : juce::File());
                                 }),
                             false);

    // Saving, the file name is what a user types: the field holding it takes the keys, its name selected.
    // Loading, a file is picked from the list, as before.
    if (auto* name = browser->isSaveMode() ? firstTextField (*browser) : nullptr)
    {
        typeInto (*dialog, *name);
        // The field would keep Escape to itself: it cancels the chooser, as it does everywhere else in it.
        name->onEscapeKey = [this] { dialog->exitModalState (0); };
    }
}

ChooserDialog::~ChooserDialog()
{
    // The questions go first and at once, answered or not: a dismissed one waits for the modal manager
    // to delete it, and a look change meanwhile would centre it on a dialog that is gone.
    for (auto& question : questions)
        question.deleteAndZero();

    dialog->exitModalState (0);
    dialog.reset();
    browser.reset();
}

juce::FileChooserDialogBox& ChooserDialog::getDialog() noexcept { return *dialog; }
juce::FileBrowserComponent& ChooserDialog::getBrowser() noexcept { return *browser; }

juce::Array<juce::AlertWindow*> ChooserDialog::getQuestions() const
{
    juce::Array<juce::AlertWindow*> open;

    for (auto& question : questions)
        if (question != nullptr)
            open.add (question.getComponent());

    return open;
}

void ChooserDialog::actionPressed()
{
    const auto chosen = browser->getSelectedFile (0);

    if (! (warnsAboutOverwriting && browser->isSaveMode() && chosen.exists()))
    {
        dialog->exitModalState (1);
        return;
    }

    auto& question = ask (TRANS ("File already exists"),
                          TRANS ("There's already a file called: FLNM").replace ("FLNM", chosen.getFullPathName()) + "\n\n"
                              + TRANS ("Are you sure you want to overwrite it?"));
    question.addButton (TRANS ("Overwrite"), 1, returnKey);
    question.addButton (TRANS ("Cancel"), 0, escapeKey);
    run (question, [this] (int result, Question&)
    {
        if (result != 0)
            dialog->exitModalState (1);
    });
}

void ChooserDialog::askForNewFolder()
{
    if (! browser->getRoot().isDirectory())
        return;

    auto& question = ask (TRANS ("New Folder"), TRANS ("Please enter the name for the folder"));
    question.addTextEditor ("Folder Name", {}, {}, false);
    question.addButton (TRANS ("Create Folder"), 1, returnKey);
    question.addButton (TRANS ("Cancel"), 0, escapeKey);
    run (question, [this] (int result, Question& answered)
    {
        if (result == 0)
            return;

        answered.setVisible (false);
        makeFolder (answered.getTextEditorContents ("Folder Name"));
    });
}

void ChooserDialog::makeFolder (const juce::String& typedName)
{
    const auto name = juce::File::createLegalFileName (typedName);

    if (name.isEmpty())
        return;

    // "./" first: a name beginning with "~" is a folder here, not a user's home.
    if (! browser->getRoot().getChildFile ("./" + name).createDirectory())
    {
        auto& warning = ask (TRANS ("New Folder"), TRANS ("Couldn't create the folder!"));
        warning.addButton (TRANS ("OK"), 0, escapeKey, returnKey);
        run (warning, {});
    }

    browser->refresh();
}

ChooserDialog::Question& ChooserDialog::ask (const juce::String& title, const juce::String& message)
{
    questions.removeIf ([] (const auto& q) { return q == nullptr; });
    auto* question = new Question (title, message, *dialog, scale, look);
    questions.add (question);
    return *question;
}

void ChooserDialog::run (Question& question, std::function<void (int, Question&)> onAnswer)
{
    // The modal manager deletes the question once it is answered, after this call back; the dialog's
    // pointer tells that this object, which owns the dialog, still exists.
    question.enterModalState (true,
                              juce::ModalCallbackFunction::create (
                                  [alive = juce::Component::SafePointer<Dialog> (dialog.get()),
                                   answered = juce::Component::SafePointer<Question> (&question), onAnswer] (int result)
                                  {
                                      if (alive != nullptr && answered != nullptr && onAnswer)
                                          onAnswer (result, *answered);
                                  }),
                              true);

    // A question that asks for a name takes it at once, without a click into the field first.
    if (auto* field = firstTextField (question))
        typeInto (question, *field);
}
} // namespace vemo
