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

    // Asks the slot's job to end, cancels its open transfer and waits for it (at most 6 s), then
    // empties the slot. The job is never killed: a job that has not ended by then is let go.
    void shutdownJobs();

    // True while the slot holds a job whose work has not returned.
    bool isJobRunning();

    // Lets a job's blocking transfer be cancelled by shutdownJobs. fetchUrl holds one of these
    // while its stream is open; on any thread but a job's it does nothing.
    class CancellableTransfer
    {
    public:
        explicit CancellableTransfer (juce::WebInputStream& stream);
        ~CancellableTransfer();

        // True once the job was asked to end; the stream has then been (or is being) cancelled.
        bool isCancelled() const;

    private:
        Job* job = nullptr;

        JUCE_DECLARE_NON_COPYABLE (CancellableTransfer)
    };
}
