/*
 * Runs a loopback-only HTTP/1.1 server for tests. The constructor binds a kernel-chosen port and
 * starts an accept thread, which gives each accepted socket its own worker thread running serve.
 * serve reads one request with readRequest and takes the path from the request line. It answers
 * from the documents and redirects maps, read under the mutex, before falling back to fixed
 * routes. Every reply says Connection: close, and the worker closes the socket after one exchange.
 * The atomic stopping flag is checked between short polls, so the destructor can end the acceptor
 * and every worker before joining them.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace
{
    // Each poll waits at most 50 ms, so every loop notices stopping within about that long.
    constexpr int kPollMs = 50;
    constexpr size_t kBigBodyBytes = 10 * 1024 * 1024;
    constexpr int kNestedDepth = 100000;
    constexpr int kTrickleBytes = 1000;
    // Reading stops at 1 MiB even if Content-Length asks for more; such a request then fails the
    // completeness check after the loop.
    constexpr size_t kMaxRequestBytes = 1 << 20;
    constexpr size_t kSlowBodyBytes = 10 * 1000;

    // send may write only part of the data, so this loops until all of it is out. MSG_NOSIGNAL
    // turns a vanished peer into an error return instead of SIGPIPE.
    bool sendAll (int socket, const std::string& data)
    {
        size_t sent = 0;

        while (sent < data.size())
        {
            const auto n = ::send (socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);

            if (n <= 0)
                return false;

            sent += (size_t) n;
        }

        return true;
    }

    // extra must end in its own "\r\n", and the last "\r\n" closes the header block; head (200,
    // "OK", 5) yields "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\n".
    std::string head (int status, const char* reason, size_t length, const std::string& extra = {})
    {
        return "HTTP/1.1 " + std::to_string (status) + " " + reason + "\r\nContent-Length: " + std::to_string (length)
             + "\r\nConnection: close\r\n" + extra + "\r\n";
    }

    // Reads one request (header lines, then Content-Length bytes of body); false on time-out.
    bool readRequest (int socket, const std::atomic<bool>& stopping, std::string& headers, std::string& body)
    {
        std::string data;
        // One five-second deadline covers the whole request, however steadily bytes arrive.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        size_t headerEnd = std::string::npos;
        size_t wanted = 0;

        while (! stopping && std::chrono::steady_clock::now() < giveUp && data.size() < kMaxRequestBytes)
        {
            // Complete once the headers, the 4-byte blank line and wanted body bytes are in;
            // without Content-Length, wanted stays 0.
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + wanted)
                break;

            pollfd fd { socket, POLLIN, 0 };

            // A time-out or poll error just re-checks the stop, deadline and size conditions.
            if (::poll (&fd, 1, kPollMs) <= 0)
                continue;

            char buffer[4096];
            const auto n = ::recv (socket, buffer, sizeof (buffer), 0);

            if (n <= 0)
                return false;

            data.append (buffer, (size_t) n);

            if (headerEnd == std::string::npos && (headerEnd = data.find ("\r\n\r\n")) != std::string::npos)
            {
                // JUCE writes "Content-length", curl "Content-Length": header names ignore case.
                auto lower = data.substr (0, headerEnd);

                for (auto& c : lower)
                    c = (char) std::tolower ((unsigned char) c);

                // Matching "\r\n" before the name keeps the request line from matching. 17 is the
                // length of that search text, and strtoul skips the spaces after the colon.
                // Lowering keeps the length, so offsets in lower hold for data.
                const auto lengthAt = lower.find ("\r\ncontent-length:");

                if (lengthAt != std::string::npos)
                    wanted = (size_t) std::strtoul (data.c_str() + lengthAt + 17, nullptr, 10);
            }
        }

        // Reached on stop, deadline, size cap or completion; only a complete request is returned.
        if (headerEnd == std::string::npos || data.size() < headerEnd + 4 + wanted)
            return false;

        headers = data.substr (0, headerEnd);
        // Bytes past the declared length are dropped.
        body = data.substr (headerEnd + 4, wanted);
        return true;
    }
}

LocalHttpServer::LocalHttpServer (const char* loopbackAddress)
    : address (loopbackAddress)
{
    listener = ::socket (AF_INET, SOCK_STREAM, 0);

    sockaddr_in socketAddress {};
    socketAddress.sin_family = AF_INET;
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    socketAddress.sin_port = 0;

    if (::inet_pton (AF_INET, loopbackAddress, &socketAddress.sin_addr) != 1
        || (ntohl (socketAddress.sin_addr.s_addr) >> 24) != 127)
        throw std::runtime_error ("the test server listens on loopback addresses only");

    if (listener < 0 || ::bind (listener, reinterpret_cast<sockaddr*> (&socketAddress), sizeof (socketAddress)) != 0
        || ::listen (listener, 16) != 0)
        throw std::runtime_error ("the test server cannot listen on " + address);

    socklen_t length = sizeof (socketAddress);
    ::getsockname (listener, reinterpret_cast<sockaddr*> (&socketAddress), &length);
    boundPort = ntohs (socketAddress.sin_port);

    // Started last, so acceptLoop runs only once listener and boundPort are set.
    acceptor = std::thread ([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    // Set before joining, so the accept loop and every worker loop end within a poll interval or a
    // /slow-body step.
    stopping = true;
    acceptor.join();

    // Joined only after the acceptor, so no worker can be appended while this loop runs.
    for (auto& worker : workers)
        worker.join();

    ::close (listener);
}

std::string LocalHttpServer::url (const std::string& path) const
{
    return "http://" + address + ":" + std::to_string (boundPort) + path;
}

void LocalHttpServer::setDocument (const std::string& path, const std::string& body)
{
    const std::lock_guard<std::mutex> lock (mutex);
    documents[path] = body;
}

void LocalHttpServer::setRedirect (const std::string& path, const std::string& location, int status)
{
    const std::lock_guard<std::mutex> lock (mutex);
    redirects[path] = { status, location };
}

// Reports presence through found, so an empty body differs from an unknown path.
std::string LocalHttpServer::documentAt (const std::string& path, bool& found)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto it = documents.find (path);
    found = it != documents.end();
    return found ? it->second : std::string();
}

void LocalHttpServer::acceptLoop()
{
    while (! stopping)
    {
        pollfd fd { listener, POLLIN, 0 };

        if (::poll (&fd, 1, kPollMs) <= 0)
            continue;

        const auto connection = ::accept (listener, nullptr, nullptr);

        if (connection < 0)
            continue;

        // Counted on accept, before any request is read, so connectionCount can exceed
        // requestCount.
        ++connections;

        const std::lock_guard<std::mutex> lock (mutex);
        // The worker closes its connection after serve returns, on every path serve takes.
        workers.emplace_back ([this, connection] { serve (connection); ::close (connection); });
    }
}

void LocalHttpServer::serve (int connection)
{
    std::string headers, body;

    if (! readRequest (connection, stopping, headers, body))
        return;

    ++requests;
    // Takes the text between the first two spaces: "GET /redirect/3 HTTP/1.1" gives "/redirect/3".
    // A query string stays part of the path.
    const auto path = headers.substr (headers.find (' ') + 1, headers.find (' ', headers.find (' ') + 1) - headers.find (' ') - 1);

    bool isDocument = false;
    const auto document = documentAt (path, isDocument);
    std::pair<int, std::string> redirect;

    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (const auto it = redirects.find (path); it != redirects.end())
            redirect = it->second;
    }

    // Documents win over redirects, and both over the fixed routes, so setDocument can replace
    // "/ok".
    if (isDocument)
    {
        sendAll (connection, head (200, "OK", document.size()) + document);
    }
    else if (redirect.first != 0)
    {
        // A redirect status of 0 is the default pair, meaning no redirect is set for the path.
        sendAll (connection, head (redirect.first, "Redirect", 0, "Location: " + redirect.second + "\r\n"));
    }
    else if (path == "/ok")
    {
        sendAll (connection, head (200, "OK", 5) + "hello");
    }
    else if (path == "/404" || path == "/500")
    {
        const std::string page = "<html>error page</html>";
        sendAll (connection, head (path == "/404" ? 404 : 500, path == "/404" ? "Not Found" : "Internal Server Error", page.size()) + page);
    }
    else if (path.rfind ("/status/", 0) == 0)
    {
        // Any other success status, with a body unless the status forbids one.
        const auto status = std::stoi (path.substr (8));
        // 204 and 304 go out with Content-Length: 0 and no body.
        const std::string page = status == 204 || status == 304 ? "" : "hello";
        sendAll (connection, head (status, "Other", page.size()) + page);
    }
    else if (path.rfind ("/redirect/", 0) == 0)
    {
        // "/redirect/3" answers 302 to "/redirect/2", then "/1", then "/0", which answers 200
        // "arrived": three hops.
        const auto hops = std::stoi (path.substr (10));

        if (hops <= 0)
            sendAll (connection, head (200, "OK", 7) + "arrived");
        else
            sendAll (connection, head (302, "Found", 0, "Location: /redirect/" + std::to_string (hops - 1) + "\r\n"));
    }
    else if (path == "/echo")
    {
        // The stored headers lack their blank line, so it is put back between them and the body.
        const auto echoed = headers + "\r\n\r\n" + body;
        sendAll (connection, head (200, "OK", echoed.size()) + echoed);
    }
    else if (path == "/big")
    {
        if (! sendAll (connection, head (200, "OK", kBigBodyBytes)))
            return;

        const std::string block (64 * 1024, 'x');

        // 10 MiB is exactly 160 blocks of 64 KiB, so the body matches Content-Length unless the
        // server stops.
        for (size_t sent = 0; sent < kBigBodyBytes && ! stopping; sent += block.size())
            if (! sendAll (connection, block))
                return;
    }
    else if (path == "/nested")
    {
        // 100,000 brackets on each side make 200,000 bytes.
        const auto nested = std::string (kNestedDepth, '[') + std::string (kNestedDepth, ']');
        sendAll (connection, head (200, "OK", nested.size()) + nested);
    }
    else if (path == "/trickle")
    {
        if (! sendAll (connection, head (200, "OK", kTrickleBytes)))
            return;

        // Counted only after the header is sent, so trickleStarts counts responses actually begun.
        ++trickles;

        for (int i = 0; i < kTrickleBytes && ! stopping; ++i)
        {
            if (! sendAll (connection, "x"))
                return;

            // One byte a second, but quick to notice a stop or a closed connection.
            for (int waited = 0; waited < 1000 && ! stopping; waited += kPollMs)
            {
                // Any bytes the client sends are read and dropped; recv returning 0 means the peer
                // closed, which ends the response.
                pollfd fd { connection, POLLIN, 0 };

                if (::poll (&fd, 1, kPollMs) > 0)
                {
                    char discard;

                    if (::recv (connection, &discard, 1, 0) <= 0)
                        return;
                }
            }
        }
    }
    else if (path == "/slow-body")
    {
        // 1 KB a second of a 10 KB body: fast enough for curl's low-speed limit, far too slow for
        // a client's overall deadline.
        if (! sendAll (connection, head (200, "OK", kSlowBodyBytes)))
            return;

        // 100 bytes every 100 ms: 100 steps, about ten seconds for the whole body.
        for (size_t sent = 0; sent < kSlowBodyBytes && ! stopping; sent += 100)
        {
            if (! sendAll (connection, std::string (100, 'x')))
                return;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
    }
    else
    {
        // An unknown path gets 404 with an empty body.
        sendAll (connection, head (404, "Not Found", 0));
    }
}
