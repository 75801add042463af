#include "online/Fetch.h"

#include "online/Job.h"
#include "online/ProductVersion.h"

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

        // Cancels the stream from a thread of its own once the deadline has passed, so that a
        // server drip-feeding headers or body cannot hold the job: JUCE's curl stream has no
        // overall deadline and blocks inside connect() and read().
        class TransferDeadline
        {
        public:
            TransferDeadline (juce::WebInputStream& streamToWatch, int milliseconds)
                : stream (streamToWatch),
                  watcher ([this, milliseconds] { watch (milliseconds); })
            {
            }

            ~TransferDeadline()
            {
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    isDone = true;
                }

                wake.notify_all();
                watcher.join();
            }

            bool hasPassed() const { return passed.load(); }

        private:
            void watch (int milliseconds)
            {
                std::unique_lock<std::mutex> lock (mutex);

                if (! wake.wait_for (lock, std::chrono::milliseconds (milliseconds), [this] { return isDone; }))
                {
                    passed = true;
                    stream.cancel();
                }
            }

            juce::WebInputStream& stream;
            std::mutex mutex;
            std::condition_variable wake;
            bool isDone = false;
            std::atomic<bool> passed { false };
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

        // The authority of an http address must be the loopback address itself: no user part
        // ("127.0.0.1@elsewhere"), nothing but digits after the colon.
        bool isLoopbackAuthority (const juce::String& authority)
        {
            const juce::String host ("127.0.0.1");

            if (authority == host)
                return true;

            if (! authority.startsWith (host + ":"))
                return false;

            const auto port = authority.substring (host.length() + 1);
            return port.isNotEmpty() && port.length() <= 5 && port.containsOnly ("0123456789");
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
            return authority.isNotEmpty() && ! authority.startsWithChar (':');

        if (scheme == "http")
            return isLoopbackAuthority (authority);

        return false;
    }

    juce::String userAgent()
    {
        return juce::String (kProductWord) + "/" + kProductVersion
             + " (" + juce::SystemStats::getOperatingSystemName() + ")";
    }

    juce::String fetchUrl (const juce::URL& url, const juce::String& body, int timeoutMs)
    {
        if (! isPermittedAddress (url.toString (true)))
            return {};

        const auto isPost = body.isNotEmpty();
        const auto requestUrl = isPost ? url.withPOSTData (body) : url;

        juce::String headers = "User-Agent: " + userAgent();

        if (isPost)
            headers << "\r\nContent-Type: application/json";

        juce::WebInputStream stream (requestUrl, isPost);
        stream.withExtraHeaders (headers)
              .withConnectionTimeout (timeoutMs)
              .withNumRedirectsToFollow (kMaxRedirects);

        const CancellableTransfer transfer (stream);
        const TransferDeadline deadline (stream, kDeadlineFactor * (timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs));
        auto isOver = [&] { return transfer.isCancelled() || deadline.hasPassed(); };

        if (isOver() || ! stream.connect (nullptr) || stream.isError() || stream.getStatusCode() != 200)
            return {};

        juce::MemoryOutputStream received;
        char chunk[kReadChunkBytes];

        while (! stream.isExhausted() && ! isOver())
        {
            const auto count = stream.read (chunk, (int) sizeof (chunk));

            if (count <= 0)
                break;

            if (received.getDataSize() + (size_t) count > (size_t) kMaxBodyBytes)
                return {};

            received.write (chunk, (size_t) count);
        }

        // A cancelled or broken transfer ends like a finished one: never return part of a body.
        if (stream.isError() || isOver())
            return {};

        // A document is UTF-8 text; anything else is not one (and would trip JUCE's decoder).
        if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (received.getData()), (int) received.getDataSize()))
            return {};

        return received.toString();
    }
}
