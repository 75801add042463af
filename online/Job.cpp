#include "online/Job.h"

#include "online/ModulePin.h"
#include "online/ProductVersion.h"

#include <atomic>
#include <mutex>

namespace vemo::online
{
    namespace
    {
        // How long the last instance's release waits for a job that was asked to end. A job ends
        // well within it: an interrupted exchange returns within a second.
        constexpr int kStopTimeoutMs = 6000;

        // Tidies the thread object of a job that has already ended.
        constexpr int kFinishedJobStopMs = 100;
    }

    // One background job: a thread that runs its work once. The open transfer of the work, if
    // any, is registered here so that shutdownJobs can interrupt it from the message thread.
    class Job final : public juce::Thread
    {
    public:
        explicit Job (std::function<void()> workToRun)
            : juce::Thread (juce::String (kProductWord) + " online"),
              work (std::move (workToRun))
        {
        }

        ~Job() override
        {
            // Deleted only after its thread has ended: the work goes first, then the thread object.
            work = nullptr;
        }

        void run() override
        {
            if (work != nullptr)
                work();
        }

        void attach (CancellableTransfer* transfer)
        {
            const std::lock_guard<std::mutex> lock (transferMutex);
            openTransfer = transfer;
        }

        // Never cancels a stream here: cancelling JUCE's curl stream waits for curl's name lookup,
        // which a name server that never answers holds for many seconds.
        void cancelTransfer()
        {
            const std::lock_guard<std::mutex> lock (transferMutex);

            if (openTransfer != nullptr)
                openTransfer->interrupt();
        }

    private:
        std::function<void()> work;
        std::mutex transferMutex;
        CancellableTransfer* openTransfer = nullptr;
    };

    namespace
    {
        // Asks a job to end, cancels its transfer and waits; false when it is still running.
        bool endJob (Job& job)
        {
            job.signalThreadShouldExit();
            job.cancelTransfer();
            return job.waitForThreadToExit (kStopTimeoutMs);
        }

        // The update job slot. Plain statics (constant-initialised, no construction order to worry
        // about); a job still in the slot when the module unloads is ended here.
        struct JobSlot
        {
            std::mutex mutex;
            std::unique_ptr<Job> job;

            ~JobSlot()
            {
                if (job != nullptr && ! endJob (*job))
                    (void) job.release(); // still running: never delete a live thread object
            }
        };

        JobSlot updateSlot;
        std::atomic<int> instanceCount { 0 };
    }

    bool startJob (std::function<void()> work)
    {
        const std::lock_guard<std::mutex> lock (updateSlot.mutex);

        if (updateSlot.job != nullptr)
        {
            if (updateSlot.job->isThreadRunning())
                return false;

            updateSlot.job->stopThread (kFinishedJobStopMs);
        }

        updateSlot.job = std::make_unique<Job> (std::move (work));
        updateSlot.job->startThread();
        return true;
    }

    void raiseInstanceCount()
    {
        instanceCount.fetch_add (1);
    }

    void releaseInstance()
    {
        if (instanceCount.fetch_sub (1) == 1)
            shutdownJobs();
    }

    int liveInstanceCount()
    {
        return instanceCount.load();
    }

    void shutdownJobs()
    {
        const std::lock_guard<std::mutex> lock (updateSlot.mutex);

        if (updateSlot.job == nullptr)
            return;

        if (endJob (*updateSlot.job))
        {
            updateSlot.job.reset();
        }
        else
        {
            // Killing it would cancel a thread inside curl and leave its locks held. It has been
            // interrupted and ends by itself; until then its code must stay where it is.
            keepModuleLoaded();
            (void) updateSlot.job.release();
        }
    }

    bool isJobRunning()
    {
        const std::lock_guard<std::mutex> lock (updateSlot.mutex);
        return updateSlot.job != nullptr && updateSlot.job->isThreadRunning();
    }

    CancellableTransfer::CancellableTransfer (std::function<void()> interruption)
        : job (dynamic_cast<Job*> (juce::Thread::getCurrentThread())),
          interrupt (std::move (interruption))
    {
        if (job == nullptr)
            return;

        job->attach (this);

        // Asked before the transfer was registered: shutdownJobs found nothing to interrupt.
        if (job->threadShouldExit())
            interrupt();
    }

    CancellableTransfer::~CancellableTransfer()
    {
        if (job != nullptr)
            job->attach (nullptr);
    }

    bool CancellableTransfer::isCancelled() const
    {
        return job != nullptr && job->threadShouldExit();
    }
}
