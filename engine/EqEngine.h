// The band filter of the processor: two sides of five sections (high-pass, low shelf, bell, high
// shelf, low-pass) applied in ST, L/R or M/S, every change glided in log-frequency, log-Q and gain.
#pragma once

#include "engine/BandSettings.h"
#include "engine/BatchDesign.h"
#include "engine/FilterDesign.h"
#include "engine/IronStage.h"
#include "engine/StereoBiquads.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <limits>

namespace brisal
{
struct FilterSection
{
    BandType type = BandType::peak;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> logFrequency, logQ, gainDb;
    BiquadCoeffs coeffs;
    bool active = false;

    // The shape and log-frequency the coefficients were last designed from: a design that would come
    // out the same is skipped.
    FilterSpec designedSpec;
    double designedLogFrequency = 0.0;
    bool hasDesign = false;

    // Set when one of the ramps advanced since the last coefficient update: only such a section can
    // need a new design while the engine runs.
    bool hasMoved = true;

    // Counts the designs: a run that spans chunk boundaries sees which sections took new coefficients.
    int designCount = 0;
    // While a run's boundaries are walked, its latest design waits here among the engine's deferred
    // ones; -1 when none waits.
    int deferredDesign = -1;

    // What the design derives from the gain and Q alone, kept for the gain and log-Q they came from:
    // while only the frequency glides, the powers behind them need not be taken again.
    double derivedGain = std::numeric_limits<double>::quiet_NaN(), derivedLogQ = std::numeric_limits<double>::quiet_NaN();
    double derivedAmplitude = 1.0, derivedQ = 0.0;
};

class EqEngine
{
public:
    static constexpr int numSides = 2;
    static constexpr int numSections = 5;
    static constexpr int chunkSize = 32; // ramps advance and coefficients follow once per chunk
    static constexpr double rampSeconds = 0.04;
    static constexpr double highPassOffHz = 2.0;
    static constexpr double lowPassOffHz = 80000.0;

    enum SectionIndex
    {
        highPassSection = 0,
        lowShelfSection,
        peakSection,
        highShelfSection,
        lowPassSection
    };

    EqEngine();

    void setSampleRate (double rate);
    void setBands (const EngineSettings& settings);
    void setStereoMode (int mode);
    // Returns false, leaving the samples untouched, when the engine is neutral.
    bool process (float* left, float* right, int numSamples) noexcept;

    bool isNeutral() const noexcept;
    bool isRamping() const noexcept;
    int getStereoMode() const noexcept { return stereoMode; }
    const FilterSection& getSection (int side, int index) const noexcept { return sections[(size_t) side][(size_t) index]; }

private:
    using Side = std::array<FilterSection, numSections>;

    // Every section, or only those whose ramps moved (the per-chunk update while ramps run). Returns
    // whether a section started or stopped.
    bool updateCoefficients (bool onlyMovedSections = false);
    // The section's type, gain and Q as a design takes them; its frequency is e^(logFrequency).
    FilterSpec sectionShape (FilterSection& section) const;
    bool isSectionActive (const FilterSection& section) const noexcept;
    // Advances every running ramp by a chunk; returns whether any that is heard still runs.
    bool advanceRamps() noexcept;
    // The same for one section's ramps: whether any of them still runs.
    static bool advanceSection (FilterSection& section) noexcept;
    void clearStates() noexcept;
    bool usesSideB() const noexcept { return stereoMode != stereoModeSt; }
    // At a chunk start: advances the ramps and follows them with the coefficients while they run.
    void startChunkIfDue() noexcept;
    // Which sections run, one bit per section and channel (channel 1's from bit numSections on).
    unsigned activeSections() const noexcept;
    // One pass of the cascade over up to spanSize samples, taking the coefficients of each chunk
    // boundary it crosses; it ends early where a section starts or stops. Returns the samples done.
    int processSpan (float* left, float* right, int numSamples) noexcept;
    // Makes the designs deferred while a run's boundaries were walked, all at once.
    void finishDeferredDesigns() noexcept;
    static constexpr int spanSize = 512; // samples converted to double at a time

    std::array<Side, numSides> sections;
    std::array<std::array<BiquadState, numSections>, 2> states {};
    int stereoMode = stereoModeSt;
    MatchGrid grid;
    int chunkLeft = 0;
    bool snapNext = true;
    EngineSettings lastBands; // what setBands last applied: the same settings again change nothing

    // A span's samples (channel 0 at even, channel 1 at odd indices) and its coefficient changes.
    alignas (16) double spanSamples[2 * spanSize];
    CoefficientChange spanChanges[maxCoefficientChanges];

    static constexpr int maxDeferredDesigns = 96;
    bool deferringDesigns = false;
    int numDeferred = 0;
    std::array<DesignRequest, maxDeferredDesigns> deferredRequests;
    std::array<BiquadCoeffs, maxDeferredDesigns> deferredResults;
    std::array<FilterSection*, maxDeferredDesigns> deferredSections {};

public:
    // Runs right after the band filter on the same samples and at the same rate.
    IronStage iron;
};
} // namespace brisal
