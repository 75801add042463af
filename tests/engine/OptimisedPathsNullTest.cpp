// The vectorised band filter, IRON stage and oversampler against plain references: one section at a
// time, one channel at a time in double precision, and JUCE's own oversampler. They must null within
// -120 dB of the signal (they differ by rounding only) in every stereo mode and factor, with ramps
// running.
#include "engine/EqEngine.h"
#include "engine/FilterDesign.h"
#include "engine/HalfBandOversampler.h"
#include "engine/SoftCurve.h"
#include "engine/StereoBiquads.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace brisal;

// The reference processes the same chunk boundaries as the engine, so it can read the coefficients
// the engine designed for each chunk.
constexpr double kHostRate = 48000.0;
constexpr int kChunk = EqEngine::chunkSize;

struct Stereo
{
    std::vector<float> left, right;
};

enum class Signal
{
    noise,
    sines
};

Stereo makeSignal (Signal kind, int numSamples)
{
    Stereo s { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };
    // A fixed seed gives the same noise on every call, so the two paths being compared get
    // identical input.
    juce::Random random (7);
    for (int i = 0; i < numSamples; ++i)
    {
        if (kind == Signal::noise)
        {
            s.left[(size_t) i] = random.nextFloat() * 0.8f - 0.4f;
            s.right[(size_t) i] = random.nextFloat() * 0.8f - 0.4f;
        }
        else
        {
            // The sines differ in frequency, level and phase between the channels, so mid and side
            // are both non-zero in M/S mode.
            const double t = i / kHostRate;
            s.left[(size_t) i] = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 97.0 * t));
            s.right[(size_t) i] = (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 5100.0 * t + 0.3));
        }
    }
    return s;
}

// The level of the difference relative to the level of the reference, in dB.
double nullDepthDb (const Stereo& reference, const Stereo& actual)
{
    double signal = 0.0, difference = 0.0;
    for (size_t i = 0; i < reference.left.size(); ++i)
    {
        signal += (double) reference.left[i] * reference.left[i] + (double) reference.right[i] * reference.right[i];
        const double dl = (double) reference.left[i] - actual.left[i];
        const double dr = (double) reference.right[i] - actual.right[i];
        difference += dl * dl + dr * dr;
    }
    // Identical outputs give a difference of exactly zero; returning -400 avoids taking the log of
    // zero.
    if (difference == 0.0)
        return -400.0;
    return 10.0 * std::log10 (difference / signal);
}

// The moved variant changes values on both sides and sets side A's lpfIndex to 0, so switching
// from one variant to the other mid-run starts gain, frequency, Q and pass-filter ramps.
EngineSettings settingsFor (int mode, bool moved)
{
    EngineSettings s;
    s.stereoMode = mode;
    s.sideA = { 80.0, moved ? -8.0 : 6.0, moved ? 2500.0 : 400.0, -4.0, 2.0, 8000.0, 3.0, 2, 2 };
    s.sideB = { 200.0, -3.0, 1200.0, moved ? 9.0 : 5.0, 0.5, 6000.0, -6.0, moved ? 5 : 4, 3 };
    if (moved)
        s.sideA.lpfIndex = 0; // one side's low-pass glides out while the other stays
    return s;
}

// One section at a time, one channel at a time, with the coefficients the engine designed for each
// 32-sample chunk; a section that becomes active starts from a cleared state.
class ReferenceBandFilter
{
public:
    void processChunk (const EqEngine& engine, float* left, float* right, int n)
    {
        const int mode = engine.getStereoMode();
        std::vector<double> x0 ((size_t) n), x1 ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const double l = left[i], r = right[i];
            // In M/S mode the pair becomes mid (l + r) / 2 and side (l - r) / 2, and the decode
            // below sums and differences them back: l = 0.6 and r = 0.2 give mid 0.4 and side 0.2,
            // then 0.6 and 0.2 again.
            x0[(size_t) i] = mode == stereoModeMs ? (l + r) / 2.0 : l;
            x1[(size_t) i] = mode == stereoModeMs ? (l - r) / 2.0 : r;
        }

