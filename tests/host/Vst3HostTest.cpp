// Loads the built VST3 module through JUCE's own VST3 hosting, as a host would, and plays audio through it.
#include "tests/host/Vst3Fixture.h"

#include <cmath>

namespace
{
using namespace testhost;

// Adds nothing to the fixture, so each test below gets a freshly scanned module and a new instance
// from the fixture's SetUp.
class Vst3Host : public Vst3Fixture
{
};
} // namespace

TEST_F (Vst3Host, DescribesItselfAsTheMakerPublishesIt)
{
    // These fields come from the module's scan by findAllTypesForFile, before the instance
    // processes anything.
    EXPECT_EQ (description.name, "BRISAL EQ");
    EXPECT_EQ (description.manufacturerName, "Vemo DSP");
    EXPECT_EQ (description.version, "1.0.2");
    EXPECT_TRUE (description.category.contains ("Fx"));
    EXPECT_TRUE (description.category.contains ("EQ"));
    EXPECT_FALSE (description.isInstrument);
}

TEST_F (Vst3Host, ListsOurThirtyParametersFirstAndInOrder)
{
    // Index i of the host's list must carry names[i]; the host may list further parameters after
    // these thirty, which are not checked.
    const char* names[] = { "Low Freq", "Low Gain", "Mid Freq", "Mid Gain", "Mid Q", "High Freq", "High Gain",
                            "HPF", "LPF", "Low Freq B", "Low Gain B", "Mid Freq B", "Mid Gain B", "Mid Q B",
                            "High Freq B", "High Gain B", "HPF B", "LPF B", "EQ In", "Step", "Range", "Stereo",
                            "Edit", "Iron", "Level", "Auto Gain", "Delta", "Mix", "Oversampling", "Bypass" };
    const auto& params = instance->getParameters();
    ASSERT_GE (params.size(), 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (params[i]->getName (64), juce::String (names[i])) << i;

    // Indices 2, 23, 27 and 28 are Mid Freq, Iron, Mix and Oversampling, read at their defaults
    // right after creation.
    EXPECT_EQ (params[2]->getCurrentValueAsText(), "1.00 kHz");
    EXPECT_EQ (params[23]->getCurrentValueAsText(), "5.0");
    EXPECT_EQ (params[27]->getCurrentValueAsText(), "100 %");
    EXPECT_EQ (params[28]->getCurrentValueAsText(), "2x");
}

TEST_F (Vst3Host, NeutralSettingsPassTheInputDelayedByTheReportedLatency)
{
    auto* iron = parameterNamed ("Iron");
    ASSERT_NE (iron, nullptr);
    // IRON at zero leaves the neutral path a pure delay once the engage ramp settles, so the
    // output can be compared sample for sample.
    iron->setValueNotifyingHost (0.0f);

    // Two inputs and two outputs must be set before prepareToPlay so the buffer's two channels
    // both reach the plug-in.
    instance->setPlayConfigDetails (2, 2, kRate, kBlock);
    instance->prepareToPlay (kRate, kBlock);
    pumpMessages (100);
    const int latency = instance->getLatencySamples();
    EXPECT_EQ (latency, 49);

    // Forty blocks are 10240 samples; checking starts at block 20 (sample 5120), so i - latency
    // (at least 5071) never goes below zero.
    const int total = kBlock * 40;
    std::vector<float> input ((size_t) total);
    // A fixed seed makes the noise repeatable; nextFloat() - 0.5 keeps every sample in [-0.5,
    // 0.5).
    juce::Random random (7);
    for (auto& x : input)
        x = random.nextFloat() - 0.5f;

    std::vector<float> output;
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += kBlock)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, kBlock);
        instance->processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + kBlock);
    }
    instance->releaseResources();

    // Once the engage ramp of the initial IRON amount has settled, the path is the pure delay.
    for (int i = kBlock * 20; i < total; ++i)
        ASSERT_EQ (output[(size_t) i], input[(size_t) (i - latency)]) << i;
}

TEST_F (Vst3Host, SurvivesRatesBlockSizesAndFullParameterSweeps)
{
    struct Config { double rate; int block; };
    const Config configs[] = { { 44100.0, 1 }, { 48000.0, 64 }, { 88200.0, 511 }, { 96000.0, 1024 },
                               { 192000.0, 2048 } };
    juce::MidiBuffer midi;
    juce::Random random (3);
    auto& params = instance->getParameters();

    for (const auto& config : configs)
    {
        instance->setPlayConfigDetails (2, 2, config.rate, config.block);
        instance->prepareToPlay (config.rate, config.block);
        juce::AudioBuffer<float> buffer (2, config.block);

        // sweep / 30 runs 0 to 4, so each parameter steps through 0, 0.25, 0.5, 0.75 and 1.0; for
        // example, sweep 95 sets params[5] to 0.75.
        for (int sweep = 0; sweep < 30 * 5; ++sweep)
        {
            auto* p = params[sweep % 30];
            p->setValueNotifyingHost ((float) (sweep / 30) / 4.0f);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < config.block; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);
            instance->processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < config.block; ++i)
                {
                    const float y = buffer.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (y)) << config.rate << " " << config.block;
                    // The input never exceeds 0.5, so a magnitude of 64 can only come from a
                    // runaway filter, not from gain settings.
                    ASSERT_LT (std::abs (y), 64.0f);
                }
        }
        instance->releaseResources();
    }
}

TEST_F (Vst3Host, StateSavedByOneInstanceRestoresInAnother)
{
    auto& params = instance->getParameters();
    // The fmod wraps the ramp into [0, 1): for i = 9 it gives 1.3, stored as 0.3.
    for (int i = 0; i < 30; ++i)
        params[i]->setValueNotifyingHost (std::fmod (0.13f * (float) (i + 1), 1.0f));
    pumpMessages (100);

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages (200);

    // Text is compared rather than raw values, so parameters that snap to steps match after the
    // round trip.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (second->getParameters()[i]->getCurrentValueAsText(), params[i]->getCurrentValueAsText()) << i;
    // The second instance goes before the fixture's TearDown releases the first.
    second.reset();
}
