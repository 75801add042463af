/*
 * Exercises fetchUrl and its address rules against LocalHttpServer instances on loopback, where
 * every failure comes back as an empty string. Only a 200 reply delivers a body. Redirects resolve
 * against the current address, and each hop is checked before it is followed; redirected POSTs
 * become GETs except after 307 and 308. Bodies must be valid UTF-8 and within kMaxBodyBytes, and
 * timeouts bound both the transfer and the name lookup. setNameLookup installs a process-wide hook
 * called for each lookup, so tests that install one remove it with nullptr before they end.
 */
#include "LocalHttpServer.h"

#include "online/Fetch.h"
#include "online/HostLookup.h"
#include "tests/support/SleepUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace vemo::online;

namespace
{
    // A non-empty body turns the request into a POST, as the echo tests show; 5000 ms is the
    // timeout passed to fetchUrl.
    juce::String get (const LocalHttpServer& server, const std::string& path, const juce::String& body = {})
    {
        return fetchUrl (juce::URL (juce::String (server.url (path))), body, 5000);
    }

    int processThreadCount()
    {
        // Linux keeps one directory per thread under /proc/self/task, so this is the process's
        // thread count.
        return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
    }

    // A name server that answers at once and remembers every name it was asked for.
    class RecordingNameServer
    {
    public:
        // lookup is static because it is handed over as a plain function address, which carries no
        // object. The names and lock are static with it, so only one recorder should be alive at a
        // time.
        RecordingNameServer() { setNameLookup (&lookup); }
        ~RecordingNameServer() { setNameLookup (nullptr); }

        std::vector<std::string> takeAskedNames()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // Returns the collected names and leaves the list empty, so each case sees only its
            // own lookups.
            return std::exchange (names, {});
        }

    private:
        static void lookup (const std::string& name)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            names.push_back (name);
        }

        static inline std::mutex mutex;
        static inline std::vector<std::string> names;
    };
}

TEST (FetchUrl, StatusesAndRedirects)
{
    LocalHttpServer server;

    struct Case
    {
        const char* path;
        const char* expected;
    };

    const Case cases[] = {
        { "/ok", "hello" },
        { "/404", "" },
        { "/500", "" },
        { "/redirect/5", "arrived" },
        { "/redirect/6", "" },
        // Only 200 delivers a document, even among the other success statuses. (curl reads no
        // body after a 204, so that row shows only that the exchange fails cleanly.)
        { "/status/201", "" },
        { "/status/203", "" },
        { "/status/204", "" },
        { "/status/206", "" },
        { "/status/200", "hello" },
    };

    // Together with the /redirect rows of the next test, these cases put the limit at five
    // redirect hops: one more and the fetch returns nothing.
    for (const auto& c : cases)
        EXPECT_EQ (get (server, c.path), juce::String (c.expected)) << c.path;
}

TEST (FetchUrl, RedirectsOutsideThePermittedAddressesFailWithoutReachingThem)
{
    LocalHttpServer server;
    // A second loopback address that the address rules refuse, so a redirect there must fail
    // without connecting.
    LocalHttpServer elsewhere ("127.0.0.2");
    LocalHttpServer ftpTarget;

    const auto elsewhereAuthority = "127.0.0.2:" + std::to_string (elsewhere.port());
    const auto ftpAuthority = "127.0.0.1:" + std::to_string (ftpTarget.port());

    struct Case
    {
        std::string location;
        const LocalHttpServer& target;
    };

    // Refused targets: another host, that host written scheme-relative or behind a user part, and
    // ftp in either letter case.
    const Case cases[] = {
        { "http://" + elsewhereAuthority + "/ok", elsewhere },
        { "//" + elsewhereAuthority + "/ok", elsewhere },
        { "http://127.0.0.1@" + elsewhereAuthority + "/ok", elsewhere },
        { "ftp://" + ftpAuthority + "/ok", ftpTarget },
        { "FTP://" + ftpAuthority + "/ok", ftpTarget },
    };

    for (const auto& c : cases)
    {
        // The refused hop comes after two permitted ones: every hop is checked, not only the first.
        server.setRedirect ("/away", c.location);
        server.setRedirect ("/hop-1", "/hop-2");
        server.setRedirect ("/hop-2", "/away");
        const auto connectionsBefore = c.target.connectionCount();

        EXPECT_EQ (get (server, "/hop-1"), "") << c.location;
        // The refused target's connection count is unchanged, so the check ran before any
        // connection to it.
        EXPECT_EQ (c.target.connectionCount(), connectionsBefore) << c.location;
    }

    // Each case costs the first server exactly three requests (/hop-1, /hop-2 and /away), so five
    // cases make 15.
    EXPECT_EQ (server.requestCount(), 3 * (int) std::size (cases));
}

