// Runs JUCE's message loop inside a CLAP host, so that timers, async updates and change messages work:
// on the host's main thread through its posix-fd and timer support where the host offers them,
// otherwise on a message thread of our own (as JUCE's own plug-in clients do on Linux).
#pragma once

#include "plugin/clap/ClapAbi.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

namespace juce
{
class MessageThread;
}

namespace brisal::clap
{
/** One per process, shared by every plug-in instance through juce::SharedResourcePointer.
    All calls come on the host's main thread, except where noted. */
class ClapMessageLoop
{
public:
    ClapMessageLoop();
    ~ClapMessageLoop();

    /** What one instance's host offers for driving the loop. */
    struct HostSupport
    {
        const Host* host = nullptr;
        const HostPosixFdSupport* fds = nullptr;
        const HostTimerSupport* timers = nullptr;

        bool canDrive() const noexcept;
    };

    /** Called from the instance's init: nothing here calls the host, since strict hosts look the
        plug-in's timer and fd extensions up only once init has returned. */
    void addInstance (const void* instance, HostSupport);
    /** Called on the host's main thread once init has returned: from now on the instance's host may
        be asked to register the loop's timer and descriptors. Repeated calls change nothing. */
    void instanceReady (const void* instance);
    void removeInstance (const void* instance);

    /** The host reports a registered descriptor ready, or a registered timer due, to some instance. */
    void onFd (int fd);
    void onTimer (Id timerId);

    /** Called from each instance's on_main_thread: picks up descriptor changes made on other threads. */
    void onMainThread();

    /** True while the host's main thread is JUCE's message thread. */
    bool isHostDriven() const noexcept { return attachedKey != nullptr; }

    int numRegisteredFds() const noexcept { return static_cast<int> (registeredFds.size()); }

    static constexpr std::uint32_t timerPeriodMs = 10;

private:
    struct Instance
    {
        const void* key;
        HostSupport support;
        bool isReady = false; // init has returned: its host may be called
    };

    class FdListener;

    void chooseDriver();
    void attachTo (const Instance&);
    void detachFromHost();
    void syncFds();
    void dispatchPending();
    void startOwnThread();
    void stopOwnThread();

    std::vector<Instance> instances;
    const void* attachedKey = nullptr; // the instance whose host drives the loop, if any
    HostSupport attachedSupport;
    std::atomic<const Host*> drivingHost { nullptr }; // read by other threads that change JUCE's descriptors
    std::vector<int> registeredFds;
    Id timerId = invalidId;

    std::unique_ptr<juce::MessageThread> ownThread;
    std::unique_ptr<FdListener> fdListener;
    std::atomic<bool> fdsChangedElsewhere { false };

    JUCE_DECLARE_NON_COPYABLE (ClapMessageLoop)
};
} // namespace brisal::clap
