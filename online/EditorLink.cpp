/*
 * Ties one editor to the shared UpdateChecker: the constructor listens to it, opened and checkNow
 * start checks, and each broadcast is routed to the editor's callbacks, with manualCheck deciding
 * whether a non-critical outcome is reported.
 */
#include "online/EditorLink.h"

#include "online/UpdateTexts.h"

namespace vemo::online
{
    EditorLink::EditorLink()
    {
        auto& checker = UpdateChecker::instance();

        // A message still pending belongs to the links that exist now, not to this new one.
        checker.dispatchPendingMessages();
        checker.addChangeListener (this);
    }

    EditorLink::~EditorLink()
    {
        UpdateChecker::instance().removeChangeListener (this);
    }

    void EditorLink::opened()
    {
        UpdateChecker::instance().checkIfDue();
    }

    void EditorLink::checkNow()
    {
        manualCheck = true;
        UpdateChecker::instance().checkNow();
    }

    void EditorLink::changeListenerCallback (juce::ChangeBroadcaster* source)
    {
        auto& checker = UpdateChecker::instance();

        if (source != &checker)
            return;

        if (onUpdateStateChanged != nullptr)
            onUpdateStateChanged();

        const auto wasManual = manualCheck;
        // Cleared on every broadcast from the checker, so a manual request answers only the next
        // finished check.
        manualCheck = false;

        if (checker.shouldShowCriticalAlert())
        {
            if (onUpdateAvailable != nullptr)
                onUpdateAvailable (checker.getInfo());

            return;
        }

        if (! wasManual)
            return;

        // Only manual checks get here: an available update goes to the alert, any other state
        // becomes a text message.
        const auto state = checker.state.load();

        if (state == updateState::updateAvailable)
        {
            if (onUpdateAvailable != nullptr)
                onUpdateAvailable (checker.getInfo());

            return;
        }

        if (onMessage != nullptr)
            onMessage (updateStatusMessage (state));
    }
}
