// The band filters of one or two sides (ST, L/R or M/S) with their ramps, followed by the IRON stage.
// Neutral stand-in: passes samples untouched until the real engine lands.
#pragma once

#include "engine/BandSettings.h"
#include "engine/IronStage.h"

class EqEngine
{
public:
    void setSampleRate (double) noexcept {}
    void setBands (const EngineSettings&) noexcept {}
    void setStereoMode (int mode) noexcept { stereoMode = mode; }
    int getStereoMode() const noexcept { return stereoMode; }
    bool process (float*, float*, int) noexcept { return false; }
    bool isNeutral() const noexcept { return true; }

    IronStage iron;

private:
    int stereoMode = 0;
};
