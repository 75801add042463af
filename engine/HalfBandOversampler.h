// Stereo 2x / 4x oversampling with JUCE's maximum-quality equiripple half-band filters and its
// integer-latency compensation: the same coefficients, samples and latency as
// juce::dsp::Oversampling<float>, but both channels in one pass, the half-band's zero taps skipped and
// no per-sample shifting of the filter state.
#pragma once

#include <array>
#include <vector>

namespace brisal
{
class HalfBandOversampler
{
public:
    static constexpr int numChannels = 2;

    // Message thread: designs the filters of numStages (1 or 2) half-band stages and sizes every
    // buffer for blocks of up to maxBlockSize host samples.
    void prepare (int numStages, int maxBlockSize);
    void reset() noexcept;

    int getFactor() const noexcept { return 1 << (int) stages.size(); }
    // The latency in host samples, including the fractional compensation (as JUCE reports it).
    float getLatencyInSamples() const noexcept { return latency; }

    // Up-samples n host samples (n up to maxBlockSize); the result stays valid until processDown.
    void processUp (const float* left, const float* right, int n) noexcept;
    float* getUpsampled (int channel) noexcept;
    // Filters the up-sampled buffers (possibly changed in place) back down into n host samples.
    void processDown (float* left, float* right, int n) noexcept;

private:
    // One half-band FIR: the non-zero outer taps in order (every other tap, up to the middle) and
    // the centre tap, whose input is the odd sample stream delayed by centreDelay.
    struct HalfBand
    {
        std::vector<float> taps;
        float centre = 0.0f;
        int history = 0; // (length - 1) / 2 past samples of one polyphase stream
        int centreDelay = 0;
    };

    struct Stage
    {
        HalfBand up, down;
        // Per channel: [history | inputs] of the up filter's even stream, the stage's output at the
        // higher rate, and the down filter's even and odd streams, each [history | samples].
        std::array<std::vector<float>, numChannels> upIn, output, downEven, downOdd;
    };

    static void designHalfBand (HalfBand& filter, float transitionWidth, float stopbandDb);
    static void upStage (Stage& stage, const float* const* in, int n) noexcept;
    static void downStage (Stage& stage, float* const* out, int n) noexcept;
    void compensateFraction (float* const* io, int n) noexcept;

    std::vector<Stage> stages;
    float latency = 0.0f;

    // First-order Thiran all-pass that makes the total latency an integer.
    bool hasFractionCompensation = false;
    int fractionDelayInt = 0;
    float fractionAlpha = 0.0f;
    std::array<std::vector<float>, numChannels> fractionIn;
    std::array<float, numChannels> fractionLast {};
};
} // namespace brisal