        for (int k = 0; k < EqEngine::numSections; ++k)
        {
            run (engine.getSection (0, k), 0, k, x0);
            // In stereoModeSt both channels run side 0's sections; in the other modes channel 1
            // runs side 1's.
            run (engine.getSection (mode == stereoModeSt ? 0 : 1, k), 1, k, x1);
        }

        for (int i = 0; i < n; ++i)
        {
            left[i] = (float) (mode == stereoModeMs ? x0[(size_t) i] + x1[(size_t) i] : x0[(size_t) i]);
            right[i] = (float) (mode == stereoModeMs ? x0[(size_t) i] - x1[(size_t) i] : x1[(size_t) i]);
        }
    }

private:
    // State is kept per channel and section. An inactive section leaves the samples untouched and
    // keeps its old state until it turns active again, when that state is cleared.
    void run (const FilterSection& section, int channel, int k, std::vector<double>& x)
    {
        auto& state = states[(size_t) channel][(size_t) k];
        bool& wasActive = active[(size_t) channel][(size_t) k];
        if (section.active && ! wasActive)
            state = {};
        wasActive = section.active;
        if (! section.active)
            return;
        for (auto& sample : x)
            sample = processBiquad (section.coeffs, state, sample);
    }

    // Zero-initialised, so a section's first activation starts from silence.
    BiquadState states[2][EqEngine::numSections] {};
    bool active[2][EqEngine::numSections] {};
};

// IRON's chain for one chunk, channel by channel, with the designs of the amount the stage reports.
class ReferenceIron
{
public:
    explicit ReferenceIron (double rate)
    {
        // The pre-emphasis shelf does not depend on the amount, so it is designed once per rate.
        buildMatchGrid (grid, rate);
        pre = designMatchedBiquad (grid, { BandType::lowShelf, 90.0, 4.1, shelfQ });
    }

    void processChunk (double amount, float* left, float* right, int n)
    {
        // The bell and shelf are redesigned on every chunk from the reported amount: amount 10
        // gives a = 2, a bell of +0.3 dB at 30 Hz and a high shelf of -0.8 dB at 20 kHz.
        const double a = amount / 5.0;
        const auto bell = designMatchedBiquad (grid, { BandType::peak, 30.0, 0.15 * a, 0.7 });
        const auto shelf = designMatchedBiquad (grid, { BandType::highShelf, 20000.0, -0.4 * a, shelfQ });
        // Negative amounts clamp to zero drive; amount 10 gives 0.35 · 1^1.18 = 0.35.
        const double drive = 0.35 * std::pow (std::max (amount, 0.0) / 10.0, 1.18);
        float* io[2] = { left, right };

        for (size_t ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const double x = io[ch][i];
                double y = x;
                // At a drive of 1e-6 or below, the pre-emphasis and the curve are skipped and
                // preState does not advance, so only the bell and shelf run.
                if (drive > 1.0e-6)
                {
                    const double u = drive * processBiquad (pre, preState[ch], x);
                    // Only the curve's departure from linear is added, scaled back by 1 / drive:
                    // at u = 0.1 that is 0.1 / sqrt(1.01) - 0.1 ≈ -0.000496, divided by the drive.
                    y = x + (u / std::sqrt (1.0 + u * u) - u) / drive;
                }
                // The bell and then the shelf run on the saturated signal, each with its own
                // per-channel state that carries across chunks.
                y = processBiquad (shelf, shelfState[ch], processBiquad (bell, bellState[ch], y));
                io[ch][i] = (float) y;
            }
    }

private:
    MatchGrid grid;
    BiquadCoeffs pre;
    BiquadState preState[2] {}, bellState[2] {}, shelfState[2] {};
};

struct Case
{
    int mode;
    Signal signal;
};

class OptimisedPathsNull : public ::testing::TestWithParam<Case>
{
};

