// Counts heap allocations made by the current thread while a guard is alive (the test binary replaces operator new).
#pragma once

#include <cstddef>

namespace testsupport
{
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();
    std::size_t count() const noexcept;
};
} // namespace testsupport
