// Background jobs of the online services: one process-wide slot for the update job, the count of
// live plug-in instances, and the shutdown that empties the slot when the last instance goes.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vemo::online
{
    class Job;

    // Starts work on a new thread ("BRISAL online") in the update job slot. False, and the work is
    // dropped without running, while the slot's previous job still runs. Message thread.
    bool startJob (std::function<void()> work);

    // Called by each processor's constructor and destructor. The last release runs shutdownJobs.
    void raiseInstanceCount();
    void releaseInstance();
    int liveInstanceCount();

    // Asks the slot's job to end, interrupts its open exchange and waits for it (at most 6 s), then
    // empties the slot. Never blocks on the network itself. The job is never killed: a job that has
    // not ended by then is let go, and the module is kept loaded for it.
    void shutdownJobs();

    // True while the slot holds a job whose work has not returned.
    bool isJobRunning();

    // Lets shutdownJobs interrupt a job's blocking exchange. fetchUrl holds one while it runs. The
    // interruption is called on the thread that asks the job to end (the host's message thread),
    // or at once when the job was asked before: it must only wake the exchange, never wait on it.
    // On any thread but a job's it does nothing.
    class CancellableTransfer
    {
    public:
        explicit CancellableTransfer (std::function<void()> interruption);
        ~CancellableTransfer();

        // True once the job was asked to end.
        bool isCancelled() const;

    private:
        friend class Job;

        Job* job = nullptr;
        std::function<void()> interrupt;

        JUCE_DECLARE_NON_COPYABLE (CancellableTransfer)
    };
}