// The engine and IRON at the host rate, chunk by chunk against the references, while every kind of
// ramp runs: band gains, frequencies, Q, a pass filter and the IRON amount.
TEST_P (OptimisedPathsNull, BandFilterAndIronMatchTheirReferencesWithRampsRunning)
{
    // Each instantiation runs one stereo mode with one kind of signal.
    const auto [mode, signal] = GetParam();
    constexpr int numSamples = 9600;
    auto input = makeSignal (signal, numSamples);

    EqEngine engine;
    engine.setSampleRate (kHostRate);
    engine.setStereoMode (mode);
    engine.setBands (settingsFor (mode, false));
    // IRON starts at amount 3 and is sent toward 10 below, so its glide overlaps the band ramps.
    engine.iron.setUp (kHostRate, 3.0);

    ReferenceBandFilter referenceFilter;
    ReferenceIron referenceIron (kHostRate);
    Stereo expected = input, actual = input;

    for (int start = 0; start < numSamples; start += kChunk)
    {
        // At sample 960 (20 ms at 48 kHz), the band settings and IRON's target switch together, so
        // the rest of the run covers the ramps.
        if (start == 960)
        {
            engine.setBands (settingsFor (mode, true));
            engine.iron.setTarget (10.0);
        }

        const int n = std::min (kChunk, numSamples - start);
        engine.process (actual.left.data() + start, actual.right.data() + start, n);
        // The reference runs after engine.process, so getSection returns the sections the engine
        // used for this chunk.
        referenceFilter.processChunk (engine, expected.left.data() + start, expected.right.data() + start, n);

        engine.iron.processIron (actual.left.data() + start, actual.right.data() + start, n);
        // The amount is read after processIron, so the reference designs its filters from the
        // amount the stage used for this chunk.
        referenceIron.processChunk (engine.iron.getCurrentAmount(), expected.left.data() + start,
                                    expected.right.data() + start, n);
    }

    EXPECT_LT (nullDepthDb (expected, actual), -120.0);
}

// The whole oversampled path: our oversampler against JUCE's with the same engine settings between,
// in blocks of varying size, with the ramps running.
TEST_P (OptimisedPathsNull, OversampledPathMatchesJuceOversamplerWithRampsRunning)
{
    const auto [mode, signal] = GetParam();
    constexpr int numSamples = 9600;
    constexpr int maxBlock = 512;
    const auto input = makeSignal (signal, numSamples);

    for (int stages = 1; stages <= 2; ++stages)
    {
        // One stage runs at 96 kHz with factor 2, and two stages run at 192 kHz with factor 4.
        const double rate = std::ldexp (kHostRate, stages);
        // Two channels, half-band equiripple FIR, maximum quality and integer latency.
        juce::dsp::Oversampling<float> juceOs (2, (size_t) stages, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                               true, true);
        juceOs.initProcessing (maxBlock);
        HalfBandOversampler ours;
        ours.prepare (stages, maxBlock);

        // Each path needs its own engine, because filter and IRON states advance with the signal;
        // sharing one engine would mix the two paths' histories.
        EqEngine engines[2];
        for (auto& engine : engines)
        {
            engine.setSampleRate (rate);
            engine.setStereoMode (mode);
            engine.setBands (settingsFor (mode, false));
            engine.iron.setUp (rate, 4.0);
        }

        Stereo expected = input, actual = input;
        // Sizes cycle through the maximum block, odd lengths and a single sample; the change at b
        // == 3 lands at sample 512 + 37 + 1 = 550 of the host-rate signal.
        const int blockSizes[] = { 512, 37, 1, 300, 64, 5 };
        int start = 0;
        for (int b = 0; start < numSamples; ++b)
        {
            const int n = std::min (blockSizes[b % 6], numSamples - start);
            if (b == 3)
                for (auto& engine : engines)
                {
                    engine.setBands (settingsFor (mode, true));
                    engine.iron.setTarget (10.0);
                }

            float* channels[] = { expected.left.data() + start, expected.right.data() + start };
            juce::dsp::AudioBlock<float> block (channels, 2, (size_t) n);
            // JUCE's path works in place on expected: it upsamples, both stages run on the
            // oversampled block, and processSamplesDown writes back into the same block.
            auto up = juceOs.processSamplesUp (block);
            engines[0].process (up.getChannelPointer (0), up.getChannelPointer (1), (int) up.getNumSamples());
            engines[0].iron.processIron (up.getChannelPointer (0), up.getChannelPointer (1), (int) up.getNumSamples());
            juceOs.processSamplesDown (block);

            ours.processUp (actual.left.data() + start, actual.right.data() + start, n);
            // Our upsampled buffers hold n times the factor samples, for example 37 · 4 = 148 with
            // two stages.
            engines[1].process (ours.getUpsampled (0), ours.getUpsampled (1), n * ours.getFactor());
            engines[1].iron.processIron (ours.getUpsampled (0), ours.getUpsampled (1), n * ours.getFactor());
            ours.processDown (actual.left.data() + start, actual.right.data() + start, n);

            start += n;
        }

        EXPECT_LT (nullDepthDb (expected, actual), -120.0) << stages << " stages";
    }
}

