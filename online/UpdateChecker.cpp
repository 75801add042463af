/*
 * Runs the update check: a background job reads the feed address from the settings and fetches it
 * when isPermittedAddress allows. The reply counts only when parseSignedJson returns an object
 * under feedKey whose "product" equals kProductWord, and then becomes an UpdateInfo that is
 * compared with currentVersion. The result lives in info and updateAvailable under infoLock. state
 * and the stored last-check time record the outcome, and a change message on the message thread
 * announces each finished check.
 */
#include "online/UpdateChecker.h"

#include "online/Fetch.h"
#include "online/Job.h"
#include "online/SignedJson.h"
#include "platform/Settings.h"

#include <limits>

namespace vemo::online
{
    namespace
    {
        // The member of the feed's "download" object that links this platform's installer.
       #if JUCE_WINDOWS
        constexpr const char* kDownloadPlatform = "win";
       #elif JUCE_MAC
        constexpr const char* kDownloadPlatform = "mac";
       #else
        constexpr const char* kDownloadPlatform = "linux";
       #endif

        // A signed decimal integer after optional white space; digits beyond the range saturate
        // instead of wrapping, and no digits read as 0.
        juce::int64 leadingInteger (const juce::String& text)
        {
            auto p = text.getCharPointer().findEndOfWhitespace();
            bool negative = false;

            // Only one sign is taken: "--1" stops at the second '-' and reads 0, and "v1" reads 0
            // as well.
            if (*p == '-' || *p == '+')
                negative = (p.getAndAdvance() == '-');

            constexpr auto limit = std::numeric_limits<juce::int64>::max();
            juce::int64 value = 0;

            for (; juce::CharacterFunctions::isDigit (*p); ++p)
            {
                const auto digit = (juce::int64) (*p - '0');
                // This tests for overflow before multiplying. With value 922337203685477580, digit
                // 7 passes because (max - 7) / 10 equals value, and the result is exactly max.
                // Digit 8 fails and clamps to max, as does every later digit.
                value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
            }

            return negative ? -value : value;
        }

        bool isRecent (juce::int64 lastCheck, juce::int64 now)
        {
            // A negative stored time or clock is never recent, so the check goes ahead.
            if (lastCheck < 0 || now < 0)
                return false;

            // For example, a stored time one hour ahead counts as recent, but one 25 hours ahead
            // does not.
            if (lastCheck > now)
                return lastCheck - now <= UpdateChecker::kCheckIntervalMs;

            // Exactly one interval apart (86,400,000 ms) is not recent, so the check is due.
            return now - lastCheck < UpdateChecker::kCheckIntervalMs;
        }

        juce::String feedAddress()
        {
            const auto configured = settings::settingsFile().getValue (settings::keys::updateUrl).trim();
            // A setting of only white space trims to empty and falls back to the built-in address.
            return configured.isNotEmpty() ? configured : juce::String (kFeedAddress);
        }

        UpdateInfo readRecord (const juce::var& feed)
        {
            UpdateInfo record;
            record.latest = feed.getProperty ("latest", {}).toString();
            record.released = feed.getProperty ("released", {}).toString();
            // Missing members read as void, which gives empty strings and false.
            record.critical = static_cast<bool> (feed.getProperty ("critical", {}));

            const auto download = feed.getProperty ("download", {});

            // A "download" member that is not an object leaves the link empty.
            if (download.isObject())
                record.download = download.getProperty (kDownloadPlatform, {}).toString();

            if (const auto* notes = feed.getProperty ("notes", {}).getArray())
                for (const auto& note : *notes)
                    record.notes.add (note.toString());

            return record;
        }

        void saveSettings()
        {
            auto& store = settings::settingsFile();
            // Saves under the store's own lock, because both checkFeed on the job's thread and
            // shouldShowCriticalAlert call this.
            const juce::ScopedLock sl (store.getLock());
            store.saveIfNeeded();
        }
    }

    int compareVersions (const juce::String& a, const juce::String& b)
    {
        const auto partsA = juce::StringArray::fromTokens (a.trim(), ".", "");
        const auto partsB = juce::StringArray::fromTokens (b.trim(), ".", "");

        // Runs to the longer list, so "1.0.0" equals "1", and "1.10" beats "1.9" because 10 > 9.
        for (int i = 0; i < juce::jmax (partsA.size(), partsB.size()); ++i)
        {
            const auto x = i < partsA.size() ? leadingInteger (partsA[i]) : 0;
            const auto y = i < partsB.size() ? leadingInteger (partsB[i]) : 0;

            if (x != y)
                return x < y ? -1 : 1;
        }

        return 0;
    }

