// Programs and saved state through a VST3 host: the program list, a program change heard while
// audio plays, and a project saved by one instance and opened in another.
#include "tests/host/Vst3Fixture.h"

#include <cmath>

namespace
{
using namespace testhost;

class Vst3Programs : public Vst3Fixture
{
protected:
    static juce::String textOf (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (64) == name)
                return p->getCurrentValueAsText();
        return "(none)";
    }

    // Plays a 1 kHz sine until the condition holds (the plug-in applies posted changes on its own
    // message thread) or a generous number of blocks has passed; records the left output.
    template <typename Condition>
    void playUntil (Condition condition, std::vector<float>& output, int maxBlocks = 2000)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;

        for (int block = 0; block < maxBlocks && ! condition(); ++block)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                const auto x = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) phase++ / kRate);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            instance->processBlock (buffer, midi);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + kBlock);
            pumpMessages (1);
        }
    }

    long phase = 0;
};

} // namespace

TEST_F (Vst3Programs, HostSeesTheFactoryPresetsAsPrograms)
{
    EXPECT_EQ (instance->getNumPrograms(), 24);
    EXPECT_EQ (instance->getProgramName (0), "Init");
    EXPECT_EQ (instance->getProgramName (1), "Mastering - Master - Open Top");
    EXPECT_EQ (instance->getProgramName (23), "Width - Width - Mono Lows");
    EXPECT_EQ (instance->getCurrentProgram(), 0);
}

TEST_F (Vst3Programs, ProgramChosenWhileAudioPlaysIsAppliedWithoutAClick)
{
    instance->setPlayConfigDetails (2, 2, kRate, kBlock);
    instance->prepareToPlay (kRate, kBlock);

    std::vector<float> output;
    int warmUp = 0;
    playUntil ([&] { return ++warmUp > 40; }, output);

    instance->setCurrentProgram (17); // "Bass - Solid Low": low shelf +2 dB, HPF 30 Hz
    playUntil ([&] { return textOf (*instance, "Low Gain") == "+2.0 dB" && textOf (*instance, "HPF") == "30 Hz"; }, output);
    int settle = 0;
    playUntil ([&] { return ++settle > 60; }, output);
    instance->releaseResources();

    EXPECT_EQ (textOf (*instance, "Low Gain"), "+2.0 dB");
    EXPECT_EQ (textOf (*instance, "HPF"), "30 Hz");
    EXPECT_EQ (instance->getCurrentProgram(), 17);

    // The change went in behind the fade: silence of at least the 50 ms hold, entered and left smoothly.
    size_t longestSilence = 0, run = 0;
    for (auto x : output)
    {
        run = x == 0.0f ? run + 1 : 0;
        longestSilence = std::max (longestSilence, run);
    }
    EXPECT_GE (longestSilence, (size_t) (0.05 * kRate));

    // The sine's own largest step is 0.5 * 2 pi * 1 kHz / 48 kHz = 0.065; a hard cut would be ~0.5.
    float largestStep = 0.0f;
    for (size_t i = 1; i < output.size(); ++i)
        largestStep = std::max (largestStep, std::abs (output[i] - output[i - 1]));
    EXPECT_LT (largestStep, 0.08f);
}

TEST_F (Vst3Programs, StateSavedThroughTheHostOpensInANewInstance)
{
    for (auto* p : instance->getParameters())
    {
        if (p->getName (64) == "Mid Gain")
            p->setValueNotifyingHost (p->getValueForText ("-4.5"));
        if (p->getName (64) == "Stereo")
            p->setValueNotifyingHost (p->getValueForText ("M/S"));
    }
    pumpMessages (50);

    juce::MemoryBlock saved;
    instance->getStateInformation (saved);

    auto reopened = createInstance();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (100);

    EXPECT_EQ (textOf (*reopened, "Mid Gain"), "-4.5 dB");
    EXPECT_EQ (textOf (*reopened, "Stereo"), "M/S");

    juce::MemoryBlock savedAgain;
    reopened->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, saved);

    reopened.reset();
}