INSTANTIATE_TEST_SUITE_P (StereoModesAndSignals, OptimisedPathsNull,
                          ::testing::Values (Case { stereoModeSt, Signal::noise }, Case { stereoModeLr, Signal::noise },
                                             Case { stereoModeMs, Signal::noise }, Case { stereoModeSt, Signal::sines },
                                             Case { stereoModeLr, Signal::sines }, Case { stereoModeMs, Signal::sines }));

// Both cascade loops (the plain one, and the fused one where the processor has it) against
// processBiquad section by section, each channel with its own filters, in double precision, carrying
// their states across runs of different lengths.
TEST (StereoCascade, LoopsMatchOneSectionAtATime)
{
    // For channel ch, section k uses spec (k + 2·ch) mod 5, so the channels differ: with five
    // sections channel 1 runs its peak, high shelf, low-pass, high-pass and low shelf, in that
    // order.
    MatchGrid grid;
    buildMatchGrid (grid, kHostRate);
    const FilterSpec specs[2][EqEngine::numSections] = {
        { { BandType::highPass, 20.0, 0.0, butterworthQ }, { BandType::lowShelf, 80.0, 9.0, shelfQ },
          { BandType::peak, 1000.0, -12.0, 4.0 }, { BandType::highShelf, 16000.0, 6.0, shelfQ },
          { BandType::lowPass, 20000.0, 0.0, butterworthQ } },
        { { BandType::highPass, 150.0, 0.0, butterworthQ }, { BandType::lowShelf, 300.0, -6.0, shelfQ },
          { BandType::peak, 30.0, 0.3, 0.7 }, { BandType::highShelf, 4000.0, -9.0, shelfQ },
          { BandType::lowPass, 6000.0, 0.0, butterworthQ } },
    };

    using Loop = void (*) (StereoBiquad*, int, double*, int);
    // runStereoCascade is the dispatched entry; the plain loop joins when built with SSE2, and the
    // fused one only when it is compiled in and the processor reports it.
    std::vector<Loop> loops { &runStereoCascade };
   #if defined(__SSE2__)
    loops.push_back (&detail::runCascadePlain);
   #endif
   #if BRISAL_HAS_FUSED_CASCADE
    if (detail::hasFusedMultiplyAdd)
        loops.push_back (&detail::runCascadeFused);
   #endif

    const auto input = makeSignal (Signal::noise, 1000);

    for (const auto loop : loops)
        for (int count = 1; count <= EqEngine::numSections; ++count)
        {
            // Sections and reference states are fresh for each loop and count, so every
            // combination starts from silence.
            StereoBiquad sections[EqEngine::numSections];
            BiquadCoeffs coeffs[2][EqEngine::numSections];
            BiquadState states[2][EqEngine::numSections] {};
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < count; ++k)
                {
                    coeffs[ch][k] = designMatchedBiquad (grid, specs[ch][(k + 2 * ch) % EqEngine::numSections]);
                    sections[k].setCoefficients (ch, coeffs[ch][k]);
                }

            // Samples are interleaved, left at even and right at odd indices, with room for 128
            // frames, the longest run. The run lengths add up to 952 of the 1000 input samples.
            alignas (16) double xy[2 * 128];
            double signal = 0.0, difference = 0.0;
            int done = 0;
            for (const int length : { 1, 37, 128, 5, 128, 64, 128, 128, 128, 128, 77 })
            {
                for (int i = 0; i < length; ++i)
                {
                    xy[2 * i] = input.left[(size_t) (done + i)];
                    xy[2 * i + 1] = input.right[(size_t) (done + i)];
                }
                loop (sections, count, xy, length);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < length; ++i)
                    {
                        double y = ch == 0 ? input.left[(size_t) (done + i)] : input.right[(size_t) (done + i)];
                        for (int k = 0; k < count; ++k)
                            y = processBiquad (coeffs[ch][k], states[ch][k], y);
                        signal += y * y;
                        difference += (y - xy[2 * i + ch]) * (y - xy[2 * i + ch]);
                    }
                done += length;
            }
            // Adding 1e-300 keeps the log finite when the two paths agree exactly.
            EXPECT_LT (10.0 * std::log10 ((difference + 1.0e-300) / signal), -200.0) << count << " sections";
        }
}

