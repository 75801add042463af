#include "online/HostLookup.h"

#include "online/ModulePin.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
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

    // Shared by the waiting job and the asking thread, so that either may go first.
    struct HostLookup::State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool hasAnswered = false;
        bool isAbandoned = false;
    };

    HostLookup::HostLookup (const std::string& host)
        : state (std::make_shared<State>())
    {
        const auto lookup = replacedLookup.load();

        try
        {
            asker = std::thread ([shared = state, host, lookup]
            {
                (lookup != nullptr ? lookup : askTheSystem) (host);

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
        }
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
        if (! asker.joinable())
            return false;

        std::unique_lock<std::mutex> lock (state->mutex);
        state->changed.wait_until (lock, deadline, [this] { return state->hasAnswered || state->isAbandoned; });
        return state->hasAnswered;
    }

    void HostLookup::abandon()
    {
        {
            const std::lock_guard<std::mutex> lock (state->mutex);
            state->isAbandoned = true;
        }

        state->changed.notify_all();
    }
}
