/*
 * Runs a five-section biquad cascade (high-pass, low shelf, peak, high shelf, low-pass) over a
 * stereo pair. Side A's sections drive channel 0, and side B's drive channel 1 when usesSideB,
 * otherwise side A's drive both. setBands sets targets that glide on per-section ramps for log
 * frequency, log Q and gain. The ramps advance in steps of chunkSize samples, and sections that
 * moved are redesigned as matched biquads against a grid built for the current rate. processSpan
 * collects a span's redesigns, designs them in one batch, and passes the cascade coefficient
 * changes at sample offsets. setSampleRate resets the ramps and makes the next setBands snap
 * straight to its targets.
 */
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
// A ramp value within this of zero gain or of the off frequency counts as at rest.
constexpr double activityEpsilon = 1.0e-9;

// Ramps run in log frequency, so the off frequencies are compared as logs, computed once.
const double logHighPassOff = std::log (EqEngine::highPassOffHz);
const double logLowPassOff = std::log (EqEngine::lowPassOffHz);

// Exact equality: a design is reused only when its inputs are unchanged.
bool sameSpec (const FilterSpec& a, const FilterSpec& b) noexcept
{
    return a.type == b.type && a.frequency == b.frequency && a.gain == b.gain && a.q == b.q;
}
} // namespace

EqEngine::EqEngine()
{
    // A grid for 48000 Hz serves until setSampleRate builds one for the real rate.
    buildMatchGrid (grid, 48000.0);
}

void EqEngine::setSampleRate (double rate)
{
    buildMatchGrid (grid, rate);
    // The ramps step in samples at this rate, so an oversampled engine gets proportionally more
    // steps for the same time.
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

    // The next setBands jumps straight to its targets and designs at once.
    snapNext = true;
    // Zero makes the next span start a new chunk immediately.
    chunkLeft = 0;
    clearStates();
}

void EqEngine::setBands (const EngineSettings& settings)
{
    // Every target would be approximately its current target again, which the ramps ignore.
    if (! snapNext && settings == lastBands)
        return;
    lastBands = settings;

    // Captured before snapNext is cleared below.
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

        // The indices are clamped into the frequency tables. Index 0, or EQ out, parks the filter
        // at its off frequency, which makes it inactive.
        const int hpf = std::clamp (b.hpfIndex, 0, 5);
        const int lpf = std::clamp (b.lpfIndex, 0, 4);

        set (side[highPassSection].logFrequency,
             (! eqIn || hpf < 1) ? logHighPassOff : std::log ((double) hpfFrequencies[(size_t) hpf]));

        set (side[lowShelfSection].logFrequency, std::log (b.lowFreq));
        // EQ out ramps the gains to 0 dB rather than cutting them off.
        set (side[lowShelfSection].gainDb, eqIn ? b.lowGain : 0.0);

        set (side[peakSection].logFrequency, std::log (b.midFreq));
        set (side[peakSection].gainDb, eqIn ? b.midGain : 0.0);
        set (side[peakSection].logQ, std::log (b.midQ));

        set (side[highShelfSection].logFrequency, std::log (b.highFreq));
        set (side[highShelfSection].gainDb, eqIn ? b.highGain : 0.0);

        set (side[lowPassSection].logFrequency,
             (! eqIn || lpf < 1) ? logLowPassOff : std::log ((double) lpfFrequencies[(size_t) lpf]));
    }

    // After a snap the coefficients are designed here; otherwise designs happen at chunk
    // boundaries during processing.
    if (snapNext)
    {
        snapNext = false;
        updateCoefficients();
    }
}