TEST (FetchUrl, RedirectsResolveAgainstTheCurrentAddress)
{
    LocalHttpServer server;

    struct Case
    {
        const char* location;
        const char* expected;
    };

    // A scheme-relative location that keeps http and names this server's own address.
    const auto sameScheme = "//127.0.0.1:" + std::to_string (server.port()) + "/ok";

    // Relative locations resolve against /dir/start: "ok" and "./ok" give /dir/ok, and "../ok"
    // gives /ok. "../../ok" cannot climb above the root, so it too gives /ok. The fragment is
    // dropped, and an empty location fails.
    const Case cases[] = {
        { "/ok", "hello" },
        { "ok", "in dir" },
        { "./ok#part", "in dir" },
        { "sub/../ok", "in dir" },
        { "../ok", "hello" },
        { "../../ok", "hello" },
        { sameScheme.c_str(), "hello" },
        { "/redirect/4", "arrived" }, // five hops in all
        { "/redirect/5", "" },
        { "", "" },
    };

    server.setDocument ("/dir/ok", "in dir");

    for (const auto& c : cases)
    {
        server.setRedirect ("/dir/start", c.location);
        EXPECT_EQ (get (server, "/dir/start"), juce::String (c.expected)) << c.location;
    }

    server.setRedirect ("/dir/absolute", server.url ("/ok"), 301);
    EXPECT_EQ (get (server, "/dir/absolute"), "hello");
}

TEST (FetchUrl, RedirectedPostsTurnIntoGetsExceptAfter307And308)
{
    LocalHttpServer server;

    struct Case
    {
        int status;
        bool keepsPost;
    };

    // 301, 302 and 303 resend as a GET without body or Content-Type; 307 and 308 resend the same
    // POST, header and body.
    const Case cases[] = { { 301, false }, { 302, false }, { 303, false }, { 307, true }, { 308, true } };

    for (const auto& c : cases)
    {
        server.setRedirect ("/post", "/echo", c.status);
        const auto echo = get (server, "/post", R"({"q":1})");

        if (c.keepsPost)
        {
            EXPECT_TRUE (echo.startsWith ("POST /echo HTTP/1.1")) << c.status << echo;
            EXPECT_TRUE (echo.contains ("\r\nContent-Type: application/json\r\n")) << c.status << echo;
            EXPECT_EQ (echo.fromFirstOccurrenceOf ("\r\n\r\n", false, false), R"({"q":1})") << c.status;
        }
        else
        {
            EXPECT_TRUE (echo.startsWith ("GET /echo HTTP/1.1")) << c.status << echo;
            EXPECT_FALSE (echo.containsIgnoreCase ("Content-Type")) << c.status << echo;
            EXPECT_EQ (echo.fromFirstOccurrenceOf ("\r\n\r\n", false, false), "") << c.status;
        }
    }
}

