// A small HTTP/1.1 server on a loopback address (127.0.0.1 unless told otherwise; a free port) for
// the online tests. Routes:
//   /ok (200 "hello"), /404, /500, /status/N (status N, "hello" unless N forbids a body),
//   /redirect/N (N hops, then 200 "arrived"), /echo (the request's
//   header lines and body), /big (10 MB), /nested (a 200 KB document nested 100,000 deep),
//   /trickle (200, then one byte a second), /slow-body (1 KB a second of a 10 KB body), and any
//   path given a body with setDocument or a redirect with setRedirect.
// It answers only this machine, serves each connection on its own thread and stops them all
// when destroyed.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalHttpServer
{
public:
    explicit LocalHttpServer (const char* loopbackAddress = "127.0.0.1");
    ~LocalHttpServer();

    int port() const { return boundPort; }

    // "http://<address>:<port>" + path.
    std::string url (const std::string& path) const;

    // Serves body with status 200 at path (replacing an earlier one).
    void setDocument (const std::string& path, const std::string& body);

    // Answers path with status (a 3xx) and "Location: " + location (replacing an earlier one).
    void setRedirect (const std::string& path, const std::string& location, int status = 302);

    // Number of connections accepted, of requests the server has read, and of /trickle responses begun.
    int connectionCount() const { return connections.load(); }
    int requestCount() const { return requests.load(); }
    int trickleStarts() const { return trickles.load(); }

private:
    void acceptLoop();
    void serve (int connection);
    std::string documentAt (const std::string& path, bool& found);

    std::string address;
    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> connections { 0 }, requests { 0 }, trickles { 0 };
    std::thread acceptor;

    std::mutex mutex;
    std::vector<std::thread> workers;
    std::map<std::string, std::string> documents;
    std::map<std::string, std::pair<int, std::string>> redirects;
};
