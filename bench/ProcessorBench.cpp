// Cost of the processor's block at 48 kHz, 512-sample stereo blocks, for each oversampling factor,
// next to the floors it is judged against: JUCE's bare oversampler with the processor's settings and,
// in the LV2-hosting build, a common parametric EQ with five IIR filters.
// "speed" is seconds of audio per second of CPU (the real-time factor); CPU time per second of audio
// is its inverse: time per block * (48000 / 512). The summary after the run gives the ratios.
#include "engine/BrisalProcessor.h"
#include "engine/BatchDesign.h"
#include "engine/FilterDesign.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

using Settings = std::vector<std::pair<const char*, float>>;

void setParameter (BrisalProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Every section of both sides active in L/R, IRON at its maximum.
const Settings everythingOn = {
    { "stMode", 1.0f },     { "iron", 10.0f },      { "autoGain", 1.0f },
    { "lowGain", 6.0f },    { "midGain", -4.0f },   { "highGain", 3.0f },   { "hpf", 2.0f },  { "lpf", 2.0f },
    { "lowGain2", -3.0f },  { "midGain2", 5.0f },   { "highGain2", -6.0f }, { "hpf2", 4.0f }, { "lpf2", 3.0f },
};

// Blocks of stereo noise made before timing starts, so that the timings hold the processing alone.
class NoiseBlocks
{
public:
    NoiseBlocks() : blocks (2, kBlock * kCount)
    {
        juce::Random random (1);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kBlock * kCount; ++i)
                blocks.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
    }

    void fill (juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, blocks, ch, next * kBlock, kBlock);
        next = (next + 1) % kCount;
    }

private:
    static constexpr int kCount = 64;
    juce::AudioBuffer<float> blocks;
    int next = 0;
};

