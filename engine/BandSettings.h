// One side's effective band values and the engine's input for both sides.
// Neutral stand-in: values pass through unstepped until the console-step logic lands.
#pragma once

namespace brisal
{
/** Raw parameter values of one side's nine band controls. */
struct RawBandValues
{
    float lowFreq = 60.0f, lowGain = 0.0f, midFreq = 1000.0f, midGain = 0.0f, midQ = 1.0f;
    float highFreq = 10000.0f, highGain = 0.0f;
    int hpfIndex = 0, lpfIndex = 0;
};
} // namespace brisal

struct BandSettings
{
    double lowFreq = 60.0, lowGain = 0.0, midFreq = 1000.0, midGain = 0.0, midQ = 1.0;
    double highFreq = 10000.0, highGain = 0.0;
    int hpfIndex = 0, lpfIndex = 0;

    bool operator== (const BandSettings&) const = default;
};

struct EngineSettings
{
    BandSettings sideA, sideB;
    int stereoMode = 0;
    bool eqIn = true;

    bool operator== (const EngineSettings&) const = default;
};

BandSettings bandSettingsFromParameters (const brisal::RawBandValues& raw, int step, int range);
