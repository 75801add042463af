/*
 * Runs both sides of a fade gate that hides whole-state changes, with the threads talking only
 * through atomic ids that are compared by equality or by wrapped signed difference. Each audio
 * block starts with beginBlock, which fixes the ids for the next process call, or with
 * beginBypassedBlock. While a request is open, process fades the audio out and acknowledges once
 * it is silent. After the release it holds for holdMs plus the latency, then fades back in. A
 * request that stays silent longer than kGiveUpSeconds is marked abandoned, which lets the audio
 * return without a release.
 */
#include "platform/StateChangeGate.h"

#include <algorithm>
#include <cmath>

namespace tessara
{
namespace
{
constexpr float kPi = 3.1415927f;

// Raised cosine over the linear ramp position, so both ends of a fade start and stop smoothly.
inline float shapedGain (float position) noexcept
{
    // Maps 0 to 0, 0.5 to 0.5 and 1 to 1, with zero slope at both ends.
    return 0.5f - 0.5f * std::cos (position * kPi);
}
} // namespace

int32_t StateChangeGate::raiseRequest() noexcept
{
    // Wrapping is harmless: ids are only compared for equality or by signed difference.
    return (int32_t) ((uint32_t) requestId.fetch_add (1, std::memory_order_relaxed) + 1u);
}

void StateChangeGate::release (int32_t id) noexcept
{
    releasedId.store (id, std::memory_order_relaxed);
}

bool StateChangeGate::hasAcknowledged (int32_t id) const noexcept
{
    // Wrapped signed difference, for example acknowledged INT32_MIN against id INT32_MAX gives 1,
    // so a request acknowledged after the wrap still counts as acknowledged.
    const auto difference = (int32_t) ((uint32_t) acknowledgedId.load (std::memory_order_relaxed) - (uint32_t) id);
    return difference >= 0;
}

void StateChangeGate::beginBlock() noexcept
{
    snapshotRequest = requestId.load (std::memory_order_relaxed);
    snapshotReleased = releasedId.load (std::memory_order_relaxed);
    snapshotValid = true;
}

void StateChangeGate::beginBypassedBlock() noexcept
{
    // The next process call must read live ids, because a bypassed block has no snapshot of its
    // own.
    snapshotValid = false;

    const auto request = requestId.load (std::memory_order_relaxed);
    const bool isOpen = request != releasedId.load (std::memory_order_relaxed)
                        && request != abandonedId.load (std::memory_order_relaxed);

    // An open request is muted and acknowledged at once, so the message thread need not wait for a
    // fade that does not run; bypassed time never counts toward giving up.
    if (isOpen)
    {
        gain.store (0.0f, std::memory_order_relaxed);
        acknowledgedId.store (request, std::memory_order_relaxed);
    }
    else
    {
        gain.store (1.0f, std::memory_order_relaxed);
    }

    silentSamples = 0;
}

void StateChangeGate::process (float* const* channels, int numChannels, int numSamples,
                               double sampleRate, int latencySamples, double holdMs) noexcept
{
    const int32_t request = snapshotValid ? snapshotRequest : requestId.load (std::memory_order_relaxed);
    const int32_t released = snapshotValid ? snapshotReleased : releasedId.load (std::memory_order_relaxed);
    snapshotValid = false;

    const bool isOpen = request != released && request != abandonedId.load (std::memory_order_relaxed);
    float position = gain.load (std::memory_order_relaxed);

    // Nothing is waiting and the gain is full, so the block passes untouched.
    if (! isOpen && position >= 1.0f)
    {
        silentSamples = 0;
        return;
    }

    const double rate = sampleRate > 0.0 ? sampleRate : kFallbackSampleRate;

    // Recomputed on every open block, so it reflects the latest settings when the release comes;
    // for example 20 ms at 48000 Hz plus 64 samples of latency gives 960 + 64 = 1024 samples.
    if (isOpen)
        holdSamples = (int32_t) std::ceil (std::max (holdMs, 0.0) * 0.001 * rate) + std::max (latencySamples, 0);

    if (isOpen && position <= 0.0f)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            std::fill (channels[ch], channels[ch] + numSamples, 0.0f);
    }
    else
    {
        // Per-sample steps: at 48000 Hz the fade out takes 240 samples (step 1/240) and the fade
        // in takes 480.
        const auto down = (float) (1000.0 / (rate * kFadeOutMs));
        const auto up = (float) (1000.0 / (rate * kFadeInMs));

        for (int i = 0; i < numSamples; ++i)
        {
            // The hold is spent only while the gain is at zero; a release that comes mid-fade
            // starts the fade in right away.
            if (isOpen)
                position = std::max (position - down, 0.0f);
            else if (position <= 0.0f && holdSamples > 0)
                --holdSamples;
            else
                position = std::min (position + up, 1.0f);

            const float factor = shapedGain (position);

            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][i] *= factor;
        }

        gain.store (position, std::memory_order_relaxed);
    }

    // Silence is counted over whole blocks; at 48000 Hz the gate gives up after 12000 silent
    // samples, and the remaining hold then runs before the fade in.
    if (isOpen && position <= 0.0f)
    {
        acknowledgedId.store (request, std::memory_order_relaxed);
        silentSamples += numSamples;

        if ((double) silentSamples > kGiveUpSeconds * rate)
        {
            abandonedId.store (request, std::memory_order_relaxed);
            silentSamples = 0;
        }
    }
    else
    {
        silentSamples = 0;
    }
}
} // namespace tessara
