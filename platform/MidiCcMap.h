// MIDI controller learn: which control-change controller drives which parameter. Controllers are
// captured on the audio thread without locks or allocation and applied on the message thread.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace tessara
{
class MidiCcMap
{
public:
    struct Mapping
    {
        int controller = 0; // 0..119
        juce::String paramId;
    };

    static constexpr int kNumControllers = 128;
    static constexpr int kFirstModeController = 120; // 120..127 are channel mode messages

    explicit MidiCcMap (juce::AudioProcessor& processor);

    /** Learned or forgotten mappings and armed learning; the editor listens here. */
    juce::ChangeBroadcaster changes;

    //==============================================================================
    // Message thread
    juce::String paramIdAt (int index) const;
    int indexOfParam (const juce::String& paramId) const;
    std::vector<Mapping> mappings() const;
    /** The lowest controller mapped to the parameter, or -1. */
    int ccOfParam (const juce::String& paramId) const;
    juce::String learnTarget() const;
    void startLearn (const juce::String& paramId);
    void cancelLearn();
    void forgetParam (const juce::String& paramId);
    void clearAll();

    /** Applies the last captured value of every controller; returns how many parameters changed. */
    int applyPending();

    juce::ValueTree toValueTree() const;
    /** Replaces the map; entries naming no parameter or a controller above 119 are dropped. */
    void fromValueTree (const juce::ValueTree& tree);

    //==============================================================================
    // Audio thread
    void processMidi (const juce::MidiBuffer& midi) noexcept;

private:
    void unmapParameter (int index) noexcept;

    juce::AudioProcessor& processor;
    std::array<std::atomic<int>, kNumControllers> controllerParam;
    std::array<std::atomic<float>, kNumControllers> controllerValue;
    std::array<std::atomic<bool>, kNumControllers> controllerPending;
    std::atomic<int> learnParam { -1 };
    std::atomic<bool> mapChanged { false };

    JUCE_DECLARE_NON_COPYABLE (MidiCcMap)
};
} // namespace tessara
