// Waits on the calling thread, without running the message loop, for something another thread does.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace testsupport
{
// Checks the condition every few milliseconds until it holds; false when the deadline passed first.
inline bool sleepUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}
} // namespace testsupport
