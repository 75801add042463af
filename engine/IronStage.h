// IRON, the transformer-colour stage: a soft saturation of a low-emphasised copy of the signal,
// followed by a small 30 Hz lift and 20 kHz roll-off that grow with the amount (0 clean to 10).
#pragma once

#include "engine/FilterDesign.h"
#include "engine/StereoBiquads.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace brisal
{
class IronStage
{
public:
    static constexpr double maxAmount = 10.0;
    static constexpr double rampSeconds = 0.05;
    static constexpr int chunkSize = 32;
    static constexpr int runSize = 128; // samples converted to double at a time

    IronStage();

    // At prepare and on every oversampling change: jumps to the amount and starts from cleared states.
    void setUp (double processingRate, double amountTarget);
    // Every block: glides towards the amount.
    void setTarget (double amountTarget) noexcept;
    void processIron (float* left, float* right, int numSamples) noexcept;

    bool isActive() const noexcept { return amount.isSmoothing() || amount.getCurrentValue() > 0.0; }
    bool isRamping() const noexcept { return amount.isSmoothing(); }
    double getCurrentAmount() const noexcept { return amount.getCurrentValue(); }

private:
    struct Section
    {
        BiquadCoeffs coeffs;
        BiquadState state;
    };

    struct Channel
    {
        Section pre, bell, shelf;
    };

    void updateIronFilters();
    static void saturateAndColour (StereoBiquad& pre, StereoBiquad (&colour)[2], double drive, double* xy,
                                   int numSamples) noexcept;
    void clearStates() noexcept;

    MatchGrid grid;
    BiquadCoeffs preCoeffs;
    std::array<Channel, 2> channels {};
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> amount;
    double target = 0.0;
    int chunkLeft = 0;
    double driveAmount = -1.0, currentDrive = 0.0; // the drive of the amount it was last computed for
};
} // namespace brisal
