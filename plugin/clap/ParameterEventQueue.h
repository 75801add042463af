// Carries parameter gestures and values that the plug-in makes itself (editor, presets, MIDI learn) from
// whichever thread makes them to the host's process or flush call, without locks or allocation.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace brisal::clap
{
struct ParameterEvent
{
    enum class Kind : std::uint8_t { gestureBegin, value, gestureEnd };

    Kind kind = Kind::value;
    int parameterIndex = 0;   // the processor's parameter index
    float normalisedValue = 0.0f; // only for Kind::value
};

/** Bounded queue, safe for several producers and one consumer at a time. Each slot carries a sequence
    number, so producers claim slots with one compare-and-swap and the consumer never sees a slot before
    its producer has finished writing it. A full queue refuses the event rather than wait. */
class ParameterEventQueue
{
public:
    static constexpr std::size_t capacity = 2048;

    ParameterEventQueue() noexcept
    {
        for (std::size_t i = 0; i < capacity; ++i)
            slots[i].sequence.store (i, std::memory_order_relaxed);
    }

    bool push (const ParameterEvent& event) noexcept
    {
        auto position = writePosition.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& slot = slots[position & mask];
            const auto sequence = slot.sequence.load (std::memory_order_acquire);
            const auto difference = static_cast<std::intptr_t> (sequence) - static_cast<std::intptr_t> (position);

            if (difference == 0)
            {
                if (writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    slot.event = event;
                    slot.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false;
            }
            else
            {
                position = writePosition.load (std::memory_order_relaxed);
            }
        }
    }

    bool pop (ParameterEvent& event) noexcept
    {
        const auto position = readPosition.load (std::memory_order_relaxed);
        auto& slot = slots[position & mask];

        if (slot.sequence.load (std::memory_order_acquire) != position + 1)
            return false;

        event = slot.event;
        slot.sequence.store (position + capacity, std::memory_order_release);
        readPosition.store (position + 1, std::memory_order_relaxed);
        return true;
    }

    bool isEmpty() const noexcept
    {
        const auto position = readPosition.load (std::memory_order_relaxed);
        return slots[position & mask].sequence.load (std::memory_order_acquire) != position + 1;
    }

private:
    static_assert ((capacity & (capacity - 1)) == 0, "capacity must be a power of two");
    static constexpr std::size_t mask = capacity - 1;

    struct Slot
    {
        std::atomic<std::size_t> sequence { 0 };
        ParameterEvent event;
    };

    std::array<Slot, capacity> slots;
    alignas (64) std::atomic<std::size_t> writePosition { 0 };
    alignas (64) std::atomic<std::size_t> readPosition { 0 };
};
} // namespace brisal::clap
