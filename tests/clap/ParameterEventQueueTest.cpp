// The queue that carries the plug-in's own parameter changes to the host's process or flush call.
#include "plugin/clap/ParameterEventQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using brisal::clap::ParameterEvent;
using brisal::clap::ParameterEventQueue;

// The parameter index doubles as a sequence number, so the drain can check first-in, first-out
// order.
TEST (ParameterEventQueue, DeliversInOrderAndRefusesWhenFull)
{
    auto queue = std::make_unique<ParameterEventQueue>();
    ParameterEvent event;
    EXPECT_FALSE (queue->pop (event));

    for (int i = 0; i < static_cast<int> (ParameterEventQueue::capacity); ++i)
        ASSERT_TRUE (queue->push ({ ParameterEvent::Kind::value, i, 0.5f }));

    // The refused push must not displace anything: all capacity events still come out below.
    EXPECT_FALSE (queue->push ({ ParameterEvent::Kind::gestureEnd, -1, 0.0f }));

    for (int i = 0; i < static_cast<int> (ParameterEventQueue::capacity); ++i)
    {
        ASSERT_TRUE (queue->pop (event));
        ASSERT_EQ (event.parameterIndex, i);
    }

    EXPECT_TRUE (queue->isEmpty());
    EXPECT_TRUE (queue->push ({ ParameterEvent::Kind::gestureBegin, 3, 0.0f })) << "room again after draining";
}

// Four producers each push 20000 events, with their own number as parameterIndex and a running
// count as the value. The single consumer checks that each producer's counts arrive with no gap or
// reorder, e.g. producer 2 must deliver 0, 1, 2, … in that order.
TEST (ParameterEventQueue, KeepsEachProducersOrderWithSeveralProducers)
{
    auto queue = std::make_unique<ParameterEventQueue>();
    constexpr int producers = 4;
    constexpr int perProducer = 20000;
    std::vector<int> lastSeen (producers, -1);
    int received = 0;

    std::vector<std::thread> threads;

    for (int p = 0; p < producers; ++p)
        threads.emplace_back ([&queue, p] {
            for (int i = 0; i < perProducer; ++i)
                while (! queue->push ({ ParameterEvent::Kind::value, p, static_cast<float> (i) }))
                    std::this_thread::yield();
        });

    // Ends only after all 80000 events arrive.
    while (received < producers * perProducer)
    {
        ParameterEvent event;

        if (! queue->pop (event))
        {
            std::this_thread::yield();
            continue;
        }

        // Counts up to 19999 are exact in a float, so the cast recovers the sequence.
        const auto sequence = static_cast<int> (event.normalisedValue);
        ASSERT_EQ (sequence, lastSeen[(size_t) event.parameterIndex] + 1);
        lastSeen[(size_t) event.parameterIndex] = sequence;
        ++received;
    }

    for (auto& t : threads)
        t.join();
}
