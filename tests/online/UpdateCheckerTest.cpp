/*
 * Tests UpdateChecker in several parts: version comparison, when an automatic check is due, which
 * feed addresses it will fetch, how a signed feed becomes the update record, and the
 * once-per-version critical alert. The fixture gives the checker the test public key, a clock that
 * reads the atomic now, and a fetch lambda. The lambda counts calls, records the address and
 * returns whatever served holds. Feeds are signed with the test private key, so changing their
 * text after signing makes verification fail. A TemporaryUserFolders member holds the settings
 * that checks read and write.
 */
#include "LocalHttpServer.h"
#include "TestSigning.h"

#include "../platform/MessagePump.h"
#include "../platform/TemporaryUserFolders.h"
#include "online/Fetch.h"
#include "online/Job.h"
#include "online/UpdateChecker.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace vemo::online;
namespace keys = vemo::settings::keys;

namespace
{
    constexpr juce::int64 kHourMs = 60 * 60 * 1000;
    constexpr juce::int64 kNow = 1'800'000'000'000; // January 2027

    // Builds a signed object from the product member and the given members. Callers pass "" for
    // product to drop that member, or another text to change its type or case.
    juce::String feed (const juce::String& members, const juce::String& product = "\"product\": \"BRISAL\", ")
    {
        return signedText ("{" + product + members + "}");
    }

    class UpdateCheckerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            checker.feedKey = testKeys().publicKey;
            checker.clock = [this] { return now.load(); };
            // Every fetch must carry an empty body and a 5000 ms timeout. The address is recorded
            // with toString (true) so that comparisons include any query.
            checker.fetch = [this] (const juce::URL& url, const juce::String& body, int timeoutMs)
            {
                ++fetches;
                fetchedAddress = url.toString (true);
                EXPECT_TRUE (body.isEmpty());
                EXPECT_EQ (timeoutMs, 5000);
                return served;
            };
        }

        void TearDown() override
        {
            // shutdownJobs runs in TearDown, which comes before the fixture's members are
            // destroyed.
            shutdownJobs();
        }

        static void setSetting (const char* key, const juce::String& value)
        {
            vemo::settings::settingsFile().setValue (key, value);
        }

        static juce::String setting (const juce::String& key)
        {
            return vemo::settings::settingsFile().getValue (key);
        }

        TemporaryUserFolders folders;
        UpdateChecker checker;
        std::atomic<juce::int64> now { kNow };
        std::atomic<int> fetches { 0 };
        juce::String fetchedAddress;
        juce::String served;
    };
}

