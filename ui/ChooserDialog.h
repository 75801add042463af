// JUCE's own file chooser dialog as an editor opens it: in the kit's chooser look, drawn at the scale the
// editor is drawn at, with the questions it asks (New Folder, "File already exists" and the warning when
// a folder cannot be made) in the same look and at the same scale. The object owns every window it opens:
// when it goes they go, the questions before the dialog they are laid out around.
#pragma once

#include "ui/ChooserLook.h"

#include <functional>
#include <memory>

namespace vemo
{
class ChooserDialog
{
public:
    struct Options
    {
        juce::String title;
        juce::File initialFile;       // a folder, or a file whose folder is shown and whose name is proposed
        juce::String patterns;        // "*.brisal"
        int flags = 0;                // juce::FileBrowserComponent's flags, warnAboutOverwriting included
        juce::Component* over = nullptr; // what it is opened for: the dialogs are drawn at its scale
    };

    /** Opens the dialog, modal and with the keyboard focus. `onChosen` gets the chosen file when the dialog
        is answered, or no file when it is cancelled; never after this object is gone. `look` must outlive it. */
    ChooserDialog (ChooserLook& look, const Options& options, std::function<void (const juce::File& chosen)> onChosen);
    ~ChooserDialog();

    juce::FileChooserDialogBox& getDialog() noexcept;
    juce::FileBrowserComponent& getBrowser() noexcept;
    /** The scale the dialog and its questions are drawn at (1 for the desktop's own size). */
    float getScale() const noexcept { return scale; }
    /** The questions now open over the dialog, oldest first. */
    juce::Array<juce::AlertWindow*> getQuestions() const;

private:
    class Dialog;
    class Question;

    void actionPressed();
    void askForNewFolder();
    void makeFolder (const juce::String& typedName);
    Question& ask (const juce::String& title, const juce::String& message);
    void run (Question&, std::function<void (int result, Question&)> onAnswer);

    ChooserLook& look;
    const float scale;
    const bool warnsAboutOverwriting;
    juce::WildcardFileFilter filter;
    std::unique_ptr<juce::FileBrowserComponent> browser;
    std::unique_ptr<Dialog> dialog;
    juce::Array<juce::Component::SafePointer<Question>> questions;

    JUCE_DECLARE_NON_COPYABLE (ChooserDialog)
};
} // namespace vemo
