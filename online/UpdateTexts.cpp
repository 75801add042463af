/*
 * Builds the user-facing update texts from an UpdateInfo or a state value; only currentBadgeText
 * reads the process's checker.
 */
#include "online/UpdateTexts.h"

namespace vemo::online
{
    juce::String badgeText (bool updateAvailable, const UpdateInfo& info)
    {
        // An update whose latest is empty still gets no badge.
        if (updateAvailable && info.latest.isNotEmpty())
            return "UPDATE " + info.latest;

        return {};
    }

    juce::String currentBadgeText()
    {
        auto& checker = UpdateChecker::instance();
        return badgeText (checker.isUpdateAvailable(), checker.getInfo());
    }

    std::optional<BadgeKind> badgeKind (const juce::String& badge)
    {
        // Matches by prefix, so any badge beginning "UPDATE" counts, whatever version follows it.
        if (badge.startsWith ("UPDATE"))
            return BadgeKind::update;

        return std::nullopt;
    }

    juce::String updateStatusMessage (int state)
    {
        if (state == updateState::upToDate)
            return "You're up to date: " + juce::String (kProductWord) + " " + kProductVersion + " is the latest version.";

        if (state == updateState::updateAvailable)
            return {};

        // notChecked, failed and any value outside updateState all land here.
        return "Could not check for updates. Check the connection and try again later.";
    }

    juce::String updateAlertText (const UpdateInfo& info)
    {
        auto text = juce::String (kProductWord) + " " + info.latest;

        // The bracketed released text is left out when the feed gave none.
        if (info.released.isNotEmpty())
            text << " (" << info.released << ")";

        text << " is available.";

        for (const auto& note : info.notes)
            text << "\n" << juce::String (juce::CharPointer_UTF8 ("\xc2\xb7 ")) << note;

        return text;
    }

    juce::String updateAlertTitle()
    {
        return "Update available";
    }
}