TEST (CompareVersions, DottedDecimalParts)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };

    const Case cases[] = {
        { "1.0.10", "1.0.2", 1 },
        { "1.0.2", "1.0.2", 0 },
        { "1.0.2.0", "1.0.2", 0 },
        { "1.0", "1.0.2", -1 },
        { "v1.1", "1.0.2", -1 },
        { "", "1.0.2", -1 },
        { "", "", 0 },
        { " 1.0.3 ", "1.0.2", 1 },
        { "1..3", "1.0.2", 1 },
        { "2", "10", -1 },
        { "1.0.2-beta", "1.0.2", 0 },
        { "1.0.3rc1", "1.0.2", 1 },
        { "99999999999999999999999", "1", 1 },
        { "1.-1", "1.0", -1 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Each pair is also checked reversed, so compareVersions must give the negated result when
        // its arguments swap.
        EXPECT_EQ (compareVersions (c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST_F (UpdateCheckerTest, AutomaticChecksWaitADayAndDistrustTheFarFuture)
{
    struct Case
    {
        const char* what;
        juce::String stored;
        bool fetches;
    };

    // The stamp is milliseconds since the epoch. A check is due at 24 hours or more: 23 hours
    // waits and exactly 24 fetches. A stamp up to an hour ahead still blocks a check, but two days
    // ahead is distrusted. Negative, digitless and over-64-bit stamps all count as due.
    const Case cases[] = {
        { "23 hours ago", juce::String (kNow - 23 * kHourMs), false },
        { "25 hours ago", juce::String (kNow - 25 * kHourMs), true },
        { "exactly a day ago", juce::String (kNow - 24 * kHourMs), true },
        { "one hour ahead", juce::String (kNow + kHourMs), false },
        { "two days ahead", juce::String (kNow + 48 * kHourMs), true },
        { "negative", "-5", true },
        { "negative beyond 64 bits", "-99999999999999999999999", true },
        { "no digits", "soon", true },
        { "beyond 64 bits", "99999999999999999999999", true },
        { "leading blanks", "  " + juce::String (kNow - kHourMs), false },
    };

    served = feed (R"("latest": "1.0.2")");

    for (const auto& c : cases)
    {
        setSetting (keys::lastUpdateCheck, c.stored);
        // failed is set before each case, so a skipped check leaves failed visible. A check that
        // runs must switch the state to upToDate, because the served 1.0.2 is not newer.
        checker.state = updateState::failed;
        fetches = 0;

        checker.checkFeed (false);

        EXPECT_EQ (fetches.load(), c.fetches ? 1 : 0) << c.what;
        EXPECT_EQ (checker.state.load(), c.fetches ? updateState::upToDate : updateState::failed) << c.what;
        // A check that runs rewrites the stamp to now. A skipped one leaves the stored text
        // untouched, leading blanks included.
        EXPECT_EQ (setting (keys::lastUpdateCheck), c.fetches ? juce::String (kNow) : c.stored) << c.what;
    }
}

TEST_F (UpdateCheckerTest, ManualCheckAlwaysFetchesAndAFailureStillCounts)
{
    setSetting (keys::lastUpdateCheck, juce::String (kNow - kHourMs));
    // An empty response fails the check. Yet the stamp still moves to now, so a failure uses up
    // the day's check.
    served = "";

    EXPECT_FALSE (checker.checkFeed (true));
    EXPECT_EQ (fetches.load(), 1);
    EXPECT_EQ (checker.state.load(), updateState::failed);
    EXPECT_EQ (setting (keys::lastUpdateCheck), juce::String (kNow));

    // The failed check was the day's check: an automatic one an hour later stays quiet.
    now = kNow + kHourMs;
    checker.checkFeed (false);
    EXPECT_EQ (fetches.load(), 1);
}

TEST_F (UpdateCheckerTest, FeedAddressAndRefusedSchemes)
{
    served = feed (R"("latest": "1.0.2")");

    // With no updateUrl setting, the checker fetches kFeedAddress.
    EXPECT_EQ (checker.feedUrl().toString (true), juce::String (kFeedAddress));
    checker.checkFeed (true);
    EXPECT_EQ (fetchedAddress, juce::String (kFeedAddress));
    EXPECT_EQ (fetches.load(), 1);

    // A plain http address on the loopback host with a port is accepted.
    setSetting (keys::updateUrl, "http://127.0.0.1:8123/feed.json");
    checker.checkFeed (true);
    EXPECT_EQ (fetchedAddress, "http://127.0.0.1:8123/feed.json");
    EXPECT_EQ (fetches.load(), 2);

    // Refused here: file and ftp, http to a public host, an http address whose host follows an
    // "@", and a bare path. None of them reaches fetch, and each still counts as a failed check.
    for (const auto* refused : { "file:///dev/zero", "ftp://vemodsp.com/brisal.json", "http://vemodsp.com/updates/brisal.json",
                                 "http://127.0.0.1:80@vemodsp.com/x", "/dev/zero" })
    {
        setSetting (keys::updateUrl, refused);
        // now moves by 1 ms each round, so the stamp check below proves that this refusal wrote
        // the stamp.
        now = now + 1;
        // upToDate is set first, so the refusal itself must switch the state to failed.
        checker.state = updateState::upToDate;

        EXPECT_FALSE (checker.checkFeed (true)) << refused;
        EXPECT_EQ (fetches.load(), 2) << refused;
        EXPECT_EQ (checker.state.load(), updateState::failed) << refused;
        EXPECT_EQ (setting (keys::lastUpdateCheck), juce::String (now.load())) << refused;
    }
}

TEST_F (UpdateCheckerTest, VersionsDecideWhetherAnUpdateIsAvailable)
{
    struct Case
    {
        const char* latest;
        int state;
    };

    // Only a version newer than the running one is an update. Equal, shorter-equal, older, "v1.1"
    // and empty versions all leave the state upToDate.
    const Case cases[] = {
        { "1.0.10", updateState::updateAvailable },
        { "1.0.3", updateState::updateAvailable },
        { "2.0", updateState::updateAvailable },
        { "1.0.2", updateState::upToDate },
        { "1.0.2.0", updateState::upToDate },
        { "1.0", updateState::upToDate },
        { "v1.1", updateState::upToDate },
        { "", updateState::upToDate },
    };

    for (const auto& c : cases)
    {
        served = feed ("\"latest\": \"" + juce::String (c.latest) + "\"");
        const auto available = checker.checkFeed (true);

        EXPECT_EQ (checker.state.load(), c.state) << c.latest;
        EXPECT_EQ (available, c.state == updateState::updateAvailable) << c.latest;
        EXPECT_EQ (checker.isUpdateAvailable(), available) << c.latest;
        // The record keeps latest only while an update is available, and it is empty otherwise.
        EXPECT_EQ (checker.getInfo().latest, available ? juce::String (c.latest) : juce::String()) << c.latest;
    }
}

TEST_F (UpdateCheckerTest, AnInvalidFeedFailsAndKeepsTheEarlierUpdate)
{
    served = feed (R"("latest": "1.0.3", "released": "2026-12-01")");
    ASSERT_TRUE (checker.checkFeed (true));

    // Refused feeds: the product in the wrong case, no product, the product as an array, text
    // changed after signing, no signature, non-JSON, and an empty response.
    const juce::String invalid[] = {
        feed (R"("latest": "1.0.4")", "\"product\": \"brisal\", "),
        feed (R"("latest": "1.0.4")", ""),
        feed (R"("latest": "1.0.4")", "\"product\": [\"BRISAL\"], "),
        feed (R"("latest": "1.0.4")").replace ("1.0.4", "1.0.5"),
        "{\"product\": \"BRISAL\", \"latest\": \"1.0.4\"}",
        "not json",
        "",
    };

    for (const auto& text : invalid)
    {
        served = text;
        // checkFeed returns whether an update is available, not whether this check succeeded. So a
        // failed check after a valid 1.0.3 feed returns true and keeps that record.
        EXPECT_TRUE (checker.checkFeed (true)) << text;
        EXPECT_EQ (checker.state.load(), updateState::failed) << text;
        EXPECT_TRUE (checker.isUpdateAvailable()) << text;
        EXPECT_EQ (checker.getInfo().latest, "1.0.3") << text;
        EXPECT_EQ (checker.getInfo().released, "2026-12-01") << text;
    }

    // A valid feed without a newer version clears it.
    served = feed (R"("latest": "1.0.2")");
    // A valid feed whose version is not newer clears the earlier update.
    EXPECT_FALSE (checker.checkFeed (true));
    EXPECT_EQ (checker.state.load(), updateState::upToDate);
    EXPECT_FALSE (checker.isUpdateAvailable());
    EXPECT_EQ (checker.getInfo().latest, "");
}

TEST_F (UpdateCheckerTest, TheRecordTakesThisPlatformsDownload)
{
    // The expected download is the "linux" entry, so that line holds for a Linux build. A
    // non-string note is turned into text (7 becomes "7"), and the unknown "extra" member is
    // ignored.
    served = feed (R"("latest": "1.0.3", "released": "2026-12-01", "critical": true, "notes": ["Faster", 7, "Fixes"],
                      "download": {"win": "https://vemodsp.com/brisal-win.exe", "linux": "https://vemodsp.com/brisal-linux.tar.gz"},
                      "extra": {"ignored": true})");
    ASSERT_TRUE (checker.checkFeed (true));

    const auto info = checker.getInfo();
    EXPECT_EQ (info.latest, "1.0.3");
    EXPECT_EQ (info.released, "2026-12-01");
    EXPECT_TRUE (info.critical);
    EXPECT_EQ (info.download, "https://vemodsp.com/brisal-linux.tar.gz");
    EXPECT_EQ (info.notes, juce::StringArray ({ "Faster", "7", "Fixes" }));

    // A download map without this platform's entry, or a download given as a string, leaves
    // download empty. None of these feeds sets critical, so the earlier true is cleared. The last
    // feed's notes are not a list, which leaves notes empty.
    for (const auto* download : { R"("download": {"win": "https://vemodsp.com/brisal-win.exe"})",
                                  R"("download": "https://vemodsp.com/brisal-linux.tar.gz")",
                                  R"("notes": "not a list")" })
    {
        served = feed ("\"latest\": \"1.0.3\", " + juce::String (download));
        ASSERT_TRUE (checker.checkFeed (true)) << download;
        EXPECT_EQ (checker.getInfo().download, "") << download;
        EXPECT_FALSE (checker.getInfo().critical) << download;
    }

    EXPECT_TRUE (checker.getInfo().notes.isEmpty());
}

TEST_F (UpdateCheckerTest, ACriticalUpdateAlertsOncePerVersion)
{
    served = feed (R"("latest": "1.0.3", "critical": true)");
    checker.checkFeed (true);

    // The first call answers true and stores "criticalShown_" plus the version as "1". After that,
    // the same version never alerts again, not even after a recheck.
    EXPECT_TRUE (checker.shouldShowCriticalAlert());
    EXPECT_FALSE (checker.shouldShowCriticalAlert());
    EXPECT_EQ (setting ("criticalShown_1.0.3"), "1");

    checker.checkFeed (true);
    EXPECT_FALSE (checker.shouldShowCriticalAlert());

    served = feed (R"("latest": "1.0.4", "critical": true)");
    checker.checkFeed (true);
    EXPECT_TRUE (checker.shouldShowCriticalAlert());

    // A non-critical newer version gives no alert.
    served = feed (R"("latest": "1.0.5")");
    checker.checkFeed (true);
    EXPECT_FALSE (checker.shouldShowCriticalAlert());
}

TEST_F (UpdateCheckerTest, TheAutomaticCheckRunsOncePerProcessAndOnlyWhenAllowed)
{
    served = feed (R"("latest": "1.0.3")");
    int changes = 0;
    juce::ChangeListener* listener = nullptr;

    struct Counter : juce::ChangeListener
    {
        explicit Counter (int& c) : count (c) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int& count;
    } counter (changes);

    listener = &counter;
    checker.addChangeListener (listener);

    // With the setting off, checkIfDue starts nothing. Turning it on stores "1" in the settings.
    checker.setCheckForUpdates (false);
    EXPECT_FALSE (checker.getCheckForUpdates());
    checker.checkIfDue();
    pumpMessagesFor (100);
    EXPECT_FALSE (checker.autoCheckStarted.load());
    EXPECT_EQ (fetches.load(), 0);

    checker.setCheckForUpdates (true);
    EXPECT_EQ (setting (keys::checkForUpdates), "1");
    checker.checkIfDue();
    EXPECT_TRUE (checker.autoCheckStarted.load());

    // The change notice comes through the message loop, so messages are pumped for up to about two
    // seconds until it arrives.
    for (int i = 0; i < 200 && changes == 0; ++i)
        pumpMessagesFor (10);

    EXPECT_EQ (fetches.load(), 1);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (checker.state.load(), updateState::updateAvailable);

    // Later editors of the process start no automatic check, even a day later.
    now = kNow + 48 * kHourMs;
    // autoCheckStarted stays set, so a second checkIfDue in the same process fetches nothing, even
    // though a day has passed.
    checker.checkIfDue();
    pumpMessagesFor (200);
    EXPECT_EQ (fetches.load(), 1);
    EXPECT_EQ (changes, 1);

    checker.removeChangeListener (listener);
}

TEST_F (UpdateCheckerTest, ChecksARealFeedOverHttp)
{
    LocalHttpServer server;
    server.setDocument ("/updates/brisal.json", feed (R"("latest": "1.0.3", "notes": ["Faster"])").toStdString());
    // fetchUrl makes a real HTTP request to the LocalHttpServer.
    checker.fetch = fetchUrl;

    setSetting (keys::updateUrl, server.url ("/updates/brisal.json"));
    EXPECT_TRUE (checker.checkFeed (true));
    EXPECT_EQ (checker.state.load(), updateState::updateAvailable);
    EXPECT_EQ (checker.getInfo().notes, juce::StringArray ("Faster"));

    // A deeply nested document fails the check without harm.
    setSetting (keys::updateUrl, server.url ("/nested"));
    EXPECT_TRUE (checker.checkFeed (true));
    EXPECT_EQ (checker.state.load(), updateState::failed);

    // So do brackets behind a quote where JUCE's parser expects a digit, and text that is not UTF-8.
    server.setDocument ("/bomb.json", "[-\"1," + std::string (200000, '['));

    auto latin1 = feed (juce::String::fromUTF8 ("\"latest\": \"1.0.4\", \"notes\": [\"caf\xc3\xa9\"]")).toStdString();
    // The é's two UTF-8 bytes are replaced with one Latin-1 byte after signing, so the served text
    // is not UTF-8.
    latin1.replace (latin1.find ("\xc3\xa9"), 2, "\xe9");
    server.setDocument ("/latin1.json", latin1);

    // Signed as JUCE reads them: an encoded surrogate and an overlong slash.
    for (const auto& [path, bytes] : { std::pair<const char*, std::string> { "/surrogate.json", "\xed\xa0\x80" },
                                       std::pair<const char*, std::string> { "/overlong.json", "\xc0\xaf" } })
    {
        const auto members = "\"latest\": \"1.0.4\", \"notes\": [\"" + bytes + "\"]";
        // The members pass through CharPointer_UTF8, so the signature covers JUCE's reading of the
        // malformed sequences.
        server.setDocument (path, feed (juce::String (juce::CharPointer_UTF8 (members.data()),
                                                      juce::CharPointer_UTF8 (members.data() + members.size()))).toStdString());
    }

    for (const auto* path : { "/bomb.json", "/latin1.json", "/surrogate.json", "/overlong.json" })
    {
        setSetting (keys::updateUrl, server.url (path));
        // upToDate is set before each path, so each document must itself cause the failure, while
        // the 1.0.3 record from the valid feed remains.
        checker.state = updateState::upToDate;
        EXPECT_TRUE (checker.checkFeed (true)) << path;
        EXPECT_EQ (checker.state.load(), updateState::failed) << path;
        EXPECT_EQ (checker.getInfo().latest, "1.0.3") << path;
    }
}
