// Band listen: what one band of one side acts on (low band as a low-pass, mid band as a band-pass,
// high band as a high-pass) taken from the aligned dry input and decoded for the stereo mode.
#pragma once

#include "engine/BandSettings.h"
#include "engine/FilterDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace brisal
{
class BandListen
{
public:
    static constexpr int noRequest = -1;
    static constexpr int bandPassType = 2; // shares its code with the bell: listen never uses a bell
    static constexpr double fadeSeconds = 0.01;

    BandListen();

    void prepare (double hostRate);
    // Once per block with the solo request, the applied band settings and the engine's stereo mode.
    void setupBandListen (int request, const BandSettings& sideA, const BandSettings& sideB, int mode) noexcept;
    void processBandListen (const float* dryLeft, const float* dryRight, float* outLeft, float* outRight,
                            int numSamples) noexcept;

    bool isRunning() const noexcept { return gain.isSmoothing() || gain.getCurrentValue() > 0.0f; }
    // The crossfade towards the listen signal, advanced once per output sample.
    float nextGain() noexcept { return gain.getNextValue(); }
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& gainRamp() noexcept { return gain; }

private:
    void redesign (int type, double frequency, double q) noexcept;
    void clearStates() noexcept { states.fill ({}); }

    MatchGrid grid;
    BiquadCoeffs coeffs;
    std::array<BiquadState, 2> states {};
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;
    int cachedType = bandPassType;
    double cachedFrequency = 0.0;
    double cachedQ = 0.0;
    int cachedIndex = noRequest;
    int cachedMode = stereoModeSt;
};

BiquadCoeffs designBandPass (double sampleRate, double frequency, double q);
} // namespace brisal
