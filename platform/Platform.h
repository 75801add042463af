// The per-instance platform: host state, programs and the audio-side fade gate.
// Stand-in: state is the parameter tree's XML, one program, and a gate that lets audio through.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessara
{
class Platform
{
public:
    Platform (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& apvts, juce::UndoManager& undo);

    void onAudioBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, bool /*bypassed*/) noexcept {}
    void applyStateChangeGate (float* const*, int, int, double, int, double) noexcept {}

    int numPrograms() const noexcept { return 1; }
    int currentProgram() const noexcept { return 0; }
    void setCurrentProgram (int) {}
    juce::String programName (int index) const { return index == 0 ? "Init" : ""; }

    void getState (juce::MemoryBlock& dest);
    void setState (const void* data, int size);

private:
    juce::AudioProcessorValueTreeState& apvts;
};
} // namespace tessara
