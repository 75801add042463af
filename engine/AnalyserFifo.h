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

    // Reader thread: copies up to maxSamples unread samples, oldest first, and marks them read.
    int pop (float* destination, int maxSamples) noexcept;
    // Reader thread: samples waiting to be read.
    uint32_t available() const noexcept;

private:
    std::array<float, capacity> ring {};
    std::atomic<uint32_t> writeCount { 0 };
    std::atomic<uint32_t> readCount { 0 };
};
} // namespace brisal
