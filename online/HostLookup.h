// A host-name lookup that its caller can stop waiting for. The system's lookup cannot be
// interrupted, and curl's own lookup makes whoever cancels the transfer wait until the name server
// answers (seconds, or for ever); so fetchUrl asks first, on a thread of its own, and gives curl
// only names whose lookup has come back.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace vemo::online
{
    // Asks the system about host (any answer, an address or "no such host"); blocks as long as
    // the system does. Replaceable, so that a name server that never answers can be staged;
    // nullptr restores the system's lookup. A lookup already started keeps the one it began with.
    using NameLookup = void (*) (const std::string& host);
    void setNameLookup (NameLookup lookup);

    // True for an IPv4 or IPv6 address text: nothing to look up.
    bool isNumericHost (const std::string& host);

    class HostLookup
    {
    public:
        // Starts looking host up on a thread of its own, or joins the lookup of the same name that
        // is still waiting for the system: a silent name server then holds one thread per name,
        // however often the name is asked for. While kMaxWaitingNames other names wait, nothing
        // is started and waitForAnswer fails at once.
        explicit HostLookup (const std::string& host);

        // A lookup that has answered is joined. One that has not is left to finish by itself:
        // it then touches only its own shared state and the list of waiting names (neither is
        // ever freed while it runs), and the module is kept loaded for it.
        ~HostLookup();

        // Waits until the system has answered, the deadline has passed or abandon was called;
        // true when the system answered.
        bool waitForAnswer (std::chrono::steady_clock::time_point deadline);

        // Makes this lookup's waitForAnswer return at once; others sharing the name wait on. Any
        // thread; never blocks for long.
        void abandon();

        static constexpr size_t kMaxWaitingNames = 8;

    private:
        struct State;
        struct WaitingNames;

        static WaitingNames& waitingNames();

        std::shared_ptr<State> state;
        std::thread asker; // only in the lookup that started the asking thread
        std::atomic<bool> isAbandoned { false };

        HostLookup (const HostLookup&) = delete;
        HostLookup& operator= (const HostLookup&) = delete;
    };
}
