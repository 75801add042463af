// Solo listening of one band of either side, crossfaded in and out.
// Stand-in: never runs until the real band listen lands.
#pragma once

#include "engine/BandSettings.h"

class BandListen
{
public:
    void prepare (double) noexcept {}
    void setup (int /*request*/, const BandSettings&, const BandSettings&, int /*mode*/) noexcept {}
    bool isRunning() const noexcept { return false; }
    float nextGain() noexcept { return 0.0f; }
    void process (const float*, const float*, float*, float*, int) noexcept {}
};
