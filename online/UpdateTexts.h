// The texts of the update feature: the top bar's badge, the result of a check the user asked for,
// and the title and body of the update alert.
#pragma once

#include "online/UpdateChecker.h"

#include <optional>

namespace vemo::online
{
    enum class BadgeKind
    {
        update
    };

    // "UPDATE 1.0.3" while an update with a version text is available, otherwise "".
    juce::String badgeText (bool updateAvailable, const UpdateInfo& info);

    // badgeText of the process's checker. Message thread.
    juce::String currentBadgeText();

    // update for a badge text that begins with "UPDATE", otherwise none.
    std::optional<BadgeKind> badgeKind (const juce::String& badge);

    // The text for a manual check's outcome: up to date, nothing (an update shows the alert
    // instead), or the failure text for every other state.
    juce::String updateStatusMessage (int state);

    // "BRISAL 1.0.3 (2026-12-01) is available." and one "· note" line per note.
    juce::String updateAlertText (const UpdateInfo& info);
    juce::String updateAlertTitle();
}
