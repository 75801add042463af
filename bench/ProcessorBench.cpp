// Cost of the processor's block at 48 kHz, 512-sample stereo blocks, for each oversampling factor.
// Report figures as CPU time per second of audio: time per block * (48000 / 512).
#include "engine/BrisalProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

void setParameter (BrisalProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void processBlockAtFactor (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BrisalProcessor processor;
    setParameter (processor, "os", (float) state.range (0));
    processor.prepareToPlay (kRate, kBlock);

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    juce::Random random (1);
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kBlock; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["blocksPerSecondOfAudio"] = kRate / kBlock;
}
} // namespace

BENCHMARK (processBlockAtFactor)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
