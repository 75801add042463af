// The plug-in's audio processor: buses, parameters, oversampling, the EQ and IRON path, the latency-aligned
// dry path and the engage / auto gain / mix / delta / output / bypass ramps.
#pragma once

#include "engine/AnalyserFifo.h"
#include "engine/AutoGain.h"
#include "engine/BandListen.h"
#include "engine/BandSettings.h"
#include "engine/EqEngine.h"
#include "engine/HalfBandOversampler.h"
#include "engine/ParameterLayout.h"
#include "platform/Platform.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

class BrisalProcessor : public juce::AudioProcessor
{
public:
    BrisalProcessor();
    ~BrisalProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;

    /** A new editor window; defined with the editor, so that the engine never includes it. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The platform: state, presets, programs and the fade gate (the editor reaches it through here). */
    tessara::Platform& getPlatform() noexcept { return platform; }

    static constexpr int dryRingSize = 8192;

    juce::UndoManager undoManager { 1, 100 };
    juce::AudioProcessorValueTreeState apvts;

    // Meter readings: written by the audio thread every sub-block, read by the panel.
    std::array<std::atomic<float>, 2> inputPeak {}, inputRms {}, outputPeak {}, outputRms {};
    std::atomic<float> widthDb { -100.0f };
    std::atomic<float> correlation { 1.0f };
    std::atomic<float> autoGainDb { 0.0f };
    std::atomic<int> analyserTap { 0 };
    brisal::AnalyserFifo analyserFifo;

    /** -1 none, else band (0 low, 1 mid, 2 high) + 3 * side; written by the panel. */
    std::atomic<int> soloRequest { -1 };

private:
    static constexpr int kOutputSlot = 30;
    static constexpr int kBypassSlot = 31;
    static constexpr double kEngageSeconds = 0.010;
    static constexpr double kAutoGainSeconds = 0.050;
    static constexpr double kMixSeconds = 0.020;
    static constexpr double kOutputSeconds = 0.020;
    static constexpr double kBypassSeconds = 0.020;
    static constexpr int kModeHoldExtraSamples = 64;
    static constexpr double kGateHoldMs = 50.0;
    static constexpr double kFallbackSampleRate = 44100.0;

    float raw (int slot) const noexcept { return parameterValues[(size_t) slot]->load (std::memory_order_relaxed); }
    int choiceIndex (int slot) const noexcept;
    bool isOn (int slot) const noexcept { return raw (slot) > 0.5f; }
    float outputGainTarget() noexcept;
    bool wantsEngage() const noexcept;

    void fixupChannels (juce::AudioBuffer<float>&) noexcept;
    void pushDryDelay (const float* left, const float* right, int n) noexcept;
    void passDryDelayed (juce::AudioBuffer<float>&) noexcept;
    void setOversamplingIndex (int index) noexcept;
    void updateFilters() noexcept;
    void updateGainTargets() noexcept;
    void updateStereoModeSwitch (int numSamples) noexcept;
    void updateOversamplingSwitch (int numSamples) noexcept;
    void processSubBlock (float* left, float* right, int n) noexcept;
    void measureInput (const float* left, const float* right, int n) noexcept;
    void measureOutput (const float* left, const float* right, int n) noexcept;
    void mixSubBlock (float* left, float* right, int n) noexcept;
    int outputChannelsInUse (const juce::AudioBuffer<float>&) const noexcept;

    brisal::EqEngine engine;
    std::array<std::unique_ptr<brisal::HalfBandOversampler>, 3> oversamplers;
    int osIndex = -1;
    int subBlockSize = 512;
    int engineLatency = 0;
    int reportedLatency = 0;
    double baseRate = 48000.0;

    juce::AudioBuffer<float> dryRing { 2, dryRingSize };
    int dryWritePos = 0;
    juce::AudioBuffer<float> scratch;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> engage { 0.0f };
    bool modeSwitchPending = false;
    int modeHold = 0;

    // An oversampling change moves the dry path's alignment as well as the wet path, so the whole
    // output fades out, the switch happens in silence, the new path fills, and the output fades in.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> osFade { 1.0f };
    bool osSwitchPending = false;
    int osHold = 0;

    brisal::BandListen bandListen;

    std::array<double, brisal::autoGainPoints> autoGainFrequencies {}, autoGainWeights {};

    brisal::EngineSettings appliedSettings;
    bool appliedValid = false;
    float autoGainOffsetDb = 0.0f;
    brisal::SidePower autoGainSideA, autoGainSideB;

    // 10^(dB / 20), or 0 at -100 dB and below, worked out again only when the decibels change: the
    // output and auto-gain targets are read every block but move rarely.
    struct DecibelGain
    {
        float db = 0.0f;
        float gain = 1.0f;

        float operator() (float newDb) noexcept
        {
            if (! (newDb == db))
            {
                db = newDb;
                gain = newDb > -100.0f ? std::pow (10.0f, newDb / 20.0f) : 0.0f;
            }
            return gain;
        }
    };
    DecibelGain outputGain, autoGainFactor;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> autoGainRamp { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixRamp { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> deltaRamp { 0.0f };

    std::array<std::atomic<float>*, 32> parameterValues {};
    juce::RangedAudioParameter* bypassParameter = nullptr;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> outputRamp { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bypassRamp { 0.0f };

    tessara::Platform platform;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrisalProcessor)
};
