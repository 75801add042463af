#include "plugin/clap/ClapMessageLoop.h"

// JUCE's plug-in message thread opens the X display, so it needs the X declarations of the GUI module.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <algorithm>

namespace brisal::clap
{
// JUCE tells its listeners when a descriptor is added or removed, from whichever thread did it.
class ClapMessageLoop::FdListener final : public juce::LinuxEventLoopInternal::Listener
{
public:
    explicit FdListener (ClapMessageLoop& ownerIn) : owner (ownerIn)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    }

    ~FdListener() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    }

    void fdCallbacksChanged() override
    {
        const auto* host = owner.drivingHost.load();

        if (host == nullptr)
            return;

        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            owner.syncFds();
            return;
        }

        // Only the main thread may talk to the host's fd support: let it catch up on its next callback.
        owner.fdsChangedElsewhere.store (true);

        if (host->requestCallback != nullptr)
            host->requestCallback (host);
    }

private:
    ClapMessageLoop& owner;
};

bool ClapMessageLoop::HostSupport::canDrive() const noexcept
{
    const bool hasFds = fds != nullptr && fds->registerFd != nullptr && fds->unregisterFd != nullptr;
    const bool hasTimers = timers != nullptr && timers->registerTimer != nullptr && timers->unregisterTimer != nullptr;
    return host != nullptr && (hasFds || hasTimers);
}

ClapMessageLoop::ClapMessageLoop()
{
    fdListener = std::make_unique<FdListener> (*this);
}

ClapMessageLoop::~ClapMessageLoop()
{
    detachFromHost();
    fdListener.reset();

    // Destroying JUCE's message thread ends its dispatch loop for good; that is only right once the
    // last instance has gone and JUCE itself is about to shut down.
    ownThread.reset();
}

void ClapMessageLoop::addInstance (const void* instance, HostSupport support)
{
    instances.push_back ({ instance, support, false });
    chooseDriver();
}

void ClapMessageLoop::instanceReady (const void* instance)
{
    const auto found = std::find_if (instances.begin(), instances.end(),
                                     [instance] (const Instance& i) { return i.key == instance; });

    if (found == instances.end() || found->isReady)
        return;

    found->isReady = true;
    chooseDriver();
}

void ClapMessageLoop::removeInstance (const void* instance)
{
    if (attachedKey == instance)
        detachFromHost();

    instances.erase (std::remove_if (instances.begin(), instances.end(),
                                     [instance] (const Instance& i) { return i.key == instance; }),
                     instances.end());
    chooseDriver();
}

void ClapMessageLoop::chooseDriver()
{
    if (attachedKey != nullptr)
        return;

    const auto driver = std::find_if (instances.begin(), instances.end(),
                                      [] (const Instance& i) { return i.isReady && i.support.canDrive(); });

    if (driver != instances.end())
    {
        stopOwnThread();
        attachTo (*driver);
        return;
    }

    // A host that can drive the loop but has not yet had its first main-thread call takes it over then;
    // until that moment JUCE's messages wait in the queue rather than start a thread only to stop it.
    const bool hostWillDrive = std::any_of (instances.begin(), instances.end(),
                                            [] (const Instance& i) { return ! i.isReady && i.support.canDrive(); });

    if (! instances.empty() && ! hostWillDrive)
        startOwnThread();
}

void ClapMessageLoop::attachTo (const Instance& instance)
{
    attachedKey = instance.key;
    attachedSupport = instance.support;
    drivingHost.store (instance.support.host);
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    if (const auto* timers = attachedSupport.timers; timers != nullptr && timers->registerTimer != nullptr)
    {
        Id id = invalidId;

        if (timers->registerTimer (attachedSupport.host, timerPeriodMs, &id))
            timerId = id;
    }

    syncFds();

    // Anything posted before the host took over runs now rather than waiting for the next event.
    dispatchPending();
}

void ClapMessageLoop::detachFromHost()
{
    if (attachedKey == nullptr)
        return;

    const auto* host = attachedSupport.host;

    if (const auto* fds = attachedSupport.fds; fds != nullptr && fds->unregisterFd != nullptr)
        for (auto fd : registeredFds)
            fds->unregisterFd (host, fd);

    registeredFds.clear();

    if (const auto* timers = attachedSupport.timers; timers != nullptr && timerId != invalidId)
        timers->unregisterTimer (host, timerId);

    timerId = invalidId;
    drivingHost.store (nullptr);
    attachedKey = nullptr;
    attachedSupport = {};
}

void ClapMessageLoop::syncFds()
{
    fdsChangedElsewhere.store (false);

    const auto* fds = attachedSupport.fds;

    if (attachedKey == nullptr || fds == nullptr || fds->registerFd == nullptr || fds->unregisterFd == nullptr)
        return;

    auto wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
    std::sort (wanted.begin(), wanted.end());

    for (auto fd : registeredFds)
        if (! std::binary_search (wanted.begin(), wanted.end(), fd))
            fds->unregisterFd (attachedSupport.host, fd);

    std::vector<int> nowRegistered;

    for (auto fd : wanted)
    {
        const bool known = std::find (registeredFds.begin(), registeredFds.end(), fd) != registeredFds.end();

        if (known || fds->registerFd (attachedSupport.host, fd, fdRead | fdError))
            nowRegistered.push_back (fd);
    }

    registeredFds = std::move (nowRegistered);
}

void ClapMessageLoop::onFd (int fd)
{
    if (attachedKey == nullptr)
        return;

    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void ClapMessageLoop::onTimer (Id id)
{
    if (attachedKey == nullptr || id != timerId)
        return;

    if (fdsChangedElsewhere.load())
        syncFds();

    // Catches whatever a host without fd support, or a late descriptor, left waiting.
    dispatchPending();

    // While it paints, JUCE waits for its own replies from the X server and reads whatever input came
    // with them into Xlib's queue. The connection's descriptor then stays quiet, and a key press would
    // wait there until some later event woke it. Each tick gives every descriptor's callback a turn;
    // one with nothing waiting returns at once.
    for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void ClapMessageLoop::onMainThread()
{
    if (attachedKey != nullptr && fdsChangedElsewhere.load())
        syncFds();
}

void ClapMessageLoop::dispatchPending()
{
    // Bounded, so that a stream of messages cannot hold the host's main thread.
    constexpr int maxRounds = 64;

    for (int round = 0; round < maxRounds; ++round)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
}

void ClapMessageLoop::startOwnThread()
{
    if (ownThread == nullptr)
        ownThread = std::make_unique<juce::MessageThread>(); // starts at once
    else if (! ownThread->isRunning())
        ownThread->start();
}

void ClapMessageLoop::stopOwnThread()
{
    if (ownThread != nullptr && ownThread->isRunning())
        ownThread->stop();
}
} // namespace brisal::clap
