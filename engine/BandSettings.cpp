#include "engine/BandSettings.h"

BandSettings bandSettingsFromParameters (const brisal::RawBandValues& raw, int, int)
{
    BandSettings s;
    s.lowFreq = raw.lowFreq;
    s.lowGain = raw.lowGain;
    s.midFreq = raw.midFreq;
    s.midGain = raw.midGain;
    s.midQ = raw.midQ;
    s.highFreq = raw.highFreq;
    s.highGain = raw.highGain;
    s.hpfIndex = raw.hpfIndex;
    s.lpfIndex = raw.lpfIndex;
    return s;
}
