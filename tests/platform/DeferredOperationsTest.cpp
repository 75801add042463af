// Whole-state changes behind the fade gate, driven sample by sample with a hand-held clock:
// the message side (runOrDefer, the timer) and the audio side (block hook, gate) of one platform.
#include "engine/BrisalProcessor.h"
#include "tests/support/SampleSearch.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using tessara::Platform;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kHoldMs = 50.0;

struct Deferred : ::testing::Test
{
    BrisalProcessor processor;
    Platform& platform = processor.getPlatform();
    double nowMs = 1000.0;
    int latency = 0;
    std::vector<float> output;

    void SetUp() override
    {
        processor.setRateAndBufferSizeDetails (kRate, kBlock);
        platform.setClock ([this] { return nowMs; });
    }

    // One audio block of DC through the platform's hooks, as the processor calls them; the
    // clock moves on by the block's duration unless the test keeps time itself.
    void audioBlock (int n = kBlock, bool runGate = true, bool advanceClock = true)
    {
        juce::AudioBuffer<float> buffer (2, n);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, n);
        juce::MidiBuffer midi;

        platform.onAudioBlock (buffer, midi, false);
        if (runGate)
            platform.applyStateChangeGate (buffer.getArrayOfWritePointers(), 2, n, kRate, latency, kHoldMs);

        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        if (advanceClock)
            nowMs += n * 1000.0 / kRate;
    }

    void bypassedBlock (int n = kBlock)
    {
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        platform.onAudioBlock (buffer, midi, true);
        nowMs += n * 1000.0 / kRate;
    }

    size_t firstNot (float value, size_t from) const { return testsupport::firstNot (output, value, from); }
    size_t firstEqual (float value, size_t from) const { return testsupport::firstEqual (output, value, from); }

    int32_t requests() const { return platform.getGate().requestId.load(); }
};
} // namespace

TEST_F (Deferred, StructuralChangeRunsAtOnceWhenNoAudioRuns)
{
    int runs = 0;
    platform.runOrDefer ([&] { ++runs; }, true);
    EXPECT_EQ (runs, 1);
    EXPECT_EQ (requests(), 0);

    // Audio that stopped more than 100 ms ago (short blocks) does not count as running.
    audioBlock (64);
    nowMs += 101.0;
    platform.runOrDefer ([&] { ++runs; }, true);
    EXPECT_EQ (runs, 2);
    EXPECT_EQ (requests(), 0);
}

TEST_F (Deferred, StructuralChangeRunsAtOnceOfflineOrWithBypassOn)
{
    audioBlock();

    processor.setNonRealtime (true);
    int runs = 0;
    platform.runOrDefer ([&] { ++runs; }, true);
    EXPECT_EQ (runs, 1);
    processor.setNonRealtime (false);

    auto* bypass = processor.apvts.getParameter ("bypass");
    bypass->setValueNotifyingHost (1.0f);
    platform.runOrDefer ([&] { ++runs; }, true);
    EXPECT_EQ (runs, 2);
    bypass->setValueNotifyingHost (0.0f);

    EXPECT_EQ (requests(), 0);
}

TEST_F (Deferred, ChangeWhileAudioRunsFadesOutRunsHoldsAndFadesIn)
{
    audioBlock();
    const auto start = output.size();

    int runs = 0;
    platform.runOrDefer ([&] { ++runs; }, true);
    EXPECT_EQ (runs, 0);
    EXPECT_EQ (requests(), 1);

    platform.timerCallback(); // not yet acknowledged
    EXPECT_EQ (runs, 0);

    audioBlock(); // fades out over 240 samples and acknowledges at the block's end
    for (size_t i = start + 1; i < start + 240; ++i)
        ASSERT_LT (output[i], output[i - 1]);
    EXPECT_EQ (firstNot (0.0f, start + 240), output.size());

    platform.timerCallback();
    EXPECT_EQ (runs, 1);
    EXPECT_EQ (platform.getGate().releasedId.load(), 1);

    const auto released = output.size();
    for (int i = 0; i < 8; ++i)
        audioBlock();

    const auto fadeIn = released + 2400;
    EXPECT_EQ (firstNot (0.0f, start + 240), fadeIn);
    for (size_t i = fadeIn + 1; i < fadeIn + 479; ++i)
        ASSERT_GT (output[i], output[i - 1]);
    EXPECT_EQ (firstEqual (1.0f, fadeIn), fadeIn + 479);
    EXPECT_EQ (firstNot (1.0f, fadeIn + 479), output.size());
}

TEST_F (Deferred, HoldAfterReleaseIncludesTheLatency)
{
    latency = 128;
    audioBlock();
    platform.runOrDefer ([] {}, true);
    audioBlock();
    platform.timerCallback();
    const auto released = output.size();
    for (int i = 0; i < 8; ++i)
        audioBlock();
    EXPECT_EQ (firstNot (0.0f, released), released + 2400 + 128);
}

TEST_F (Deferred, ChangesArrivingWhileOneWaitsShareItsFadeAndRunInOrder)
{
    audioBlock();
    std::vector<int> order;
    platform.runOrDefer ([&] { order.push_back (1); }, true);
    platform.runOrDefer ([&] { order.push_back (2); }, true);
    platform.runOrDefer ([&] { order.push_back (3); }, false); // a non-structural one queues behind
    EXPECT_TRUE (order.empty());
    EXPECT_EQ (requests(), 1);

    audioBlock();
    platform.timerCallback();
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (requests(), 1);
}

TEST_F (Deferred, OperationsQueuedByARunningOperationRunInTheSameDrain)
{
    audioBlock();
    std::vector<int> order;
    platform.runOrDefer ([&]
    {
        order.push_back (1);
        platform.runOrDefer ([&] { order.push_back (2); }, true);
    }, true);

    audioBlock();
    platform.timerCallback();
    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));
}