// Runs that cross coefficient changes (a ramp's chunk boundaries inside one run), in every loop this
// processor has, against processBiquad switching its coefficients at the same samples: changes a
// sample apart, on one channel or both, on every section, and at the run's first and last samples.
TEST (StereoCascade, RunsTakeCoefficientChangesAtTheirSamples)
{
    MatchGrid grid;
    buildMatchGrid (grid, kHostRate);
    auto design = [&grid] (int variant, int k)
    {
        constexpr BandType types[] = { BandType::highPass, BandType::lowShelf, BandType::peak, BandType::highShelf, BandType::lowPass };
        // For example, variant 0 at section 1 gives a low shelf at 40 · 1.9² = 144.4 Hz with +6
        // dB; odd variants cut by 9 dB, and only the peak section uses Q 2.
        const double frequency = 40.0 * std::pow (1.9, variant + 2 * k);
        return designMatchedBiquad (grid, { types[k], frequency, variant % 2 == 0 ? 6.0 : -9.0, k == 2 ? 2.0 : shelfQ });
    };

    using Runner = void (*) (StereoBiquad*, int, double*, int, const CoefficientChange*, int);
    std::vector<std::pair<const char*, Runner>> runners { { "dispatched", &runStereoCascade } };
   #if defined(__SSE2__)
    // The plain loop takes no changes itself, so runBetweenChanges is given it as the kernel to
    // run between the changes.
    runners.push_back ({ "plain", [] (StereoBiquad* s, int count, double* xy, int n, const CoefficientChange* c, int numChanges)
                         {
                             detail::runBetweenChanges ([&] (double* samples, int m) { detail::runCascadePlain (s, count, samples, m); },
                                                        s, xy, n, c, numChanges);
                         } });
   #endif
   #if BRISAL_HAS_FUSED_CASCADE
    if (detail::hasFusedMultiplyAdd)
        runners.push_back ({ "fused", [] (StereoBiquad* s, int count, double* xy, int n, const CoefficientChange* c, int numChanges)
                             { detail::runCascadeFused (s, count, xy, n, c, numChanges); } });
   #endif

    struct Switch
    {
        // at is the sample within the 200-sample run where the new coefficients take effect.
        int at, section, channels; // channels: 1 = channel 0, 2 = channel 1, 3 = both
    };
    // The schedules are a change at sample 1; one section on channel 0 changing every 32 samples;
    // changes one sample apart, with two sections at samples 6 and 8 each; and every section at
    // sample 16 plus one at sample 199, the last sample of the run.
    const std::vector<std::vector<Switch>> schedules {
        { { 1, 0, 3 } },
        { { 32, 2, 1 }, { 64, 2, 1 }, { 96, 2, 1 } },
        { { 5, 4, 2 }, { 6, 3, 3 }, { 6, 0, 1 }, { 7, 1, 3 }, { 8, 4, 3 }, { 8, 2, 2 } },
        { { 16, 0, 3 }, { 16, 1, 3 }, { 16, 2, 3 }, { 16, 3, 3 }, { 16, 4, 3 }, { 199, 1, 3 } },
    };
    constexpr int length = 200;
    const auto input = makeSignal (Signal::noise, 2 * length);

    for (const auto& [name, runner] : runners)
        for (int count = 1; count <= EqEngine::numSections; ++count)
            for (size_t which = 0; which < schedules.size(); ++which)
            {
                BiquadCoeffs coeffs[2][EqEngine::numSections];
                BiquadState states[2][EqEngine::numSections] {};
                StereoBiquad sections[EqEngine::numSections];
                for (int ch = 0; ch < 2; ++ch)
                    for (int k = 0; k < count; ++k)
                    {
                        coeffs[ch][k] = design (ch, k);
                        sections[k].setCoefficients (ch, coeffs[ch][k]);
                    }

                // The changes of this schedule that fall on the sections in use, with the values they bring.
                std::vector<CoefficientChange> changes;
                std::vector<std::pair<int, BiquadCoeffs>> newValues[2][EqEngine::numSections];
                StereoCoefficients latest[EqEngine::numSections];
                for (int k = 0; k < count; ++k)
                    latest[k] = sections[k];
                // The initial designs used variants 0 and 1, so starting at 2 makes every change
                // bring new coefficients.
                int variant = 2;
                for (const auto& s : schedules[which])
                {
                    // Changes for sections beyond the count in use are dropped, so shorter
                    // cascades run a subset of each schedule.
                    if (s.section >= count)
                        continue;
                    for (int ch = 0; ch < 2; ++ch)
                        if ((s.channels & (1 << ch)) != 0)
                        {
                            const auto c = design (variant++, s.section);
                            latest[s.section].setCoefficients (ch, c);
                            newValues[ch][s.section].push_back ({ s.at, c });
                        }
                    changes.push_back ({ s.at, s.section, latest[s.section] });
                }

                // Two runs, the second without changes, to see the states carried on.
                alignas (16) double xy[2 * length];
                double signal = 0.0, difference = 0.0;
                for (int run = 0; run < 2; ++run)
                {
                    for (int i = 0; i < length; ++i)
                    {
                        xy[2 * i] = input.left[(size_t) (run * length + i)];
                        xy[2 * i + 1] = input.right[(size_t) (run * length + i)];
                    }
                    // Only the first run gets changes; the second passes none, to check that
                    // states and the last coefficients carry across.
                    runner (sections, count, xy, length, run == 0 ? changes.data() : nullptr, run == 0 ? (int) changes.size() : 0);

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < length; ++i)
                        {
                            double y = ch == 0 ? input.left[(size_t) (run * length + i)] : input.right[(size_t) (run * length + i)];
                            for (int k = 0; k < count; ++k)
                            {
                                // The reference switches right before the sample at that index, so
                                // a change takes effect on that very sample; the switched
                                // coefficients stay for the second run.
                                for (const auto& [at, c] : newValues[ch][k])
                                    if (run == 0 && at == i)
                                        coeffs[ch][k] = c;
                                y = processBiquad (coeffs[ch][k], states[ch][k], y);
                            }
                            signal += y * y;
                            difference += (y - xy[2 * i + ch]) * (y - xy[2 * i + ch]);
                        }
                }
                EXPECT_LT (10.0 * std::log10 ((difference + 1.0e-300) / signal), -200.0)
                    << name << ", " << count << " sections, schedule " << which;
            }
}

