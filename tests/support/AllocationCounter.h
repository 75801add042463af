// Counts heap allocations made on the calling thread between start and stop, so tests can show
// that the audio path never allocates. Every allocator entry of the C library is counted.
#pragma once

namespace brisal::testing
{
// False where the allocator cannot be observed (address-sanitised builds bring their own).
bool canCountAllocations() noexcept;

class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();
    long count() const noexcept;
};
} // namespace brisal::testing