TEST (FetchUrl, RedirectHopsFollowTheAddressRuleAndNeverLeaveHttps)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool permitted;
    };

    const Case cases[] = {
        { "https://vemodsp.com/updates/brisal.json", "https://cdn.vemodsp.com/brisal.json", true },
        { "http://127.0.0.1:8080/feed", "http://127.0.0.1:8081/feed", true },
        { "http://127.0.0.1:8080/feed", "https://vemodsp.com/feed", true },
        { "https://vemodsp.com/updates/brisal.json", "http://vemodsp.com/updates/brisal.json", false },
        { "https://vemodsp.com/updates/brisal.json", "http://127.0.0.1/feed", false },
        { "HTTPS://vemodsp.com/updates/brisal.json", "http://127.0.0.1:8080/feed", false },
        { "http://127.0.0.1:8080/feed", "http://127.0.0.2:8080/feed", false },
        { "http://127.0.0.1:8080/feed", "ftp://127.0.0.1/feed", false },
        { "https://vemodsp.com/feed", "file:///etc/passwd", false },
    };

    // The scheme is compared case-insensitively, so an HTTPS source cannot drop to http either.
    for (const auto& c : cases)
        EXPECT_EQ (isPermittedRedirect (c.from, c.to), c.permitted) << c.from << " -> " << c.to;
}

TEST (FetchUrl, GetSendsOnlyTheUserAgentAndPostAddsContentType)
{
    LocalHttpServer server;

    const auto getEcho = get (server, "/echo");
    EXPECT_TRUE (getEcho.startsWith ("GET /echo HTTP/1.1")) << getEcho;
    EXPECT_TRUE (getEcho.contains ("\r\nUser-Agent: BRISAL/1.0.2 (Linux)\r\n")) << getEcho;
    EXPECT_FALSE (getEcho.containsIgnoreCase ("Content-Type")) << getEcho;

    const auto postEcho = get (server, "/echo", R"({"q": "caf\u00e9"})");
    EXPECT_TRUE (postEcho.startsWith ("POST /echo HTTP/1.1")) << postEcho;
    EXPECT_TRUE (postEcho.contains ("\r\nUser-Agent: BRISAL/1.0.2 (Linux)\r\n")) << postEcho;
    EXPECT_TRUE (postEcho.contains ("\r\nContent-Type: application/json\r\n")) << postEcho;
    EXPECT_EQ (postEcho.fromFirstOccurrenceOf ("\r\n\r\n", false, false), R"({"q": "caf\u00e9"})");
    // Equal first and last positions mean the Content-Type header is sent exactly once.
    EXPECT_EQ (postEcho.indexOfIgnoreCase ("Content-Type"), postEcho.lastIndexOfIgnoreCase ("Content-Type"));
}

TEST (FetchUrl, BodiesOverTheCapFail)
{
    LocalHttpServer server;
    EXPECT_EQ (get (server, "/big"), "");

    // A body of exactly kMaxBodyBytes comes through whole; with one byte more, the fetch returns
    // nothing.
    server.setDocument ("/at-cap", std::string ((size_t) kMaxBodyBytes, 'x'));
    server.setDocument ("/over-cap", std::string ((size_t) kMaxBodyBytes + 1, 'x'));
    EXPECT_EQ (get (server, "/at-cap").length(), kMaxBodyBytes);
    EXPECT_EQ (get (server, "/over-cap"), "");
}

TEST (FetchUrl, ABodyThatIsNotUtf8Fails)
{
    // Overlong forms and encoded surrogates pass JUCE's UTF-8 check: the feed's strict JSON pass
    // refuses those (UpdateCheckerTest.ChecksARealFeedOverHttp).
    LocalHttpServer server;

    struct Case
    {
        const char* path;
        std::string body;
        const char* expected;
    };

    // A Latin-1 byte, a sequence cut short at the end, and UTF-16 with a byte-order mark each fail
    // the check.
    const Case cases[] = {
        { "/utf8", "{\"a\": \"caf\xc3\xa9\"}", "{\"a\": \"caf\xc3\xa9\"}" },
        { "/latin1", "{\"a\": \"caf\xe9\"}", "" },
        { "/cut", "{\"a\": \"\xe2\x82", "" },
        { "/utf16", std::string ("\xff\xfe{\0}\0", 6), "" },
    };

    for (const auto& c : cases)
    {
        server.setDocument (c.path, c.body);
        // The expected text goes through fromUTF8, so the valid case compares decoded characters
        // rather than raw bytes.
        EXPECT_EQ (get (server, c.path), juce::String::fromUTF8 (c.expected)) << c.path;
    }
}

