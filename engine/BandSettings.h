// One side's effective band values, made from the raw parameters with the console steps of "Orig"
// and the "5 dB" range; shared by the engine, band listen, auto gain and the panel's curves.
#pragma once

#include <span>

namespace brisal
{
enum StereoMode : int
{
    stereoModeSt = 0, // both channels through side A
    stereoModeLr = 1, // left through side A, right through side B
    stereoModeMs = 2  // mid through side A, side signal through side B
};

// One side's band parameters as read from the parameter tree.
struct RawBandValues
{
    float lowFreq = 60.0f, lowGain = 0.0f, midFreq = 1000.0f, midGain = 0.0f, midQ = 1.0f;
    float highFreq = 10000.0f, highGain = 0.0f;
    int hpf = 0, lpf = 0;
};

struct BandSettings
{
    double lowFreq = 60.0;
    double lowGain = 0.0;
    double midFreq = 1000.0;
    double midGain = 0.0;
    double midQ = 1.0;
    double highFreq = 10000.0;
    double highGain = 0.0;
    int hpfIndex = 0;
    int lpfIndex = 0;

    bool operator== (const BandSettings&) const = default;
};

struct EngineSettings
{
    BandSettings sideA, sideB;
    int stereoMode = stereoModeSt;
    bool eqIn = true;

    bool operator== (const EngineSettings&) const = default;
};

// step: 0 "Orig", 1 "Fine"; range: 0 "15 dB", 1 "5 dB". Pure: also used by the panel.
BandSettings bandSettingsFromParameters (const RawBandValues& raw, int step, int range);
float snapBandGain (float gainDb, int step, int range);
// The entry nearest to x on a log scale; the first of equally near entries wins.
float nearestInLogTable (float x, std::span<const float> table);
} // namespace brisal
