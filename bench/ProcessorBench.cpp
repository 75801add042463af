// Cost of the processor's block at 48 kHz, 512-sample stereo blocks, for each oversampling factor.
// "speed" is seconds of audio per second of CPU (the real-time factor); CPU time per second of audio
// is its inverse: time per block * (48000 / 512).
#include "engine/BrisalProcessor.h"

#include <benchmark/benchmark.h>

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

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kBlock; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
}

void reportSpeed (benchmark::State& state)
{
    state.counters["speed"] = benchmark::Counter ((double) kBlock / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// args: oversampling index, whether everything is on, whether a parameter moves every block
void processBlockAtFactor (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BrisalProcessor processor;
    setParameter (processor, "os", (float) state.range (0));
    if (state.range (1) != 0)
        for (const auto& [id, value] : everythingOn)
            setParameter (processor, id, value);
    processor.prepareToPlay (kRate, kBlock);

    const bool automate = state.range (2) != 0;
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    juce::Random random (1);
    int block = 0;

    for (auto _ : state)
    {
        if (automate)
        {
            state.PauseTiming();
            // Alternates between two settings far apart, so the 40 ms ramps never rest.
            setParameter (processor, "midFreq", (block++ % 8) < 4 ? 300.0f : 3000.0f);
            state.ResumeTiming();
        }
        fillNoise (buffer, random);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportSpeed (state);
}

// The oversampler alone (up and down), the floor under everything the processor does at that factor.
void bareOversampler (benchmark::State& state)
{
    const auto stages = (size_t) state.range (0);
    juce::dsp::Oversampling<float> os (2, stages, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    os.initProcessing ((size_t) kBlock);

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::Random random (1);
    for (auto _ : state)
    {
        fillNoise (buffer, random);
        juce::dsp::AudioBlock<float> block (buffer);
        auto up = os.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        os.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportSpeed (state);
}
} // namespace

BENCHMARK (processBlockAtFactor)
    ->ArgNames ({ "os", "allOn", "automated" })
    ->Args ({ 0, 0, 0 })->Args ({ 1, 0, 0 })->Args ({ 2, 0, 0 })
    ->Args ({ 0, 1, 0 })->Args ({ 1, 1, 0 })->Args ({ 2, 1, 0 })
    ->Args ({ 0, 1, 1 })->Args ({ 1, 1, 1 })->Args ({ 2, 1, 1 })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (bareOversampler)->ArgName ("stages")->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
