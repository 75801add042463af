/*
 * On glibc builds without AddressSanitizer, the C library's allocation functions are replaced by
 * versions that note the call and then forward to glibc's internal `__libc_` functions. A call
 * counts only while the flag for the calling thread is on. An `AllocationCounter` turns that flag
 * on for its thread and resets the shared total, and its destructor turns the flag off. `count`
 * reads the total, and `canCountAllocations` reports whether the replacements were compiled in.
 */
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace
{
thread_local bool isCountingHere = false; // trivially initialised: reading it never allocates
// Shared by all threads; relaxed adds are enough, because only the final total is read.
std::atomic<long> allocations { 0 };

void noteAllocation() noexcept
{
    if (isCountingHere)
        allocations.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

#if ! defined(__SANITIZE_ADDRESS__) && defined(__GLIBC__)
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    // Each call counts once, whether it grows, shrinks or moves the block.
    void* realloc (void* block, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (block, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    // Counted even when it fails; on failure it returns ENOMEM and leaves `*result` untouched.
    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        void* block = __libc_memalign (alignment, size);
        if (block == nullptr)
            return ENOMEM;
        *result = block;
        return 0;
    }
}
// Tells `canCountAllocations` that the replacements above are in this build.
#define BRISAL_COUNTS_ALLOCATIONS 1
#endif

namespace brisal::testing
{
bool canCountAllocations() noexcept
{
#if defined(BRISAL_COUNTS_ALLOCATIONS)
    return true;
#else
    return false;
#endif
}

AllocationCounter::AllocationCounter() noexcept
{
    // Resetting here means the count covers only the time since the newest counter was made.
    allocations.store (0);
    isCountingHere = true;
}

AllocationCounter::~AllocationCounter()
{
    isCountingHere = false;
}

long AllocationCounter::count() const noexcept
{
    return allocations.load();
}
} // namespace brisal::testing
