#include "online/HostLookup.h"

#include "online/ModulePin.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <system_error>

#if JUCE_WINDOWS
 #include <winsock2.h>
 #include <ws2tcpip.h>
#else
 #include <arpa/inet.h>
 #include <netdb.h>
 #include <sys/socket.h>
#endif

namespace vemo::online
{
    namespace
    {
        // The same question curl asks before it connects: any address family, stream sockets.
        void askTheSystem (const std::string& host)
        {
            addrinfo hints {};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;

            addrinfo* found = nullptr;

            if (getaddrinfo (host.c_str(), nullptr, &hints, &found) == 0)
                freeaddrinfo (found);
        }

        std::atomic<NameLookup> replacedLookup { nullptr };
    }

    void setNameLookup (NameLookup lookup)
    {
        replacedLookup = lookup;
    }

    bool isNumericHost (const std::string& host)
    {
        unsigned char address[16];
        return inet_pton (AF_INET, host.c_str(), address) == 1 || inet_pton (AF_INET6, host.c_str(), address) == 1;
    }

    // Shared by the asking thread and every lookup waiting on it, so that any of them may go first.
    struct HostLookup::State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool hasAnswered = false;
    };

    // The names whose system lookup has not answered yet, each with the one state its waiters share.
    // Keyed by the lookup function too: a staged name server never answers for the system's.
    struct HostLookup::WaitingNames
    {
        std::mutex mutex;
        std::map<std::string, std::shared_ptr<State>> states;

        static std::string keyOf (const std::string& host, NameLookup lookup)
        {
            return host + '\0' + std::to_string (reinterpret_cast<std::uintptr_t> (lookup));
        }
    };

    HostLookup::WaitingNames& HostLookup::waitingNames()
    {
        // Never freed: an asking thread that outlives the last instance still takes its name off
        // the list, even while the process exits.
        static auto* const names = new WaitingNames();
        return *names;
    }

    HostLookup::HostLookup (const std::string& host)
    {
        const auto lookup = replacedLookup.load();
        const auto key = WaitingNames::keyOf (host, lookup);
        auto& waiting = waitingNames();

        // Held while the thread starts: it takes its name off the list only once it is on it.
        const std::lock_guard<std::mutex> listLock (waiting.mutex);

        if (const auto found = waiting.states.find (key); found != waiting.states.end())
        {
            state = found->second;
            return;
        }

        if (waiting.states.size() >= kMaxWaitingNames)
            return;

        auto shared = std::make_shared<State>();

        try
        {
            asker = std::thread ([shared, host, key, lookup]
            {
                (lookup != nullptr ? lookup : askTheSystem) (host);

                {
                    auto& names = waitingNames();
                    const std::lock_guard<std::mutex> lock (names.mutex);
                    names.states.erase (key);
                }

                {
                    const std::lock_guard<std::mutex> lock (shared->mutex);
                    shared->hasAnswered = true;
                }

                shared->changed.notify_all();
            });
        }
        catch (const std::system_error&)
        {
            // No thread to ask on: waitForAnswer finds no answer, and the fetch fails.
            return;
        }

        waiting.states.emplace (key, shared);
        state = std::move (shared);
    }

    HostLookup::~HostLookup()
    {
        if (! asker.joinable())
            return;

        bool hasAnswered = false;

        {
            const std::lock_guard<std::mutex> lock (state->mutex);
            hasAnswered = state->hasAnswered;
        }

        if (hasAnswered)
        {
            // Only its last steps are left: wait for them, so no thread of ours outlives the job.
            asker.join();
            return;
        }

        keepModuleLoaded();
        asker.detach();
    }

    bool HostLookup::waitForAnswer (std::chrono::steady_clock::time_point deadline)
    {
        if (state == nullptr)
            return false;

        std::unique_lock<std::mutex> lock (state->mutex);
        state->changed.wait_until (lock, deadline, [this] { return state->hasAnswered || isAbandoned.load(); });
        return state->hasAnswered;
    }

    void HostLookup::abandon()
    {
        isAbandoned = true;

        if (state == nullptr)
            return;

        {
            // Taken and let go, so a waiter between its check and its sleep cannot miss the wake.
            const std::lock_guard<std::mutex> lock (state->mutex);
        }

        state->changed.notify_all();
    }
}
