#include "online/Fetch.h"

#include "online/HostLookup.h"
#include "online/Job.h"
#include "online/ProductVersion.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vemo::online
{
    namespace
    {
        // Short reads: JUCE's curl stream returns only when a whole read has arrived, so the exit
        // request is checked between reads of this size.
        constexpr int kReadChunkBytes = 512;

        // The whole exchange (connection, headers, body) must end within this many connection
        // time-outs: curl's own limits cover only the connection and a stalled transfer.
        constexpr int kDeadlineFactor = 3;
        constexpr int kDefaultTimeoutMs = 5000;

        using Clock = std::chrono::steady_clock;

        // Interrupts an exchange from a thread of its own when its job is asked to end or the
        // whole exchange outlives its deadline, whatever it waits on at that moment: a name lookup
        // (abandoned) or JUCE's curl stream (cancelled). Neither notices by itself, and cancelling
        // the stream can wait on curl, so it never happens on the thread that asked (the host's).
        class ExchangeGuard
        {
        public:
            explicit ExchangeGuard (Clock::time_point deadlineToKeep)
                : deadline (deadlineToKeep),
                  watcher ([this] { watch(); })
            {
            }

            ~ExchangeGuard()
            {
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    isDone = true;
                }

                wake.notify_all();
                watcher.join();
            }

            // Any thread; returns at once. From here on nothing new is opened.
            void requestStop()
            {
                interrupted = true;

                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    isStopRequested = true;
                }

                wake.notify_all();
            }

            bool isInterrupted() const { return interrupted.load(); }

            Clock::time_point getDeadline() const { return deadline; }

            // While one of these lives, an interruption ends what it names. Check isInterrupted
            // after making one: an interruption before it had nothing to end.
            class Watch
            {
            public:
                Watch (ExchangeGuard& guardToUse, juce::WebInputStream* stream, HostLookup* lookup)
                    : guard (guardToUse)
                {
                    const std::lock_guard<std::mutex> lock (guard.mutex);
                    guard.openStream = stream;
                    guard.openLookup = lookup;
                }

                ~Watch()
                {
                    // Waits while an interruption is ending them, so neither is deleted under it.
                    std::unique_lock<std::mutex> lock (guard.mutex);
                    guard.wake.wait (lock, [this] { return ! guard.isCancellingStream; });
                    guard.openStream = nullptr;
                    guard.openLookup = nullptr;
                }

            private:
                ExchangeGuard& guard;
            };

        private:
            void watch()
            {
                std::unique_lock<std::mutex> lock (mutex);
                wake.wait_until (lock, deadline, [this] { return isDone || isStopRequested; });

                if (isDone)
                    return;

                interrupted = true;

                if (openLookup != nullptr)
                    openLookup->abandon();

                if (openStream == nullptr)
                    return;

                // Not under the lock: a cancel can wait on curl, and requestStop must never wait.
                auto* const stream = openStream;
                isCancellingStream = true;
                lock.unlock();

                stream->cancel();

                lock.lock();
                isCancellingStream = false;
                lock.unlock();
                wake.notify_all();
            }

            const Clock::time_point deadline;
            std::mutex mutex;
            std::condition_variable wake;
            bool isDone = false, isStopRequested = false, isCancellingStream = false;
            std::atomic<bool> interrupted { false };
            juce::WebInputStream* openStream = nullptr;
            HostLookup* openLookup = nullptr;
            std::thread watcher;
        };

        bool isPlainAddressText (const juce::String& address)
        {
            for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
            {
                const auto c = *p;

                if (c <= ' ' || c >= 0x7f || c == '\\')
                    return false;
            }

            return true;
        }

        bool isPortText (const juce::String& port)
        {
            return port.isNotEmpty() && port.length() <= 5 && port.containsOnly ("0123456789");
        }

        // The authority of an http address must be the loopback address itself: no user part
        // ("127.0.0.1@elsewhere"), nothing but digits after the colon.
        bool isLoopbackAuthority (const juce::String& authority)
        {
            const juce::String host ("127.0.0.1");

            if (authority == host)
                return true;

            if (! authority.startsWith (host + ":"))
                return false;

            return isPortText (authority.substring (host.length() + 1));
        }

        // A host and optional port that curl takes exactly as written, so the name fetchUrl looks
        // up is the name curl connects to: a DNS name of letters, digits, '-', '.' and '_', or an
        // IPv6 address in brackets. curl decodes "%6c" in a host name to "l", and reads an IPv6
        // zone ("%25eth0") on its own; neither passes. One user part at most: with two '@',
        // readers disagree on where the host begins.
        bool isPlainHostAndPort (const juce::String& authority)
        {
            if (authority.containsChar ('%') || authority.indexOfChar ('@') != authority.lastIndexOfChar ('@'))
                return false;

            const auto hostAndPort = authority.fromLastOccurrenceOf ("@", false, false);
            juce::String host, rest;

            if (hostAndPort.startsWithChar ('['))
            {
                const auto close = hostAndPort.indexOfChar (']');

                if (close < 0)
                    return false;

                host = hostAndPort.substring (1, close);
                rest = hostAndPort.substring (close + 1);

                if (host.isEmpty() || ! host.containsOnly ("0123456789abcdefABCDEF:."))
                    return false;
            }
            else
            {
                host = hostAndPort.upToFirstOccurrenceOf (":", false, false);
                rest = hostAndPort.substring (host.length());

                if (host.isEmpty() || ! host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._"))
                    return false;
            }

            return rest.isEmpty() || (rest.startsWithChar (':') && isPortText (rest.substring (1)));
        }

        juce::String schemeOf (const juce::String& address)
        {
            return address.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
        }

        // Everything after "scheme://" up to the path, the query or the fragment.
        juce::String authorityOf (const juce::String& address)
        {
            const auto rest = address.fromFirstOccurrenceOf ("://", false, false);
            const auto end = rest.indexOfAnyOf ("/?#");
            return end < 0 ? rest : rest.substring (0, end);
        }

        // The name curl looks up: the authority without its user part, its port and the brackets
        // of an IPv6 address.
        std::string hostOf (const juce::String& address)
        {
            const auto hostAndPort = authorityOf (address).fromLastOccurrenceOf ("@", false, false);

            if (hostAndPort.startsWithChar ('['))
                return hostAndPort.substring (1).upToFirstOccurrenceOf ("]", false, false).toStdString();

            return hostAndPort.upToFirstOccurrenceOf (":", false, false).toStdString();
        }

        bool startsWithScheme (const juce::String& reference)
        {
            const auto colon = reference.indexOfChar (':');

            if (colon <= 0 || ! juce::CharacterFunctions::isLetter (reference[0]))
                return false;

            return reference.substring (0, colon).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
        }

        // A path with its "." and ".." segments applied; one that climbs above the root stays there.
        juce::String withoutDotSegments (const juce::String& path)
        {
            const auto segments = juce::StringArray::fromTokens (path.substring (1), "/", "");
            juce::StringArray kept;

            for (int i = 0; i < segments.size(); ++i)
            {
                const auto isLast = i == segments.size() - 1;

                if (segments[i] == "." || segments[i] == "..")
                {
                    if (segments[i] == ".." && ! kept.isEmpty())
                        kept.remove (kept.size() - 1);

                    if (isLast)
                        kept.add ({});
                }
                else
                {
                    kept.add (segments[i]);
                }
            }

            return "/" + kept.joinIntoString ("/");
        }

        // The address a redirect's Location names, read against the address that answered, as a
        // browser reads it; without its fragment, which no request carries. Empty when there is
        // no Location.
        juce::String resolveLocation (const juce::String& current, const juce::String& location)
        {
            const auto reference = location.upToFirstOccurrenceOf ("#", false, false).trim();

            if (reference.isEmpty() || startsWithScheme (reference))
                return reference;

            const auto scheme = current.upToFirstOccurrenceOf ("://", false, false);

            if (reference.startsWith ("//"))
                return scheme + ":" + reference;

            const auto origin = scheme + "://" + authorityOf (current);
            const auto currentPath = current.substring (origin.length())
                                            .upToFirstOccurrenceOf ("#", false, false)
                                            .upToFirstOccurrenceOf ("?", false, false);

            if (reference.startsWithChar ('?'))
                return origin + currentPath + reference;

            const auto referencePath = reference.upToFirstOccurrenceOf ("?", false, false);
            const auto query = reference.substring (referencePath.length());

            if (referencePath.startsWithChar ('/'))
                return origin + withoutDotSegments (referencePath) + query;

            const auto directory = currentPath.isEmpty() ? juce::String ("/")
                                                         : currentPath.upToLastOccurrenceOf ("/", true, false);
            return origin + withoutDotSegments (directory + referencePath) + query;
        }

        bool isRedirectStatus (int status)
        {
            return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        }

        // Before curl connects to a named host, the name must have come back from the system:
        // curl's own lookup can then be answered at once, and an exchange interrupted while the
        // system stays silent leaves only our lookup waiting, never the thread that interrupted.
        // Any answer will do, "no such host" too: a proxy may reach what this machine cannot
        // name. The wait is curl's own: its connection time-out covers the lookup as well.
        bool awaitNameLookup (ExchangeGuard& guard, const std::string& host, int timeoutMs)
        {
            if (host.empty() || isNumericHost (host))
                return true;

            HostLookup lookup (host);
            const ExchangeGuard::Watch watch (guard, nullptr, &lookup);

            if (guard.isInterrupted())
                return false;

            const auto connectionDeadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
            return lookup.waitForAnswer (std::min (connectionDeadline, guard.getDeadline())) && ! guard.isInterrupted();
        }

        // The body of an HTTP 200, or "" when it is over the cap, broken, interrupted or not UTF-8.
        juce::String readBody (juce::WebInputStream& stream, const ExchangeGuard& guard)
        {
            juce::MemoryOutputStream received;
            char chunk[kReadChunkBytes];

            while (! stream.isExhausted() && ! guard.isInterrupted())
            {
                const auto count = stream.read (chunk, (int) sizeof (chunk));

                if (count <= 0)
                    break;

                if (received.getDataSize() + (size_t) count > (size_t) kMaxBodyBytes)
                    return {};

                received.write (chunk, (size_t) count);
            }

            // A cancelled or broken transfer ends like a finished one: never return part of a body.
            if (stream.isError() || guard.isInterrupted())
                return {};

            // A document is UTF-8 text; anything else is not one (and would trip JUCE's decoder).
            if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (received.getData()), (int) received.getDataSize()))
                return {};

            return received.toString();
        }
    }

    bool isPermittedAddress (const juce::String& address)
    {
        if (! isPlainAddressText (address))
            return false;

        const auto schemeEnd = address.indexOf ("://");

        if (schemeEnd <= 0)
            return false;

        const auto scheme = address.substring (0, schemeEnd).toLowerCase();
        const auto rest = address.substring (schemeEnd + 3);
        const auto authority = rest.upToFirstOccurrenceOf ("/", false, false)
                                   .upToFirstOccurrenceOf ("?", false, false)
                                   .upToFirstOccurrenceOf ("#", false, false);

        if (scheme == "https")
            return isPlainHostAndPort (authority);

        if (scheme == "http")
            return isLoopbackAuthority (authority);

        return false;
    }

    juce::String userAgent()
    {
        return juce::String (kProductWord) + "/" + kProductVersion
             + " (" + juce::SystemStats::getOperatingSystemName() + ")";
    }

    bool isPermittedRedirect (const juce::String& from, const juce::String& to)
    {
        return isPermittedAddress (to) && ! (schemeOf (from) == "https" && schemeOf (to) == "http");
    }

    juce::String fetchUrl (const juce::URL& url, const juce::String& body, int timeoutMs)
    {
        if (! isPermittedAddress (url.toString (true)))
            return {};

        const auto deadlineMs = kDeadlineFactor * (timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs);
        ExchangeGuard guard (Clock::now() + std::chrono::milliseconds (deadlineMs));
        const CancellableTransfer transfer ([&guard] { guard.requestStop(); });

        auto isPost = body.isNotEmpty();
        auto request = isPost ? url.withPOSTData (body) : url;

        // curl follows no redirect itself: each hop is checked here before anything is sent to it.
        for (int redirects = 0;; ++redirects)
        {
            // What JUCE's stream asks for: a POST's query goes into its body.
            const auto address = request.toString (! isPost);

            if (! awaitNameLookup (guard, hostOf (address), timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs))
                return {};

            juce::String headers = "User-Agent: " + userAgent();

            if (isPost)
                headers << "\r\nContent-Type: application/json";

            juce::WebInputStream stream (request, isPost);
            stream.withExtraHeaders (headers)
                  .withConnectionTimeout (timeoutMs)
                  .withNumRedirectsToFollow (0);

            const ExchangeGuard::Watch watch (guard, &stream, nullptr);

            if (guard.isInterrupted() || ! stream.connect (nullptr) || stream.isError())
                return {};

            const auto status = stream.getStatusCode();

            if (status == 200)
                return readBody (stream, guard);

            if (! isRedirectStatus (status) || redirects == kMaxRedirects)
                return {};

            // JUCE's curl stream loses the first header line; a Location there fails the fetch.
            const auto next = resolveLocation (address, stream.getResponseHeaders()["Location"]);

            if (! isPermittedRedirect (address, next))
                return {};

            // As browsers and curl do: a redirected POST becomes a GET, except after 307 and 308.
            isPost = isPost && (status == 307 || status == 308);

            const auto nextUrl = juce::URL::createWithoutParsing (next);
            request = isPost ? nextUrl.withPOSTData (body) : nextUrl;
        }
    }
}