TEST (FetchUrl, AnExchangeStillRunningAfterThreeTimeoutsFails)
{
    // 1 KB a second stays above curl's low-speed limit: only the overall deadline (3 s here) ends
    // the transfer, long before the whole 10 KB body would have arrived.
    LocalHttpServer server;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    // The timeout is 1000 ms and the overall deadline three times that; the 8000 ms bound leaves
    // room for scheduling.
    EXPECT_EQ (fetchUrl (juce::URL (juce::String (server.url ("/slow-body"))), {}, 1000), "");
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 8000.0);
}

TEST (FetchUrl, RefusedAddressesMakeNoRequest)
{
    LocalHttpServer server;
    const auto port = juce::String (server.port());

    for (const auto& address : { juce::String ("file:///dev/zero"),
                                 "ftp://127.0.0.1:" + port + "/ok",
                                 "http://localhost:" + port + "/ok",
                                 "http://127.0.0.1:" + port + "@127.0.0.2:" + port + "/ok" })
    {
        EXPECT_EQ (fetchUrl (juce::URL (address), {}, 1000), "") << address;
    }

    // Zero requests across all four addresses shows each was refused before any connection.
    EXPECT_EQ (server.requestCount(), 0);
}

TEST (FetchUrl, ANameServerThatNeverAnswersFailsTheFetchAtTheConnectionTimeout)
{
    // A manual-reset event: once signalled it stays open, so any lookup still blocked on it, or
    // started later, returns.
    static juce::WaitableEvent answer { true };
    setNameLookup ([] (const std::string&) { answer.wait (-1); });

    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (fetchUrl (juce::URL ("https://feed.example.invalid/updates/brisal.json"), {}, 1000), "");
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    // Removes the hook first, then releases the blocked lookup so its thread can end.
    setNameLookup (nullptr);
    answer.signal();

    // A 1000 ms timeout ends the fetch between 900 and 4000 ms, so the unanswered lookup is cut
    // off by the connection timeout rather than waited out.
    EXPECT_GT (elapsedMs, 900.0);
    EXPECT_LT (elapsedMs, 4000.0);
}

TEST (FetchUrl, TheNameLookedUpIsTheNameCurlConnectsTo)
{
    // The https exchanges cannot succeed against a plain http server: what counts is whether a
    // connection was made, and to a name looked up first.
    LocalHttpServer server, target;
    const auto port = ":" + std::to_string (target.port());

    struct Case
    {
        std::string address;
        bool connects;
        std::vector<std::string> lookedUp;
    };

    // Only the plain name is looked up and connected to. Percent-encoded hosts and a double user
    // part are refused before any lookup, whether given directly or reached by redirect.
    const Case cases[] = {
        { "https://localhost" + port + "/ok", true, { "localhost" } },
        // curl decodes these to "localhost" and "127.0.0.1".
        { "https://%6cocalhost" + port + "/ok", false, {} },
        { "https://%31%32%37.0.0.1" + port + "/ok", false, {} },
        { "https://user@%6cocalhost" + port + "/ok", false, {} },
        { "https://a@b@localhost" + port + "/ok", false, {} },
    };

    RecordingNameServer nameServer;

    for (const auto& c : cases)
    {
        for (const auto isRedirect : { false, true })
        {
            SCOPED_TRACE (c.address + (isRedirect ? " as a redirect" : ""));
            server.setRedirect ("/away", c.address);
            const auto connectionsBefore = target.connectionCount();

            // Each case runs once as the fetched address and once as the target of a redirect from
            // server.
            const auto address = isRedirect ? server.url ("/away") : c.address;
            EXPECT_EQ (fetchUrl (juce::URL (juce::String (address)), {}, 1000), "");

            // The https handshake with a plain http server fails, so only the connection count
            // shows whether curl got through.
            EXPECT_EQ (target.connectionCount() - connectionsBefore, c.connects ? 1 : 0);
            EXPECT_EQ (nameServer.takeAskedNames(), c.lookedUp);
        }
    }
}

