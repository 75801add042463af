// The analyser feed: a single-producer, single-consumer ring of mono samples from the audio thread
// to the panel's spectrum display, with free-running counters published by release and acquire.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace brisal
{
class AnalyserFifo
{
public:
    static constexpr uint32_t capacity = 32768; // a power of two: counters wrap without a gap
    static constexpr uint32_t indexMask = capacity - 1;

    // Audio thread: appends the mono sum of up to numSamples pairs; what does not fit is dropped.
    int push (const float* left, const float* right, int numSamples) noexcept;

    // Reader thread: copies up to maxSamples unread samples, oldest first, and marks them read. A read
    // position ahead of the write position (a ring restarted under the reader) reads nothing and
    // resynchronises the reader.
    int pop (float* destination, int maxSamples) noexcept;
    // Reader thread: samples waiting to be read.
    uint32_t available() const noexcept;

    // Reader thread: the counters themselves, for a reader that copies the samples in place.
    uint32_t writePosition() const noexcept { return writeCount.load (std::memory_order_acquire); }
    uint32_t readPosition() const noexcept { return readCount.load (std::memory_order_relaxed); }
    float sampleAt (uint32_t position) const noexcept { return ring[position & indexMask]; }
    // Reader thread: marks everything before `position` read (published after the samples were used).
    void setReadPosition (uint32_t position) noexcept { readCount.store (position, std::memory_order_release); }

private:
    std::array<float, capacity> ring {};
    std::atomic<uint32_t> writeCount { 0 };
    std::atomic<uint32_t> readCount { 0 };
};
} // namespace brisal
