/*
 * Implements the lock-free ring: push writes mono samples at the write counter and then publishes
 * the new count, while pop and available measure the backlog against it. The counters run freely
 * and are masked only to index the ring.
 */
#include "engine/AnalyserFifo.h"

#include <algorithm>

namespace brisal
{
int AnalyserFifo::push (const float* left, const float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0;

    const uint32_t written = writeCount.load (std::memory_order_relaxed);
    const uint32_t read = readCount.load (std::memory_order_acquire);
    // Unsigned subtraction stays correct across wrap: written 40000 and read 10000 leave 30000
    // unread and 2768 free.
    const uint32_t space = capacity - (written - read);
    const uint32_t count = std::min ((uint32_t) numSamples, space);

    for (uint32_t i = 0; i < count; ++i)
        ring[(written + i) & indexMask] = (left[i] + right[i]) * 0.5f;

    // Release comes after the writes, so a reader that acquires the new count also sees the
    // samples.
    writeCount.store (written + count, std::memory_order_release);
    return (int) count;
}

uint32_t AnalyserFifo::available() const noexcept
{
    const auto waiting = (int32_t) (writeCount.load (std::memory_order_acquire) - readCount.load (std::memory_order_relaxed));
    return waiting > 0 ? (uint32_t) waiting : 0u;
}

int AnalyserFifo::pop (float* destination, int maxSamples) noexcept
{
    const uint32_t read = readCount.load (std::memory_order_relaxed);
    const uint32_t written = writeCount.load (std::memory_order_acquire);
    // Signed: a reader ahead of the writer must not see a huge unsigned backlog.
    const auto waiting = (int32_t) (written - read);
    if (waiting < 0)
        readCount.store (written, std::memory_order_release);
    if (waiting <= 0 || maxSamples <= 0)
        return 0;

    const uint32_t count = std::min ((uint32_t) maxSamples, (uint32_t) waiting);

    for (uint32_t i = 0; i < count; ++i)
        destination[i] = ring[(read + i) & indexMask];

    readCount.store (read + count, std::memory_order_release);
    return (int) count;
}
} // namespace brisal
