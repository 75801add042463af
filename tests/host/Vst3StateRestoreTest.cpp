// Host state restores as hosts and their scanners' validators make them: a value set through the
// hosted parameter, the saved state restored from the host's message thread and read back at once,
// with and without audio running on the host's audio thread.
#include "tests/host/Vst3Fixture.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
using namespace testhost;

class Vst3StateRestore : public Vst3Fixture
{
protected:
    // The continuous parameters of both sides, IRON, output and mix (indices in the host's order).
    juce::Array<juce::AudioProcessorParameter*> continuousParameters() const
    {
        juce::Array<juce::AudioProcessorParameter*> list;
        const auto& all = instance->getParameters();
        for (const int index : { 0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 23, 24, 27 })
            list.add (all[index]);
        return list;
    }

    void startAudio()
    {
        instance->setPlayConfigDetails (2, 2, kRate, kBlock);
        instance->prepareToPlay (kRate, kBlock);
        audio = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, kBlock);
            juce::MidiBuffer midi;
            while (! stopAudio)
            {
                for (int i = 0; i < kBlock; ++i)
                    buffer.setSample (0, i, 0.25f * (float) std::sin (0.05 * i)), buffer.setSample (1, i, buffer.getSample (0, i));
                instance->processBlock (buffer, midi);
                ++blocksDone;
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });
    }

    void stopAudioThread()
    {
        stopAudio = true;
        if (audio.joinable())
            audio.join();
        instance->releaseResources();
    }

    // The host hands a value set on its parameter to the plug-in with the next block it processes:
    // the restore must come after that, or the host itself delivers the old value over it.
    void waitForTwoBlocks()
    {
        const auto target = blocksDone.load() + 2;
        while (blocksDone.load() < target)
            std::this_thread::yield();
    }

    std::atomic<bool> stopAudio { false };
    std::atomic<long> blocksDone { 0 };
    std::thread audio;
};
} // namespace

// The check a validator makes, many times over: set values, save, set other values, restore, and
// read back at once. Every restore must hold the moment it returns, and the plug-in's own chunk
// must show the restored state, never a value set before the restore.
TEST_F (Vst3StateRestore, RestoredValuesHoldTheMomentTheRestoreReturns)
{
    for (const bool processing : { false, true })
    {
        instance = createInstance();
        ASSERT_NE (instance, nullptr);
        if (processing)
            startAudio();

        const auto parameters = continuousParameters();
        juce::Random random (processing ? 7 : 3);
        int valueFailures = 0, chunkFailures = 0, checks = 0;

        // A value the plug-in holds exactly: the one its own text gives back.
        auto randomLegalValue = [&] (juce::AudioProcessorParameter* p) { return p->getValueForText (p->getText (random.nextFloat(), 64)); };

        for (int round = 0; round < 300; ++round)
        {
            std::vector<float> expected;
            for (auto* p : parameters)
            {
                expected.push_back (randomLegalValue (p));
                p->setValue (expected.back());
            }

            juce::MemoryBlock saved;
            instance->getStateInformation (saved);

            for (auto* p : parameters)
                p->setValue (random.nextFloat());
            if (processing)
                waitForTwoBlocks();
            instance->setStateInformation (saved.getData(), (int) saved.getSize());

            for (int i = 0; i < parameters.size(); ++i, ++checks)
                if (std::abs (parameters[i]->getValue() - expected[(size_t) i]) > 1.0e-5f)
                    ++valueFailures;

            juce::MemoryBlock after;
            instance->getStateInformation (after);
            if (after != saved)
                ++chunkFailures;
        }

        if (processing)
            stopAudioThread();

        EXPECT_EQ (valueFailures, 0) << (processing ? "with" : "without") << " audio, of " << checks;
        EXPECT_EQ (chunkFailures, 0) << (processing ? "with" : "without") << " audio, of 300 restores";
    }
}
