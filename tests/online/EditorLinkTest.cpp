/*
 * Checks how editor links relay the process-wide update checker. After a check, every open
 * editor's badge refreshes; a critical update alerts in just one editor and only once per version;
 * a manual check's message goes only to the editor that asked. The fixture replaces the checker's
 * fetch and clock so checks read the signed feed held in served and count each fetch, and TearDown
 * restores the real fetch. Checks report through change messages, so the tests pump the message
 * loop until the links have heard.
 */
#include "TestSigning.h"

#include "../platform/MessagePump.h"
#include "../platform/TemporaryUserFolders.h"
#include "online/EditorLink.h"
#include "online/Fetch.h"
#include "online/Job.h"
#include "online/UpdateTexts.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace vemo::online;

namespace
{
    // One editor's view of the link: how often each callback ran and with what.
    struct LinkProbe
    {
        // Hooks the three link callbacks to counters and lists that the tests read after pumping
        // messages.
        LinkProbe()
        {
            link.onUpdateStateChanged = [this] { ++stateChanges; };
            link.onUpdateAvailable = [this] (const UpdateInfo& info) { alerts.add (info.latest); };
            link.onMessage = [this] (const juce::String& text) { messages.add (text); };
        }

        EditorLink link;
        int stateChanges = 0;
        juce::StringArray alerts, messages;
    };

    class EditorLinkTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            checker.feedKey = testKeys().publicKey;
            checker.clock = [] { return juce::Time::currentTimeMillis(); };
            // Ignores the address, body and timeout and returns whatever served holds; it can run
            // on the job thread, hence the locked holder and the atomic count.
            checker.fetch = [this] (const juce::URL&, const juce::String&, int) { ++fetches; return served.get(); };

            // The process's checker outlives each test: start each from a clean, up-to-date record.
            served = feed (R"("latest": "1.0.2")");
            checker.checkFeed (true);
            checker.state = updateState::notChecked;
            checker.autoCheckStarted = false;
            // Drops the stored time of the last check so no earlier run's record is left in
            // settings.
            vemo::settings::settingsFile().removeValue (vemo::settings::keys::lastUpdateCheck);
            // Cleared after the set-up check so the count covers only the test body.
            fetches = 0;
        }

        void TearDown() override
        {
            // Stops the background job and flushes pending messages before the shared checker gets
            // its real fetch back.
            shutdownJobs();
            pumpMessagesFor (20);
            checker.fetch = fetchUrl;
            checker.clock = [] { return juce::Time::currentTimeMillis(); };
        }

        static juce::String feed (const juce::String& members)
        {
            // Wraps the members in an object naming the product and signs it with the test key
            // that SetUp gave the checker.
            return signedText ("{\"product\": \"BRISAL\", " + members + "}");
        }

        // Runs one check to its change message, as a job and the message thread do.
        static void waitForChecks (const std::function<bool()>& done)
        {
            // At most 500 rounds of 10 ms, about five seconds, then 50 ms more so change messages
            // reach every link.
            for (int i = 0; i < 500 && ! done(); ++i)
                pumpMessagesFor (10);

            pumpMessagesFor (50);
        }

        struct Served
        {
            // Assignment takes the lock too, since the test thread writes while a job may be
            // reading.
            void operator= (const juce::String& text) { const juce::ScopedLock sl (lock); value = text; }
            juce::String get() const { const juce::ScopedLock sl (lock); return value; }
            juce::CriticalSection lock;
            juce::String value;
        };

        TemporaryUserFolders folders;
        UpdateChecker& checker = UpdateChecker::instance();
        Served served;
        std::atomic<int> fetches { 0 };
    };
}

TEST_F (EditorLinkTest, AnAutomaticCheckWithANormalUpdateOnlyRefreshesTheBadge)
{
    LinkProbe editor;
    // 1.0.3 is newer than the running 1.0.2, so the check finds an update.
    served = feed (R"("latest": "1.0.3")");

    editor.link.opened();
    waitForChecks ([&] { return editor.stateChanges > 0; });

    EXPECT_EQ (fetches.load(), 1);
    EXPECT_EQ (editor.stateChanges, 1);
    EXPECT_TRUE (editor.alerts.isEmpty());
    EXPECT_TRUE (editor.messages.isEmpty());
    EXPECT_EQ (currentBadgeText(), "UPDATE 1.0.3");
}