    UpdateChecker::UpdateChecker()
        : fetch (fetchUrl),
          clock ([] { return juce::Time::currentTimeMillis(); }),
          feedKey (juce::String (kFeedPublicKey))
    {
    }

    UpdateChecker::~UpdateChecker() = default;

    UpdateChecker& UpdateChecker::instance()
    {
        static UpdateChecker checker;
        return checker;
    }

    void UpdateChecker::checkIfDue()
    {
        if (! getCheckForUpdates())
            return;

        // Only the first call made while checking is on starts a check. While the setting is off
        // the flag stays clear, so a later call can still start one. Whether a day has passed is
        // decided in checkFeed.
        if (! autoCheckStarted.exchange (true))
            startCheck (false);
    }

    void UpdateChecker::checkNow()
    {
        startCheck (true);
    }

    void UpdateChecker::startCheck (bool force)
    {
        juce::WeakReference<UpdateChecker> self (this);

        // The job uses this directly, but the message posted back holds only the weak reference,
        // so a checker that is gone by then sends nothing.
        startJob ([this, self, force]
        {
            checkFeed (force);

            // Shutting down: nobody is left to tell.
            if (juce::Thread::currentThreadShouldExit())
                return;

            juce::MessageManager::callAsync ([self]
            {
                if (auto* checker = self.get())
                    checker->sendChangeMessage();
            });
        });
    }

    bool UpdateChecker::checkFeed (bool force)
    {
        const auto now = clock();
        auto& store = settings::settingsFile();

        // A skipped check leaves state and the stored time untouched and reports the last known
        // result.
        if (! force && isRecent (leadingInteger (store.getValue (settings::keys::lastUpdateCheck, "0")), now))
            return isUpdateAvailable();

        // Before any network access: a check that fails still counts as the day's check.
        store.setValue (settings::keys::lastUpdateCheck, juce::String (now));
        saveSettings();

        const auto address = feedAddress();
        // An address that isPermittedAddress refuses is never contacted; the check goes on with
        // empty text.
        const auto text = isPermittedAddress (address) ? fetch (juce::URL (address), {}, kFetchTimeoutMs)
                                                       : juce::String();
        const auto feed = parseSignedJson (text, feedKey);

        // A failure changes only state; info and updateAvailable keep their earlier values.
        if (! feed.isObject() || feed.getProperty ("product", {}).toString() != kProductWord)
        {
            state = updateState::failed;
            return isUpdateAvailable();
        }

        const auto record = readRecord (feed);
        // An empty or not newer latest clears info, so after a valid feed getInfo holds only a
        // newer version.
        const auto available = record.latest.isNotEmpty() && compareVersions (record.latest, currentVersion) > 0;

        {
            const std::lock_guard<std::mutex> lock (infoLock);
            updateAvailable = available;
            info = available ? record : UpdateInfo();
        }

        state = available ? updateState::updateAvailable : updateState::upToDate;
        return available;
    }

    bool UpdateChecker::shouldShowCriticalAlert()
    {
        const auto current = getInfo();

        if (! isUpdateAvailable() || ! current.critical)
            return false;

        // There is one key per version text, so a critical "1.0.3" already shown does not hide a
        // later critical "1.0.4".
        const auto key = juce::String (settings::keys::criticalShownPrefix) + current.latest;
        auto& store = settings::settingsFile();

        if (store.getBoolValue (key, false))
            return false;

        // The version is marked and saved before returning true, so the next call for the same
        // version returns false.
        store.setValue (key, true);
        saveSettings();
        return true;
    }

    UpdateInfo UpdateChecker::getInfo() const
    {
        const std::lock_guard<std::mutex> lock (infoLock);
        return info;
    }

    bool UpdateChecker::isUpdateAvailable() const
    {
        const std::lock_guard<std::mutex> lock (infoLock);
        return updateAvailable;
    }

    juce::URL UpdateChecker::feedUrl() const
    {
        return juce::URL (feedAddress());
    }

    bool UpdateChecker::getCheckForUpdates() const
    {
        return settings::readFlag (settings::keys::checkForUpdates);
    }

    void UpdateChecker::setCheckForUpdates (bool shouldCheck)
    {
        settings::writeFlag (settings::keys::checkForUpdates, shouldCheck);
    }
}