// IRON's curve, in every loop this processor can run, against its formula in plain double
// arithmetic, from silence to levels far beyond where the curve is flat, odd and even lengths.
TEST (SoftCurve, LoopsMatchTheFormula)
{
    using Loop = void (*) (const double*, double*, int, double);
    std::vector<Loop> loops { &addSoftCurve };
   #if defined(__SSE2__)
    loops.push_back (&detail::addSoftCurvePlain);
   #endif
   #if BRISAL_HAS_FUSED_CASCADE
    if (detail::hasFusedMultiplyAdd)
        loops.push_back (&detail::addSoftCurveFused);
   #endif

    juce::Random random (3);
    for (const auto loop : loops)
        for (const double drive : { 1.0e-5, 0.01, 0.35 })
            for (const int n : { 1, 2, 7, 64 })
            {
                alignas (16) double emphasised[128], xy[128], expected[128];
                for (int i = 0; i < 2 * n; ++i)
                {
                    // Magnitudes spread from 1e-12 to 1e12, every fifth value is exactly zero, and
                    // signs are random, covering both the near-linear and the flat parts of the
                    // curve.
                    const double scale = std::pow (10.0, random.nextDouble() * 24.0 - 12.0);
                    emphasised[i] = (i % 5 == 0 ? 0.0 : scale) * (random.nextBool() ? 1.0 : -1.0);
                    xy[i] = random.nextDouble() - 0.5;
                    const double u = drive * emphasised[i];
                    // At large u the added term nears -emphasised: drive 0.35 and 1e12 give u =
                    // 3.5e11 and (1 - 3.5e11) / 0.35 ≈ -1e12, hence a tolerance that scales with
                    // the emphasised level.
                    expected[i] = xy[i] + (u / std::sqrt (1.0 + u * u) - u) / drive;
                }
                // n counts frames, so 2n interleaved values are processed; n = 64 fills the
                // 128-value buffers.
                loop (emphasised, xy, n, drive);
                for (int i = 0; i < 2 * n; ++i)
                    EXPECT_NEAR (xy[i], expected[i], 1.0e-12 * (std::abs (expected[i]) + std::abs (emphasised[i])))
                        << "drive " << drive << ", sample " << i << " of " << n;
            }
}