TEST_F (Deferred, NonStructuralChangeRunsAtOnceWhileAudioRuns)
{
    audioBlock();
    int runs = 0;
    platform.runOrDefer ([&] { ++runs; }, false);
    EXPECT_EQ (runs, 1);
    EXPECT_EQ (requests(), 0);
}

TEST_F (Deferred, RunsAfterTheDeadlineWhenNoAcknowledgementComes)
{
    struct Case
    {
        int blockSize;
        double deadlineMs;
    };
    const Case cases[] = { { 512, 200.0 }, { 8192, 3.0 * 8192.0 * 1000.0 / kRate + 5.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blockSize);
        audioBlock (c.blockSize, false);
        int runs = 0;
        platform.runOrDefer ([&] { ++runs; }, true);
        const auto requestedAt = nowMs;

        // Blocks keep coming, but the gate never runs on them (say, no output channels).
        const auto blockDurationMs = c.blockSize * 1000.0 / kRate;
        auto nextBlockAt = requestedAt + blockDurationMs;
        for (double t = 1.0; t < c.deadlineMs; t += 1.0)
        {
            nowMs = requestedAt + t;
            if (nowMs >= nextBlockAt)
            {
                audioBlock (c.blockSize, false, false);
                nextBlockAt += blockDurationMs;
            }
            platform.timerCallback();
            ASSERT_EQ (runs, 0) << t;
        }

        nowMs = requestedAt + c.deadlineMs + 0.5;
        audioBlock (c.blockSize, false, false);
        platform.timerCallback();
        EXPECT_EQ (runs, 1);
    }
}

TEST_F (Deferred, RunsOnTheNextTickOnceAudioStops)
{
    audioBlock();
    int runs = 0;
    platform.runOrDefer ([&] { ++runs; }, true);
    platform.timerCallback();
    EXPECT_EQ (runs, 0);

    nowMs += 101.0;
    platform.timerCallback();
    EXPECT_EQ (runs, 1);
}

TEST_F (Deferred, HostBypassedBlockAcknowledgesAtOnce)
{
    audioBlock();
    int runs = 0;
    platform.runOrDefer ([&] { ++runs; }, true);
    bypassedBlock();
    EXPECT_TRUE (platform.getGate().hasAcknowledged (1));
    platform.timerCallback();
    EXPECT_EQ (runs, 1);
}

TEST_F (Deferred, RunPendingCalledDirectlyRunsTheQueueAndReleases)
{
    audioBlock();
    int runs = 0;
    platform.runOrDefer ([&] { ++runs; }, true);
    platform.runPending();
    EXPECT_EQ (runs, 1);
    EXPECT_EQ (platform.getGate().releasedId.load(), 1);
}

TEST_F (Deferred, RestoringStateWhileAChangeWaitsDropsItAndReleasesTheGate)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);

    audioBlock();
    int runs = 0;
    platform.runOrDefer ([&] { ++runs; }, true);
    audioBlock();

    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (platform.getGate().releasedId.load(), 1);

    platform.timerCallback();
    EXPECT_EQ (runs, 0);
}

// A run waits and is acknowledged; the host restores from its own thread (dropping the queue); the
// user steps a preset; the restore's completion arrives on the message thread. The step must still
// run behind the fade, never be stranded in a queue that no tick drains.
TEST_F (Deferred, PresetChangeQueuedAfterAHostThreadRestoreIsNeverStranded)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);

    audioBlock();
    int dropped = 0, runs = 0;
    platform.runOrDefer ([&] { ++dropped; }, true);
    audioBlock();
    ASSERT_TRUE (platform.getGate().hasAcknowledged (1));

    std::thread ([&] { processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); }).join();
    platform.runOrDefer ([&] { ++runs; }, true);
    platform.handleAsyncUpdate();

    for (int i = 0; i < 40 && runs == 0; ++i)
    {
        audioBlock();
        platform.timerCallback();
    }
    EXPECT_EQ (dropped, 0);
    EXPECT_EQ (runs, 1);
    EXPECT_EQ (platform.getGate().releasedId.load(), platform.getGate().requestId.load());
}

TEST_F (Deferred, StalledMessageThreadGetsTheSoundBackAfterTheGiveUp)
{
    audioBlock();
    int runs = 0;
    platform.runOrDefer ([&] { ++runs; }, true);
    const auto start = output.size();

    // 350 ms without a timer tick.
    while (output.size() - start < (size_t) (0.35 * kRate))
        audioBlock();

    // Silent from the end of the fade for 250 ms (whole blocks), then the hold, then the fade-in.
    const auto back = firstNot (0.0f, start + 240);
    EXPECT_EQ (back, start + 24 * kBlock + 2400);
    EXPECT_EQ (output.back(), 1.0f);

    // The change itself runs on the next tick, audibly but at least applied.
    platform.timerCallback();
    EXPECT_EQ (runs, 1);
}

TEST_F (Deferred, HostProgramChangeWhileAudioRunsIsAppliedBehindTheFade)
{
    audioBlock();
    processor.setCurrentProgram (3); // "Master - Low Weight": changes values, so it waits
    EXPECT_EQ (platform.currentName(), "Init");
    EXPECT_EQ (requests(), 1);

    audioBlock();
    platform.timerCallback();
    EXPECT_EQ (platform.currentName(), "Master - Low Weight");
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_EQ (processor.apvts.getParameter ("hpf")->convertFrom0to1 (processor.apvts.getParameter ("hpf")->getValue()), 1.0f);
}