void EqEngine::setStereoMode (int mode)
{
    // The ramps are settled on their targets and the states cleared, since channel 1 may now be
    // fed by the other side.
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
    // Pass filters are active while gliding or away from their off frequency; the others while
    // their gain is ramping or nonzero.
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

FilterSpec EqEngine::sectionShape (FilterSection& section) const
{
    FilterSpec spec;
    spec.type = section.type;
    spec.frequency = 0.0;

    // Caches amplitude and Q, recomputing them only when the gain changes or, for the bell, the
    // log Q; shelves use the fixed shelfQ.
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

bool EqEngine::updateCoefficients (bool onlyMovedSections)
{
    bool activityChanged = false;
    for (int sideIndex = 0; sideIndex < numSides; ++sideIndex)
    {
        for (int k = 0; k < numSections; ++k)
        {
            auto& section = sections[(size_t) sideIndex][(size_t) k];

            // A section whose ramps stood still since its last update is as active as it was and
            // would come out the same.
            if (onlyMovedSections && ! section.hasMoved && section.hasDesign)
                continue;

            const bool isActive = isSectionActive (section);

            // A section that becomes active starts from a zeroed state. Side A's section also
            // clears channel 1's state when side B is unused, because side A then feeds both
            // channels.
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

            activityChanged = activityChanged || isActive != section.active;
            section.active = isActive;

            // Side B is not heard in ST; the mode switch redesigns every section before it is.
            if (! isActive || (sideIndex == 1 && ! usesSideB()))
                continue;

            section.hasMoved = false;

            const FilterSpec spec = sectionShape (section);
            const double logFrequency = section.logFrequency.getCurrentValue();
            // No redesign when the shape and frequency match the last design.
            if (section.hasDesign && sameSpec (spec, section.designedSpec) && logFrequency == section.designedLogFrequency)
                continue;

            const bool hasAmplitude = section.type != BandType::lowPass && section.type != BandType::highPass;
            const double amplitude = hasAmplitude ? section.derivedAmplitude : 1.0;
            // While deferring, the request is queued, and deferredDesign records which batch
            // result the section takes.
            if (deferringDesigns)
            {
                auto& request = deferredRequests[(size_t) numDeferred];
                request.spec = spec;
                request.amplitude = amplitude;
                request.fromLogFrequency = true;
                request.logFrequency = logFrequency;
                section.deferredDesign = numDeferred;
                deferredSections[(size_t) numDeferred++] = &section;
            }
            else
            {
                FilterSpec designed = spec;
                designed.frequency = std::exp (logFrequency);
                section.coeffs = designMatchedBiquad (grid, designed, amplitude);
            }
            section.designedSpec = spec;
            section.designedLogFrequency = logFrequency;
            section.hasDesign = true;
            // processSpan compares design counts to find sections redesigned at a boundary.
            ++section.designCount;
        }
    }
    return activityChanged;
}

// Advances each moving ramp by one chunk and marks the section moved for updateCoefficients(true);
// returns whether any ramp is still moving.
bool EqEngine::advanceSection (FilterSection& section) noexcept
{
    bool stillRamping = false;
    for (auto* ramp : { &section.logFrequency, &section.logQ, &section.gainDb })
        if (ramp->isSmoothing())
        {
            ramp->skip (chunkSize);
            section.hasMoved = true;
            stillRamping = stillRamping || ramp->isSmoothing();
        }
    return stillRamping;
}

bool EqEngine::advanceRamps() noexcept
{
    bool stillRamping = false;
    for (int sideIndex = 0; sideIndex < numSides; ++sideIndex)
        for (auto& section : sections[(size_t) sideIndex])
            if (advanceSection (section) && (sideIndex == 0 || usesSideB()))
                stillRamping = true;
    return stillRamping;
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
    // Neutral means no heard ramp moves and no heard section is active.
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
    // A neutral engine leaves the samples untouched and reports false.
    if (isNeutral())
        return false;

    // processSpan can stop early, so the loop advances by the count it returns.
    for (int done = 0; done < numSamples;)
        done += processSpan (left + done, right + done, std::min (numSamples - done, spanSize));

    return true;
}

// At a chunk start, moving ramps advance one chunk and the moved sections are redesigned before
// the new chunk begins.
void EqEngine::startChunkIfDue() noexcept
{
    if (chunkLeft >= 1)
        return;

    if (isRamping())
    {
        advanceRamps();
        updateCoefficients (true);
    }
    chunkLeft = chunkSize;
}

// Bit k marks channel 0's section k, and bit k + numSections channel 1's, so with five sections
// the low shelf on channel 1 is bit 6.
unsigned EqEngine::activeSections() const noexcept
{
    const Side& sideOfChannel1 = usesSideB() ? sections[1] : sections[0];
    unsigned bits = 0;
    for (size_t k = 0; k < (size_t) numSections; ++k)
    {
        if (sections[0][k].active)
            bits |= 1u << k;
        if (sideOfChannel1[k].active)
            bits |= 1u << (k + numSections);
    }
    return bits;
}

void EqEngine::finishDeferredDesigns() noexcept
{
    deferringDesigns = false;
    // All the queued requests are designed in one call.
    designMatchedBiquads (grid, deferredRequests.data(), deferredResults.data(), numDeferred);

    // In the order they were asked for, so that a section redesigned twice ends with its last design.
    for (int i = 0; i < numDeferred; ++i)
    {
        deferredSections[(size_t) i]->coeffs = deferredResults[(size_t) i];
        deferredSections[(size_t) i]->deferredDesign = -1;
    }
    numDeferred = 0;
}

int EqEngine::processSpan (float* left, float* right, int numSamples) noexcept
{
    // Designs wait until the boundaries of the whole run are walked, those of its first one too.
    deferringDesigns = true;
    numDeferred = 0;
    startChunkIfDue();

    // Channel 1 reads side B only when usesSideB.
    const Side* sideOf[2] = { &sections[0], usesSideB() ? &sections[1] : &sections[0] };
    const unsigned running = activeSections();
    auto runs = [running] (int channel, size_t k) { return (running & (1u << (k + (size_t) (channel * numSections)))) != 0; };

    // The running sections in order; a channel whose section is off passes through an identity section
    // (y = 1 * x + 0) and keeps its stored state.
    StereoBiquad cascade[numSections];
    StereoCoefficients latest[numSections];
    size_t sectionIndex[numSections];
    int designsTaken[numSections][2] {};
    int firstDesign[numSections][2] {}; // a design the run starts with, still to be made, or -1
    int count = 0;

    for (size_t k = 0; k < (size_t) numSections; ++k)
    {
        // A section off on both channels is left out of the cascade.
        if (! runs (0, k) && ! runs (1, k))
            continue;

        auto& section = cascade[count];
        for (int ch = 0; ch < 2; ++ch)
            if (runs (ch, k))
            {
                const auto& filter = (*sideOf[ch])[k];
                section.setCoefficients (ch, filter.coeffs);
                section.setState (ch, states[(size_t) ch][k]);
                // The design count at the span's start, so later boundaries can spot a newer
                // design.
                designsTaken[count][ch] = filter.designCount;
                firstDesign[count][ch] = filter.deferredDesign;
            }
            else
            {
                firstDesign[count][ch] = -1;
            }
        sectionIndex[count++] = k;
    }

    // Chunk after chunk while the same sections run. The designs each boundary needs are made together
    // at the end of the walk, and the boundaries' new coefficients become changes inside the run.
    struct BoundaryDesigns
    {
        int at, slot, design[2]; // design: the deferred design each channel takes there, or -1
    };
    BoundaryDesigns boundaries[maxCoefficientChanges];
    int numChanges = 0;
    int done = 0;
    bool ramping = isRamping();

    // Targets change only between calls, so only the sections gliding now can move during the run.
    FilterSection* moving[numSides * numSections];
    bool movingIsHeard[numSides * numSections];
    int numMoving = 0;
    for (int sideIndex = 0; sideIndex < numSides; ++sideIndex)
        for (auto& section : sections[(size_t) sideIndex])
            if (section.logFrequency.isSmoothing() || section.logQ.isSmoothing() || section.gainDb.isSmoothing())
            {
                moving[numMoving] = &section;
                movingIsHeard[numMoving++] = sideIndex == 0 || usesSideB();
            }

    for (;;)
    {
        // Without a running ramp nothing changes at the chunk boundaries: one run to the end, keeping
        // the place in the chunk for a ramp that starts later.
        const int length = ramping ? std::min (chunkLeft, numSamples - done) : numSamples - done;
        // Counts the samples just run off the current chunk.
        chunkLeft = remainingInChunk<chunkSize> (chunkLeft, length);
        done += length;

        // Stops at the span's end, or when one more boundary could overflow the change list or the
        // deferred queue. Each boundary can add up to count changes and numSides × numSections
        // designs.
        if (done >= numSamples || numChanges + count > maxCoefficientChanges
            || numDeferred + numSides * numSections > maxDeferredDesigns)
            break;

        // The ramps ran through the chunk just done, so the next one starts here with their advance.
        ramping = false;
        for (int i = 0; i < numMoving; ++i)
            if (advanceSection (*moving[i]) && movingIsHeard[i])
                ramping = true;
        const bool activityChanged = updateCoefficients (true);
        chunkLeft = chunkSize;
        // When the set of running sections changes, the cascade built above no longer fits, so the
        // span ends here and the caller starts a new one.
        if (activityChanged && activeSections() != running)
            break;

        for (int m = 0; m < count; ++m)
        {
            BoundaryDesigns boundary { done, m, { -1, -1 } };
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto& filter = (*sideOf[ch])[sectionIndex[m]];
                // A running channel whose section has a newer design gets a change at this offset.
                if (runs (ch, sectionIndex[m]) && filter.designCount != designsTaken[m][ch])
                {
                    boundary.design[ch] = filter.deferredDesign;
                    designsTaken[m][ch] = filter.designCount;
                }
            }
            if (boundary.design[0] >= 0 || boundary.design[1] >= 0)
                boundaries[numChanges++] = boundary;
        }
    }

    finishDeferredDesigns();

    // Designs queued at the span's start become the cascade's starting coefficients.
    for (int m = 0; m < count; ++m)
    {
        for (int ch = 0; ch < 2; ++ch)
            if (firstDesign[m][ch] >= 0)
                cascade[m].setCoefficients (ch, deferredResults[(size_t) firstDesign[m][ch]]);
        // latest follows each slot's coefficients as the changes accumulate, so every change
        // carries both channels' full set.
        latest[m] = cascade[m];
    }

    for (int i = 0; i < numChanges; ++i)
    {
        const auto& boundary = boundaries[i];
        for (int ch = 0; ch < 2; ++ch)
            if (boundary.design[ch] >= 0)
                latest[boundary.slot].setCoefficients (ch, deferredResults[(size_t) boundary.design[ch]]);
        spanChanges[i] = { boundary.at, boundary.slot, latest[boundary.slot] };
    }

    // In M/S mode the pair is encoded before the cascade and decoded after it.
    const bool isMidSide = stereoMode == stereoModeMs;
    if (isMidSide)
        interleaveMidSide (left, right, spanSamples, done);
    else
        interleave (left, right, spanSamples, done);

    runStereoCascade (cascade, count, spanSamples, done, spanChanges, numChanges);

    if (isMidSide)
        deinterleaveMidSide (spanSamples, left, right, done);
    else
        deinterleave (spanSamples, left, right, done);

    // States are saved back only for channels whose section ran; the others keep their stored
    // state.
    for (int m = 0; m < count; ++m)
        for (int ch = 0; ch < 2; ++ch)
            if (runs (ch, sectionIndex[m]))
                states[(size_t) ch][sectionIndex[m]] = cascade[m].getState (ch);

    return done;
}
} // namespace brisal
