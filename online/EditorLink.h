// One open editor's tie to the update checker: starts the automatic check when the editor opens,
// starts manual checks, and turns each finished check into the editor's badge refresh, update
// alert or result message. Message thread only.
#pragma once

#include "online/UpdateChecker.h"

#include <functional>

namespace vemo::online
{
    class EditorLink : public juce::ChangeListener
    {
    public:
        EditorLink();
        ~EditorLink() override;

        // After every finished check: refresh the badge and the about card.
        std::function<void()> onUpdateStateChanged;

        // An update to show in the update alert: a critical one not yet shown for its version, or
        // the result of this link's manual check.
        std::function<void (const UpdateInfo&)> onUpdateAvailable;

        // The text outcome of this link's manual check when it found no update.
        std::function<void (const juce::String&)> onMessage;

        // The running or next check was asked for through this link.
        bool manualCheck = false;

        // Called once by the editor after its callbacks are set: the automatic check, when due.
        void opened();

        // A check the user asked for; its outcome reaches this link's callbacks only.
        void checkNow();

        void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorLink)
    };
}