TEST (HalfBandOversampler, ReportsJucesLatencyAndFactor)
{
    struct Expected
    {
        int stages;
        int factor;
        int roundedLatency;
    };
    for (const auto& e : { Expected { 1, 2, 49 }, Expected { 2, 4, 61 } })
    {
        juce::dsp::Oversampling<float> juceOs (2, (size_t) e.stages, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                               true, true);
        juceOs.initProcessing (512);
        HalfBandOversampler ours;
        ours.prepare (e.stages, 512);

        // Latencies must be exactly equal, not just close: 49 samples after rounding for one stage
        // and 61 for two, with factor 2 to the power of stages.
        EXPECT_EQ (ours.getLatencyInSamples(), juceOs.getLatencyInSamples());
        EXPECT_EQ ((int) std::lround (ours.getLatencyInSamples()), e.roundedLatency);
        EXPECT_EQ (ours.getFactor(), e.factor);
    }
}

TEST (HalfBandOversampler, ResetStartsFromSilenceLikeJuce)
{
    const auto input = makeSignal (Signal::noise, 256);
    juce::dsp::Oversampling<float> juceOs (2, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    juceOs.initProcessing (256);
    HalfBandOversampler ours;
    ours.prepare (2, 256);

    Stereo expected = input, actual = input;
    // Both oversamplers are reset before each pass and only the last pass is compared, so the
    // second pass checks that reset clears what the first pass left behind.
    for (int pass = 0; pass < 2; ++pass)
    {
        expected = input;
        actual = input;
        juceOs.reset();
        ours.reset();
        float* channels[] = { expected.left.data(), expected.right.data() };
        juce::dsp::AudioBlock<float> block (channels, 2, 256);
        juceOs.processSamplesUp (block);
        juceOs.processSamplesDown (block);
        ours.processUp (actual.left.data(), actual.right.data(), 256);
        ours.processDown (actual.left.data(), actual.right.data(), 256);
    }

    EXPECT_LT (nullDepthDb (expected, actual), -120.0);
}
} // namespace