void reportSpeed (benchmark::State& state)
{
    state.counters["speed"] = benchmark::Counter ((double) kBlock / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// args: oversampling index, whether everything is on, whether a parameter moves every block
void processBlockAtFactor (benchmark::State& state)
{
    BrisalProcessor processor;
    setParameter (processor, "os", (float) state.range (0));
    if (state.range (1) != 0)
        for (const auto& [id, value] : everythingOn)
            setParameter (processor, id, value);
    processor.prepareToPlay (kRate, kBlock);

    const bool automate = state.range (2) != 0;
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    NoiseBlocks noise;
    int block = 0;

    for (auto _ : state)
    {
        // Alternates between two settings far apart, so the 40 ms ramps never rest. The host's call
        // is timed with the block: pausing the timer would cost more than the call.
        if (automate)
            setParameter (processor, "midFreq", (block++ % 8) < 4 ? 300.0f : 3000.0f);
        noise.fill (buffer);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportSpeed (state);
}

// One redesign of the mid bell as the engine makes it while its frequency glides between the two
// settings processBlockAtFactor automates (gain -4 dB, Q 1), at 48 kHz times the argument: the cost
// of each 32-sample chunk's design while a ramp runs. Time per iteration is time per design.
void matchedDesignGlide (benchmark::State& state)
{
    using namespace brisal;
    MatchGrid grid;
    buildMatchGrid (grid, kRate * (double) state.range (0));
    constexpr int steps = 64;
    const double gain = -4.0, q = effectiveBellQ (gain, 1.0), amplitude = gainAmplitude (gain);
    double frequencies[steps];
    for (int i = 0; i < steps; ++i)
        frequencies[i] = 300.0 * std::pow (10.0, (i < steps / 2 ? i : steps - 1 - i) / (steps / 2 - 1.0));

    int step = 0;
    for (auto _ : state)
    {
        const auto coeffs = designMatchedBiquad (grid, { BandType::peak, frequencies[step], gain, q }, amplitude);
        benchmark::DoNotOptimize (coeffs);
        step = (step + 1) % steps;
    }
}

// The same glide as a ramp's chunk boundaries hand it to the EQ engine's run: 16 designs at a time,
// their frequencies given as logarithms. Time per design.
void batchedDesignGlide (benchmark::State& state)
{
    using namespace brisal;
    MatchGrid grid;
    buildMatchGrid (grid, kRate * (double) state.range (0));
    constexpr int steps = 64, batch = 16;
    const double gain = -4.0, q = effectiveBellQ (gain, 1.0), amplitude = gainAmplitude (gain);
    DesignRequest requests[steps];
    for (int i = 0; i < steps; ++i)
    {
        const double frequency = 300.0 * std::pow (10.0, (i < steps / 2 ? i : steps - 1 - i) / (steps / 2 - 1.0));
        requests[i] = { { BandType::peak, 0.0, gain, q }, amplitude, true, std::log (frequency) };
    }

    BiquadCoeffs results[batch];
    int start = 0;
    for (auto _ : state)
    {
        designMatchedBiquads (grid, requests + start, results, batch);
        benchmark::DoNotOptimize (results);
        start = (start + batch) % steps;
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * batch);
}

// The oversampler alone (up and down), the floor under everything the processor does at that factor.
void bareOversampler (benchmark::State& state)
{
    const auto stages = (size_t) state.range (0);
    juce::dsp::Oversampling<float> os (2, stages, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    os.initProcessing ((size_t) kBlock);

    juce::AudioBuffer<float> buffer (2, kBlock);
    NoiseBlocks noise;
    for (auto _ : state)
    {
        noise.fill (buffer);
        juce::dsp::AudioBlock<float> block (buffer);
        auto up = os.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        os.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportSpeed (state);
}

#if JUCE_PLUGINHOST_LV2
constexpr const char* kReferenceEqUri = "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo";

struct ReferenceFilter
{
    const char* type;
    float frequency;
    float gainDb;
};

// HPF 30 Hz, low shelf 100 Hz +2 dB, bell 1 kHz +2 dB, high shelf 8 kHz +2 dB, LPF 18 kHz.
constexpr ReferenceFilter referenceFilters[] = {
    { "Hi-pass", 30.0f, 0.0f },   { "Lo-shelf", 100.0f, 2.0f }, { "Bell", 1000.0f, 2.0f },
    { "Hi-shelf", 8000.0f, 2.0f }, { "Lo-pass", 18000.0f, 0.0f },
};

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}

bool setReferenceParameter (juce::AudioProcessor& p, const juce::String& name, const juce::String& text)
{
    auto* param = findParameter (p, name);
    if (param == nullptr)
        return false;
    param->setValueNotifyingHost (param->getValueForText (text));
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> createReferenceEq (juce::String& error)
{
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, kReferenceEqUri);
    if (found.isEmpty())
    {
        error = "not installed (Debian package lsp-plugins-lv2)";
        return nullptr;
    }

    auto instance = format.createInstanceFromDescription (*found[0], kRate, kBlock, error);
    if (instance == nullptr)
        return nullptr;

    instance->setPlayConfigDetails (2, 2, kRate, kBlock);
    instance->prepareToPlay (kRate, kBlock);

    // Set once prepared: preparing may bring up a fresh plug-in instance with its defaults.
    bool ok = true;
    for (int i = 0; i < (int) std::size (referenceFilters); ++i)
    {
        const auto& f = referenceFilters[i];
        const auto n = juce::String (i);
        ok = setReferenceParameter (*instance, "Filter type " + n, f.type) && ok;
        ok = setReferenceParameter (*instance, "Frequency " + n, juce::String (f.frequency)) && ok;
        ok = setReferenceParameter (*instance, "Gain " + n, juce::String (std::pow (10.0f, f.gainDb / 20.0f))) && ok;
    }
    if (! ok)
    {
        error = "its parameters are not the expected ones";
        return nullptr;
    }

    // The filters must be in: a 15 Hz tone (below the high-pass) has to come out clearly lower.
    juce::AudioBuffer<float> tone (2, kBlock);
    juce::MidiBuffer midi;
    double inputEnergy = 0.0, outputEnergy = 0.0;
    for (int block = 0; block < 32; ++block)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            const auto x = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 15.0 * (block * kBlock + i) / kRate));
            tone.setSample (0, i, x);
            tone.setSample (1, i, x);
            if (block >= 16)
                inputEnergy += (double) x * x;
        }
        instance->processBlock (tone, midi);
        if (block >= 16)
            outputEnergy += (double) tone.getSample (0, kBlock / 2) * tone.getSample (0, kBlock / 2) * kBlock;
    }
    if (! (outputEnergy < 0.5 * inputEnergy))
    {
        error = "its filters did not act (15 Hz passed at " + juce::String (10.0 * std::log10 (outputEnergy / inputEnergy), 1) + " dB)";
        return nullptr;
    }
    std::printf ("reference EQ: 15 Hz comes out at %.1f dB\n", 10.0 * std::log10 (outputEnergy / inputEnergy));
    instance->reset();
    return instance;
}