TEST_F (EditorLinkTest, ACriticalUpdateAlertsOnceInOneOfTwoEditors)
{
    LinkProbe first, second;
    served = feed (R"("latest": "1.0.3", "critical": true, "notes": ["Fixes"])");

    // Calling checkNow on the checker itself is not a manual check by either link, so neither gets
    // a message.
    checker.checkNow();
    waitForChecks ([&] { return first.stateChanges > 0 && second.stateChanges > 0; });

    EXPECT_EQ (first.alerts.size() + second.alerts.size(), 1);
    EXPECT_EQ (first.alerts.joinIntoString ("") + second.alerts.joinIntoString (""), "1.0.3");

    // The next check of the same version only refreshes the badge.
    checker.checkNow();
    waitForChecks ([&] { return first.stateChanges > 1 && second.stateChanges > 1; });

    EXPECT_EQ (first.alerts.size() + second.alerts.size(), 1);
    EXPECT_TRUE (first.messages.isEmpty() && second.messages.isEmpty());
}

TEST_F (EditorLinkTest, AManualCheckReportsOnlyToTheEditorThatAsked)
{
    LinkProbe asking, other;

    struct Case
    {
        const char* what;
        juce::String feedText;
        juce::String message;
        juce::String alert;
    };

    const Case cases[] = {
        { "up to date", feed (R"("latest": "1.0.2")"), "You're up to date: BRISAL 1.0.2 is the latest version.", {} },
        { "failed", "", "Could not check for updates. Check the connection and try again later.", {} },
        { "update", feed (R"("latest": "1.0.3")"), {}, "1.0.3" },
    };

    for (const auto& c : cases)
    {
        asking.messages.clear();
        asking.alerts.clear();
        const auto changesBefore = other.stateChanges;
        // An empty served text makes the check fail, which gives the "failed" case.
        served = c.feedText;

        asking.link.checkNow();
        // checkNow sets manualCheck at once, and it is cleared when the result arrives.
        EXPECT_TRUE (asking.link.manualCheck) << c.what;
        // Waiting on the other link, which hears every check, shows the result has been delivered.
        waitForChecks ([&] { return other.stateChanges > changesBefore; });

        EXPECT_FALSE (asking.link.manualCheck) << c.what;
        EXPECT_EQ (asking.messages.joinIntoString ("|"), c.message) << c.what;
        EXPECT_EQ (asking.alerts.joinIntoString ("|"), c.alert) << c.what;
        EXPECT_TRUE (other.messages.isEmpty()) << c.what;
        EXPECT_TRUE (other.alerts.isEmpty()) << c.what;
    }
}

TEST_F (EditorLinkTest, ALinkMadeAfterACheckDoesNotTakeItsPendingMessage)
{
    LinkProbe existing;
    served = feed (R"("latest": "1.0.2")");

    checker.checkFeed (true);
    // existing has already heard once before any pumping; delivering this posted message must
    // reach neither existing again nor the link made afterwards.
    checker.sendChangeMessage(); // posted, not yet delivered

    LinkProbe later;
    EXPECT_EQ (existing.stateChanges, 1);
    pumpMessagesFor (50);
    EXPECT_EQ (existing.stateChanges, 1);
    EXPECT_EQ (later.stateChanges, 0);
}

TEST (UpdateTexts, BadgeStatusAndAlert)
{
    UpdateInfo info;
    info.latest = "1.0.3";
    info.released = "2026-12-01";
    info.notes = { "Faster", "Fixes" };

    EXPECT_EQ (badgeText (true, info), "UPDATE 1.0.3");
    EXPECT_EQ (badgeText (false, info), "");
    // With no latest version there is no badge, even when an update is flagged.
    EXPECT_EQ (badgeText (true, UpdateInfo()), "");
    EXPECT_EQ (badgeKind ("UPDATE 1.0.3"), BadgeKind::update);
    // badgeKind matches case-sensitively; lower-case or empty text has no kind.
    EXPECT_FALSE (badgeKind ("update 1.0.3").has_value());
    EXPECT_FALSE (badgeKind ("").has_value());

    EXPECT_EQ (updateAlertTitle(), "Update available");
    // One line per note follows the headline, each with a leading mark; without a release date or
    // notes, only the headline remains.
    EXPECT_EQ (updateAlertText (info),
               juce::String::fromUTF8 ("BRISAL 1.0.3 (2026-12-01) is available.\n\xc2\xb7 Faster\n\xc2\xb7 Fixes"));

    info.released = {};
    info.notes = {};
    EXPECT_EQ (updateAlertText (info), "BRISAL 1.0.3 is available.");

    struct Case
    {
        int state;
        const char* text;
    };

    const Case cases[] = {
        { updateState::upToDate, "You're up to date: BRISAL 1.0.2 is the latest version." },
        { updateState::updateAvailable, "" },
        { updateState::failed, "Could not check for updates. Check the connection and try again later." },
        { updateState::notChecked, "Could not check for updates. Check the connection and try again later." },
        { 42, "Could not check for updates. Check the connection and try again later." },
    };

    // Only upToDate gives a success text, and updateAvailable gives none; every other state,
    // including an out-of-range value, gives the failure text.
    for (const auto& c : cases)
        EXPECT_EQ (updateStatusMessage (c.state), juce::String (c.text)) << c.state;
}
