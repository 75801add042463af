#include "LocalHttpServer.h"

#include "engine/BrisalProcessor.h"
#include "online/Fetch.h"
#include "online/HostLookup.h"
#include "tests/support/SleepUntil.h"
#include "online/Job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

using namespace vemo::online;

namespace
{
    // True while the thread with this id is one of the process's threads.
    bool threadExists (pid_t id)
    {
        return juce::File ("/proc/self/task/" + juce::String (id)).exists();
    }

    // Stands in for a name server that never answers: every lookup blocks until the test ends.
    class SilentNameServer
    {
    public:
        SilentNameServer() { setNameLookup (&lookup); }

        ~SilentNameServer()
        {
            setNameLookup (nullptr);
            answer.signal();
        }

        bool waitUntilAsked() { return asked.wait (5000); }
        std::string askedHost() const { const std::lock_guard<std::mutex> lock (mutex); return host; }

    private:
        static void lookup (const std::string& name)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                host = name;
            }

            asked.signal();
            answer.wait (-1);
        }

        static inline juce::WaitableEvent asked { false }, answer { true };
        static inline std::mutex mutex;
        static inline std::string host;
    };
}

TEST (Jobs, SecondStartIsRefusedWhileOneRunsThenAccepted)
{
    juce::WaitableEvent release;
    std::atomic<int> runs { 0 };
    std::atomic<bool> secondRan { false };
    juce::String threadName;

    ASSERT_TRUE (startJob ([&] { threadName = juce::Thread::getCurrentThread()->getThreadName(); ++runs; release.wait (5000); }));
    ASSERT_TRUE (testsupport::sleepUntil ([&] { return runs == 1; }, 2000));

    EXPECT_FALSE (startJob ([&] { secondRan = true; }));
    EXPECT_TRUE (isJobRunning());

    release.signal();
    ASSERT_TRUE (testsupport::sleepUntil ([] { return ! isJobRunning(); }, 2000));
    EXPECT_FALSE (secondRan.load()); // the refused work was dropped, not queued
    EXPECT_EQ (threadName, "BRISAL online");

    ASSERT_TRUE (startJob ([&] { ++runs; }));
    ASSERT_TRUE (testsupport::sleepUntil ([&] { return runs == 2; }, 2000));
    shutdownJobs();
    EXPECT_FALSE (isJobRunning());
}

TEST (Jobs, LastReleaseEndsAStuckTransferWithoutKillingTheThread)
{
    LocalHttpServer server;
    std::atomic<bool> workReturned { false };
    std::atomic<pid_t> jobThread { 0 };
    juce::String result = "unset";

    raiseInstanceCount();
    raiseInstanceCount();

    ASSERT_TRUE (startJob ([&]
    {
        jobThread = (pid_t) ::syscall (SYS_gettid);
        result = fetchUrl (juce::URL (juce::String (server.url ("/trickle"))), {}, 5000);
        workReturned = true;
    }));

    ASSERT_TRUE (testsupport::sleepUntil ([&] { return server.trickleStarts() == 1; }, 5000));
    ASSERT_TRUE (threadExists (jobThread.load()));

    // Closing one of two instances leaves the job alone.
    releaseInstance();
    juce::Thread::sleep (200);
    EXPECT_TRUE (isJobRunning());

    const auto started = juce::Time::getMillisecondCounterHiRes();
    releaseInstance();
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_LT (elapsedMs, 2000.0);
    EXPECT_TRUE (workReturned.load()); // the work returned by itself before the slot was emptied
    EXPECT_EQ (result, "");
    EXPECT_FALSE (isJobRunning());

    // The thread itself is gone soon after its work returned: it ended by itself, it was not let
    // go still inside the transfer (which would trickle on for many seconds).
    EXPECT_TRUE (testsupport::sleepUntil ([&] { return ! threadExists (jobThread.load()); }, 2000));

    // A new instance starts again from an empty slot.
    raiseInstanceCount();
    std::atomic<bool> ran { false };
    EXPECT_TRUE (startJob ([&] { ran = true; }));
    EXPECT_TRUE (testsupport::sleepUntil ([&] { return ran.load(); }, 2000));
    releaseInstance();
}

TEST (Jobs, ShutdownBeforeTheTransferOpensFailsItAtOnce)
{
    // The exit request may come before the stream is registered: the fetch must see it anyway.
    LocalHttpServer server;
    juce::WaitableEvent go;
    juce::String result = "unset";

    ASSERT_TRUE (startJob ([&]
    {
        go.wait (5000);
        result = fetchUrl (juce::URL (juce::String (server.url ("/trickle"))), {}, 5000);
    }));

    std::thread stopper ([] { shutdownJobs(); });
    juce::Thread::sleep (100);
    go.signal();
    stopper.join();

    EXPECT_EQ (result, "");
    EXPECT_EQ (server.trickleStarts(), 0);
}

TEST (Jobs, EveryProcessorCountsAsOneInstance)
{
    const auto before = liveInstanceCount();

    {
        BrisalProcessor first;
        BrisalProcessor second;
        EXPECT_EQ (liveInstanceCount(), before + 2);
    }

    EXPECT_EQ (liveInstanceCount(), before);
}

TEST (Jobs, LastReleaseReturnsAtOnceWhileANameLookupNeverAnswers)
{
    SilentNameServer nameServer;
    std::atomic<bool> workReturned { false };
    juce::String result = "unset";

    raiseInstanceCount();

    ASSERT_TRUE (startJob ([&]
    {
        result = fetchUrl (juce::URL ("https://feed.example.invalid:8443/updates/brisal.json"), {}, 5000);
        workReturned = true;
    }));

    ASSERT_TRUE (nameServer.waitUntilAsked());
    EXPECT_EQ (nameServer.askedHost(), "feed.example.invalid");

    const auto started = juce::Time::getMillisecondCounterHiRes();
    releaseInstance();
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    // The lookup is still blocked: the job stopped waiting for it and ended by itself.
    EXPECT_LT (elapsedMs, 2000.0);
    EXPECT_TRUE (workReturned.load());
    EXPECT_EQ (result, "");
    EXPECT_FALSE (isJobRunning());
}