void referenceEq (benchmark::State& state)
{
    juce::String error;
    auto instance = createReferenceEq (error);
    if (instance == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    NoiseBlocks noise;
    for (auto _ : state)
    {
        noise.fill (buffer);
        instance->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportSpeed (state);
    instance->releaseResources();
}
#endif

// Prints every run as usual, then the real-time factors side by side with the ratios that matter
// (medians when the run has repetitions).
class SpeedSummary : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            if (run.error_occurred)
                continue;
            const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && ! isMedian)
                continue;
            const auto found = run.counters.find ("speed");
            if (found != run.counters.end())
                (isMedian ? medians : speeds)[run.run_name.str()].push_back (found->second.value);
        }
    }

    void printSummary() const
    {
        std::printf ("\nreal-time factor (audio seconds per CPU second), median of the runs\n");
        const char* factors[] = { "1x", "2x", "4x" };
        const double reference = median ("referenceEq");
        const double bare[] = { 0.0, median ("bareOversampler/stages:1"), median ("bareOversampler/stages:2") };

        std::printf ("%-4s %10s %10s %10s %12s %14s %10s\n", "", "default", "all on", "automated", "automated/", "reference", "ratio");
        std::printf ("%-4s %10s %10s %10s %12s %14s %10s\n", "", "", "", "", "all on cost", "", "all on/ref");
        for (int os = 0; os < 3; ++os)
        {
            const auto name = [os] (int allOn, int automated) {
                return "processBlockAtFactor/os:" + std::to_string (os) + "/allOn:" + std::to_string (allOn)
                     + "/automated:" + std::to_string (automated);
            };
            const double plain = median (name (0, 0));
            const double allOn = median (name (1, 0));
            const double automated = median (name (1, 1));
            const double ref = os == 0 ? reference : bare[os];
            std::printf ("%-4s %10.1f %10.1f %10.1f %12.2f %8s %5.1f %10.2f\n", factors[os], plain, allOn, automated,
                         automated > 0.0 ? allOn / automated : 0.0, os == 0 ? "LSP" : "bare os", ref,
                         ref > 0.0 ? allOn / ref : 0.0);
        }
        std::printf ("goals: 1x ratio >= 1, 2x and 4x ratio >= 0.8, automated/all-on cost <= 1.5\n");
    }

private:
    double median (const std::string& name) const
    {
        if (const auto aggregate = medians.find (name); aggregate != medians.end() && ! aggregate->second.empty())
            return aggregate->second.front();
        const auto found = speeds.find (name);
        if (found == speeds.end() || found->second.empty())
            return 0.0;
        auto values = found->second;
        std::sort (values.begin(), values.end());
        const auto n = values.size();
        return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    }

    std::map<std::string, std::vector<double>> speeds, medians;
};
} // namespace

BENCHMARK (processBlockAtFactor)
    ->ArgNames ({ "os", "allOn", "automated" })
    ->Args ({ 0, 0, 0 })->Args ({ 1, 0, 0 })->Args ({ 2, 0, 0 })
    ->Args ({ 0, 1, 0 })->Args ({ 1, 1, 0 })->Args ({ 2, 1, 0 })
    ->Args ({ 0, 1, 1 })->Args ({ 1, 1, 1 })->Args ({ 2, 1, 1 })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (bareOversampler)->ArgName ("stages")->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (matchedDesignGlide)->ArgName ("rateFactor")->Arg (1)->Arg (2)->Arg (4)->Unit (benchmark::kNanosecond);
BENCHMARK (batchedDesignGlide)->ArgName ("rateFactor")->Arg (1)->Arg (2)->Arg (4)->Unit (benchmark::kNanosecond);
#if JUCE_PLUGINHOST_LV2
BENCHMARK (referenceEq)->Unit (benchmark::kMicrosecond);
#endif

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    SpeedSummary summary;
    benchmark::RunSpecifiedBenchmarks (&summary);
    summary.printSummary();
    benchmark::Shutdown();
    return 0;
}
