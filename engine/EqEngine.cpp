#include "engine/EqEngine.h"

#include "engine/ParameterLayout.h"
#include "engine/Ramp.h"
#include "engine/StereoBiquads.h"
#include "engine/StereoRuns.h"

#include <algorithm>
#include <cmath>

namespace brisal
{
namespace
{
constexpr double activityEpsilon = 1.0e-9;

const double logHighPassOff = std::log (EqEngine::highPassOffHz);
const double logLowPassOff = std::log (EqEngine::lowPassOffHz);

bool sameSpec (const FilterSpec& a, const FilterSpec& b) noexcept
{
    return a.type == b.type && a.frequency == b.frequency && a.gain == b.gain && a.q == b.q;
}
} // namespace

EqEngine::EqEngine()
{
    buildMatchGrid (grid, 48000.0);
}

void EqEngine::setSampleRate (double rate)
{
    buildMatchGrid (grid, rate);
    const int rampSteps = (int) std::floor (rampSeconds * rate);
    constexpr BandType types[numSections] = { BandType::highPass, BandType::lowShelf, BandType::peak,
                                              BandType::highShelf, BandType::lowPass };

    for (auto& side : sections)
    {
        for (int k = 0; k < numSections; ++k)
        {
            auto& section = side[(size_t) k];
            section.type = types[k];
            section.logFrequency.reset (rampSteps);
            section.logQ.reset (rampSteps);
            section.gainDb.reset (rampSteps);
            section.active = false;
            section.hasDesign = false; // the grid changed
        }
    }

    snapNext = true;
    chunkLeft = 0;
    clearStates();
}

void EqEngine::setBands (const EngineSettings& settings)
{
    // Every target would be approximately its current target again, which the ramps ignore.
    if (! snapNext && settings == lastBands)
        return;
    lastBands = settings;

    const bool jump = snapNext;
    auto set = [jump] (auto& ramp, double value)
    {
        if (jump)
            ramp.setCurrentAndTargetValue (value);
        else
            glideTo (ramp, value);
    };

    const BandSettings* bands[numSides] = { &settings.sideA, &settings.sideB };

    for (int sideIndex = 0; sideIndex < numSides; ++sideIndex)
    {
        const BandSettings& b = *bands[sideIndex];
        auto& side = sections[(size_t) sideIndex];
        const bool eqIn = settings.eqIn;

        const int hpf = std::clamp (b.hpfIndex, 0, 5);
        const int lpf = std::clamp (b.lpfIndex, 0, 4);

        set (side[highPassSection].logFrequency,
             (! eqIn || hpf < 1) ? logHighPassOff : std::log ((double) hpfFrequencies[(size_t) hpf]));

        set (side[lowShelfSection].logFrequency, std::log (b.lowFreq));
        set (side[lowShelfSection].gainDb, eqIn ? b.lowGain : 0.0);

        set (side[peakSection].logFrequency, std::log (b.midFreq));
        set (side[peakSection].gainDb, eqIn ? b.midGain : 0.0);
        set (side[peakSection].logQ, std::log (b.midQ));

        set (side[highShelfSection].logFrequency, std::log (b.highFreq));
        set (side[highShelfSection].gainDb, eqIn ? b.highGain : 0.0);

        set (side[lowPassSection].logFrequency,
             (! eqIn || lpf < 1) ? logLowPassOff : std::log ((double) lpfFrequencies[(size_t) lpf]));
    }

    if (snapNext)
    {
        snapNext = false;
        updateCoefficients();
    }
}

void EqEngine::setStereoMode (int mode)
{
    stereoMode = mode;

    for (auto& side : sections)
        for (auto& section : side)
        {
            section.logFrequency.setCurrentAndTargetValue (section.logFrequency.getTargetValue());
            section.logQ.setCurrentAndTargetValue (section.logQ.getTargetValue());
            section.gainDb.setCurrentAndTargetValue (section.gainDb.getTargetValue());
        }

    updateCoefficients();
    clearStates();
}

bool EqEngine::isSectionActive (const FilterSection& section) const noexcept
{
    switch (section.type)
    {
        case BandType::lowPass:
            return section.logFrequency.isSmoothing() || section.logFrequency.getCurrentValue() < logLowPassOff - activityEpsilon;
        case BandType::highPass:
            return section.logFrequency.isSmoothing() || section.logFrequency.getCurrentValue() > logHighPassOff + activityEpsilon;
        case BandType::lowShelf:
        case BandType::highShelf:
        case BandType::peak:
            break;
    }
    return section.gainDb.isSmoothing() || std::abs (section.gainDb.getCurrentValue()) > activityEpsilon;
}

FilterSpec EqEngine::sectionSpec (FilterSection& section) const
{
    FilterSpec spec;
    spec.type = section.type;
    spec.frequency = std::exp (section.logFrequency.getCurrentValue());

    auto deriveFromGain = [&section] (double gain, double logQ, bool isBell)
    {
        if (gain == section.derivedGain && (! isBell || logQ == section.derivedLogQ))
            return;
        section.derivedGain = gain;
        section.derivedLogQ = logQ;
        section.derivedAmplitude = gainAmplitude (gain);
        section.derivedQ = isBell ? effectiveBellQ (gain, std::exp (logQ)) : shelfQ;
    };

    switch (section.type)
    {
        case BandType::lowShelf:
        case BandType::highShelf:
            spec.gain = section.gainDb.getCurrentValue();
            spec.q = shelfQ;
            deriveFromGain (spec.gain, 0.0, false);
            break;
        case BandType::peak:
            spec.gain = section.gainDb.getCurrentValue();
            deriveFromGain (spec.gain, section.logQ.getCurrentValue(), true);
            spec.q = section.derivedQ;
            break;
        case BandType::lowPass:
        case BandType::highPass:
            spec.gain = 0.0;
            spec.q = butterworthQ;
            break;
    }
    return spec;
}

void EqEngine::updateCoefficients (bool onlyMovedSections)
{
    for (int sideIndex = 0; sideIndex < numSides; ++sideIndex)
    {
        for (int k = 0; k < numSections; ++k)
        {
            auto& section = sections[(size_t) sideIndex][(size_t) k];
            const bool isActive = isSectionActive (section);

            if (isActive && ! section.active)
            {
                if (sideIndex == 0)
                {
                    states[0][(size_t) k] = {};
                    if (! usesSideB())
                        states[1][(size_t) k] = {};
                }
                else if (usesSideB())
                {
                    states[1][(size_t) k] = {};
                }
            }

            section.active = isActive;

            // Side B is not heard in ST; the mode switch redesigns every section before it is.
            if (! isActive || (sideIndex == 1 && ! usesSideB()))
                continue;

            // A section whose ramps stood still since its last design would come out the same.
            if (onlyMovedSections && ! section.hasMoved && section.hasDesign)
                continue;
            section.hasMoved = false;

            const FilterSpec spec = sectionSpec (section);
            if (section.hasDesign && sameSpec (spec, section.designedSpec))
                continue;

            const bool hasAmplitude = section.type != BandType::lowPass && section.type != BandType::highPass;
            section.coeffs = hasAmplitude ? designMatchedBiquad (grid, spec, section.derivedAmplitude)
                                          : designMatchedBiquad (grid, spec);
            section.designedSpec = spec;
            section.hasDesign = true;
        }
    }
}

void EqEngine::advanceRamps() noexcept
{
    for (auto& side : sections)
        for (auto& section : side)
            for (auto* ramp : { &section.logFrequency, &section.logQ, &section.gainDb })
                if (ramp->isSmoothing())
                {
                    ramp->skip (chunkSize);
                    section.hasMoved = true;
                }
}

bool EqEngine::isRamping() const noexcept
{
    auto sideRamps = [] (const Side& side)
    {
        for (const auto& section : side)
            if (section.logFrequency.isSmoothing() || section.logQ.isSmoothing() || section.gainDb.isSmoothing())
                return true;
        return false;
    };

    return sideRamps (sections[0]) || (usesSideB() && sideRamps (sections[1]));
}

bool EqEngine::isNeutral() const noexcept
{
    if (isRamping())
        return false;

    auto anyActive = [] (const Side& side)
    {
        return std::any_of (side.begin(), side.end(), [] (const FilterSection& s) { return s.active; });
    };

    return ! anyActive (sections[0]) && ! (usesSideB() && anyActive (sections[1]));
}

void EqEngine::clearStates() noexcept
{
    for (auto& channel : states)
        channel.fill ({});
}

bool EqEngine::process (float* left, float* right, int numSamples) noexcept
{
    if (isNeutral())
        return false;

    int done = 0;
    while (done < numSamples)
    {
        if (chunkLeft < 1)
        {
            if (isRamping())
            {
                advanceRamps();
                updateCoefficients (true);
            }
            chunkLeft = chunkSize;
        }

        // Without a running ramp nothing changes at the chunk boundaries of this block: one run to
        // its end, keeping the place in the chunk for a ramp that starts later.
        const int length = isRamping() ? std::min (chunkLeft, numSamples - done) : numSamples - done;
        chunkLeft = remainingInChunk<chunkSize> (chunkLeft, length);
        processRun (left + done, right + done, length);
        done += length;
    }

    return true;
}

void EqEngine::processRun (float* left, float* right, int numSamples) noexcept
{
    const Side& sideA = sections[0];
    const Side& sideOfChannel1 = usesSideB() ? sections[1] : sections[0];

    // The active sections in order; a channel whose section is off passes through an identity section
    // (y = 1 * x + 0) and keeps its stored state.
    StereoBiquad cascade[numSections];
    size_t sectionIndex[numSections];
    int count = 0;

    for (size_t k = 0; k < (size_t) numSections; ++k)
    {
        const bool runs0 = sideA[k].active;
        const bool runs1 = sideOfChannel1[k].active;
        if (! runs0 && ! runs1)
            continue;

        auto& section = cascade[count];
        if (runs0)
        {
            section.setCoefficients (0, sideA[k].coeffs);
            section.setState (0, states[0][k]);
        }
        if (runs1)
        {
            section.setCoefficients (1, sideOfChannel1[k].coeffs);
            section.setState (1, states[1][k]);
        }
        sectionIndex[count++] = k;
    }

    // Channel 0 at even and channel 1 at odd indices, so that one register holds both.
    alignas (16) double xy[2 * runSize];
    const bool isMidSide = stereoMode == stereoModeMs;

    for (int start = 0; start < numSamples; start += runSize)
    {
        const int n = std::min (runSize, numSamples - start);
        if (isMidSide)
            interleaveMidSide (left + start, right + start, xy, n);
        else
            interleave (left + start, right + start, xy, n);

        runStereoCascade (cascade, count, xy, n);

        if (isMidSide)
            deinterleaveMidSide (xy, left + start, right + start, n);
        else
            deinterleave (xy, left + start, right + start, n);
    }

    for (int m = 0; m < count; ++m)
    {
        const size_t k = sectionIndex[m];
        if (sideA[k].active)
            states[0][k] = cascade[m].getState (0);
        if (sideOfChannel1[k].active)
            states[1][k] = cascade[m].getState (1);
    }
}
} // namespace brisal