TEST (FetchUrl, FetchesOfANameWhoseLookupHangsShareOneWaitingThread)
{
    // Static so the capture-less lookup lambda, handed over as a plain function, can reach them.
    static std::atomic<int> asked { 0 }, waiting { 0 };
    static juce::WaitableEvent answer { true };

    setNameLookup ([] (const std::string&) { ++asked; ++waiting; answer.wait (-1); --waiting; });
    const auto threadsBefore = processThreadCount();
    const juce::URL feed ("https://feed.example.invalid/updates/brisal.json");

    // One after another ("Check now" pressed again and again), then all at once.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (fetchUrl (feed, {}, 100), "");

    std::vector<std::thread> fetches;

    // Ten concurrent fetches with 300 ms timeouts, after ten one-by-one with 100 ms, all fail
    // while the first lookup still waits.
    for (int i = 0; i < 10; ++i)
        fetches.emplace_back ([&feed] { EXPECT_EQ (fetchUrl (feed, {}, 300), ""); });

    for (auto& fetch : fetches)
        fetch.join();

    // One lookup asked, one still waiting, and at most one extra thread: every fetch of the name
    // joined the single pending lookup instead of starting another.
    EXPECT_EQ (asked.load(), 1);
    EXPECT_EQ (waiting.load(), 1);
    EXPECT_LE (processThreadCount(), threadsBefore + 1);

    // Once the name server answers, the name is asked for afresh.
    answer.signal();
    ASSERT_TRUE (testsupport::sleepUntil ([] { return waiting == 0; }, 2000));

    // A lookup made after the answer asks the name server again, so asked becomes 2.
    HostLookup again ("feed.example.invalid");
    EXPECT_TRUE (again.waitForAnswer (std::chrono::steady_clock::now() + std::chrono::seconds (2)));
    EXPECT_EQ (asked.load(), 2);

    setNameLookup (nullptr);
}

TEST (FetchUrl, PermittedAddresses)
{
    struct Case
    {
        const char* address;
        bool permitted;
    };

    const Case cases[] = {
        { "https://vemodsp.com/updates/brisal.json", true },
        { "HTTPS://vemodsp.com/updates/brisal.json", true },
        { "https://vemodsp.com:8443/x?y=1", true },
        { "http://127.0.0.1/feed", true },
        { "http://127.0.0.1:8080/feed", true },
        { "http://127.0.0.1", true },
        { "http://vemodsp.com/updates/brisal.json", false },
        { "http://localhost/feed", false },
        { "http://127.0.0.1.example.com/feed", false },
        { "http://127.0.0.1@example.com/feed", false },
        { "http://127.0.0.1:80@example.com/feed", false },
        { "http://127.0.0.1:/feed", false },
        { "file:///dev/zero", false },
        { "file:/etc/passwd", false },
        { "ftp://vemodsp.com/brisal.json", false },
        { "/updates/brisal.json", false },
        { "https:///nohost", false },
        { "https://host/with space", false },
        { "https://host/line\nbreak", false },
        { "https://host\\@127.0.0.1/", false },
        { "https://[::1]:8443/feed", true },
        { "https://user@vemodsp.com/feed", true },
        { "https://vemodsp_eu.example.com/feed", true },
        { "https://%6cocalhost/feed", false },
        { "https://vemodsp%2ecom/feed", false },
        { "https://[fe80::1%25eth0]/feed", false },
        { "https://a@b@vemodsp.com/feed", false },
        { "https://vemodsp.com:84x3/feed", false },
        { "https://vemodsp.com:/feed", false },
        { "https://[::1/feed", false },
        { "https://vemodsp.com!/feed", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isPermittedAddress (c.address), c.permitted) << c.address;
}

TEST (FetchUrl, UserAgentNamesProductVersionAndSystem)
{
    // The product and version, then the operating system name in brackets; the second check pins
    // that name to Linux.
    EXPECT_EQ (userAgent(), "BRISAL/1.0.2 (" + juce::SystemStats::getOperatingSystemName() + ")");
    EXPECT_EQ (userAgent(), "BRISAL/1.0.2 (Linux)");
}
