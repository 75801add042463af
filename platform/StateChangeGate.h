// The audio-side fade that hides whole-state changes: the message thread raises a request and
// releases it once its changes have run; the audio thread fades to silence, acknowledges, holds
// and fades back in. Ids only ever grow (with wrap-around), so either side can be late.
#pragma once

#include <atomic>
#include <cstdint>

namespace tessara
{
struct StateChangeGate
{
    static constexpr double kFadeOutMs = 5.0;
    static constexpr double kFadeInMs = 10.0;
    static constexpr double kGiveUpSeconds = 0.25;
    static constexpr double kFallbackSampleRate = 44100.0;

    // Written by the message thread.
    std::atomic<int32_t> requestId { 0 };
    std::atomic<int32_t> releasedId { 0 };

    // Written by the audio thread; the atomics are the ones the message thread (or a test) reads.
    std::atomic<int32_t> acknowledgedId { 0 };
    std::atomic<float> gain { 1.0f };
    std::atomic<int32_t> abandonedId { 0 };
    int64_t silentSamples = 0;
    int32_t holdSamples = 0;
    int32_t snapshotRequest = 0;
    int32_t snapshotReleased = 0;
    bool snapshotValid = false;

    //==============================================================================
    // Message thread

    /** Opens a new request and returns its id. */
    int32_t raiseRequest() noexcept;

    /** Marks the request's changes as applied; the audio side holds, then fades in. */
    void release (int32_t id) noexcept;

    /** True once the audio thread has reached silence for this request (or a later one). */
    bool hasAcknowledged (int32_t id) const noexcept;

    //==============================================================================
    // Audio thread

    /** Start of a normal block: fix the ids this block works with. */
    void beginBlock() noexcept;

    /** Start of a host-bypassed block (the gate does not run on it): open at once when nothing
        waits, otherwise count as silent so that the waiting change runs without delay. */
    void beginBypassedBlock() noexcept;

    /** The gate's step for one block, in place on the given channels. */
    void process (float* const* channels, int numChannels, int numSamples,
                  double sampleRate, int latencySamples, double holdMs) noexcept;
};
} // namespace tessara
