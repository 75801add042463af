#include "ui/Dialogs.h"

#include "ui/DesktopOpener.h"
#include "ui/DialogFocus.h"
#include "ui/GlassOverlay.h"
#include "ui/Theme.h"

namespace vemo
{
namespace
{
// Without a compositing manager X11 shows no see-through windows: the corners outside the rounded box
// would come out black. There the dialog gets the menus' opaque base under its box.
// A dialog also closes, unanswered, when its parent (the editor's view, the preset list) is deleted:
// JUCE's alert keeps a plain pointer to that component and would centre itself on it again at the next
// look-and-feel change.
// The dialog is drawn at the size its parent is seen at, as a menu opened from the parent is, so its
// text reads like the window's own at every window size.
class KitAlertWindow : public juce::AlertWindow, private juce::ComponentListener
{
public:
    KitAlertWindow (const juce::String& title, const juce::String& message, juce::Component* parentToWatch)
        : juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, parentToWatch), parent (parentToWatch),
          scale (parent != nullptr ? juce::Component::getApproximateScaleFactorForComponent (&sizeSourceFor (*parent)) : 1.0f)
    {
        if (parent != nullptr)
            parent->addComponentListener (this);
    }

    float getDesktopScaleFactor() const override { return scale * juce::Desktop::getInstance().getGlobalScaleFactor(); }

    ~KitAlertWindow() override
    {
        if (parent != nullptr)
            parent->removeComponentListener (this);
    }

    void paint (juce::Graphics& g) override
    {
        if (! juce::Desktop::canUseSemiTransparentWindows())
            g.fillAll (theme::tintedMenuBackground());
        juce::AlertWindow::paint (g);
    }

    void lookAndFeelChanged() override
    {
        if (! parentGone)
            juce::AlertWindow::lookAndFeelChanged();
    }

private:
    void componentBeingDeleted (juce::Component& component) override
    {
        component.removeComponentListener (this);
        parent = nullptr;
        parentGone = true;
        setVisible (false);
        exitModalState (0);
    }

    juce::Component* parent = nullptr;
    const float scale;
    bool parentGone = false;
};

KitAlertWindow* makeAlert (juce::Component* parent, juce::LookAndFeel* look, const juce::String& title,
                           const juce::String& message)
{
    auto* alert = new KitAlertWindow (title, message, parent);
    if (look != nullptr)
        alert->setLookAndFeel (look);
    return alert;
}

void runAlert (juce::AlertWindow* alert, std::function<void (int)> onResult)
{
    alert->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), true);

    if (auto* field = firstTextField (*alert))
        typeInto (*alert, *field);
}

const juce::KeyPress returnKey (juce::KeyPress::returnKey);
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);
} // namespace

void askYesNo (juce::Component* parent, juce::LookAndFeel* look, const juce::String& title, const juce::String& message,
               const juce::String& yesText, const juce::String& noText, std::function<void()> onYes)
{
    auto* alert = makeAlert (parent, look, title, message);
    alert->addButton (yesText, 1, returnKey);
    alert->addButton (noText, 0, escapeKey);
    runAlert (alert, [onYes = std::move (onYes)] (int result)
    {
        if (result == 1 && onYes)
            onYes();
    });
}

bool isUsableDownloadLink (const juce::String& link)
{
    return link.startsWithIgnoreCase ("https://") && link.length() > 8;
}

void showUpdateAlert (juce::Component* parent, juce::LookAndFeel* look, const juce::String& title,
                      const juce::String& message, const juce::String& downloadLink)
{
    const auto link = isUsableDownloadLink (downloadLink) ? downloadLink : juce::String();
    auto* alert = makeAlert (parent, look, title, message);
    if (link.isNotEmpty())
        alert->addButton ("DOWNLOAD", 1, returnKey);
    alert->addButton ("LATER", 0, escapeKey);
    runAlert (alert, [link] (int result)
    {
        if (result == 1 && link.isNotEmpty())
            desktop::openLink (link);
    });
}

void showMessage (juce::Component* parent, juce::LookAndFeel* look, const juce::String& title, const juce::String& message)
{
    auto* alert = makeAlert (parent, look, title, message);
    alert->addButton ("OK", 0, returnKey, escapeKey);
    runAlert (alert, [] (int) {});
}

juce::AlertWindow& makeDialog (juce::Component* parent, juce::LookAndFeel* look, const juce::String& title,
                               const juce::String& message)
{
    return *makeAlert (parent, look, title, message);
}

void runDialog (juce::AlertWindow& dialog, std::function<void (int result, juce::AlertWindow& dialog)> onResult)
{
    // The modal manager calls back before it deletes the dialog, so the window is still there to be read.
    runAlert (&dialog, [window = &dialog, onResult = std::move (onResult)] (int result)
    {
        if (onResult)
            onResult (result, *window);
    });
}
} // namespace vemo
