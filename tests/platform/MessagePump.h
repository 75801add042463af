// Runs the message loop of the test's own (message) thread for a while: the shared code is built
// without modal loops, so the dispatch loop is driven here one message at a time.
#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

inline void pumpMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}
