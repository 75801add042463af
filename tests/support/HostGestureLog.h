// What a host hears of one parameter through the processor's listener: its gesture begins, the values
// set and the gesture ends, in order, as "begin set(1.0) end".
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
struct HostGestureLog : juce::AudioProcessorListener
{
    // `decimals`: how many places each set value is written with.
    explicit HostGestureLog (int index, int decimals = 1) : watched (index), places (decimals) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (index == watched)
            events.add ("set(" + juce::String (value, places) + ")");
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            events.add ("begin");
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            events.add ("end");
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int watched;
    int places;
    juce::StringArray events;
};
} // namespace testsupport
