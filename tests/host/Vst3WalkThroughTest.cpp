// The whole-product walk through a VST3 host: JUCE's own VST3 hosting loads the built module, plays
// audio on a thread of its own, and shows the plug-in's view in a window of the host, as a DAW does.
#include "tests/host/Vst3Fixture.h"
#include "tests/walk/WalkHost.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace
{
using namespace testhost;

class Vst3Walk : public Vst3Fixture, public walk::WalkHost
{
protected:
    void SetUp() override
    {
        // Before the module is loaded and reads its settings.
        setup = std::make_unique<walk::WalkSetup>();
        Vst3Fixture::SetUp();
    }

    void TearDown() override
    {
        closeEditor();
        stopAudio();
        Vst3Fixture::TearDown();
        setup.reset();
    }

public:
    juce::String format() const override { return "vst3"; }
    juce::String formatLabel() const override { return "VST3"; }
    void pump (int ms) override { pumpMessages (ms); }

    void startAudio() override
    {
        if (audio.joinable())
            return;

        instance->setPlayConfigDetails (2, 2, kRate, kBlock);
        instance->prepareToPlay (kRate, kBlock);
        stop = false;
        audio = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, kBlock);
            double phase = 0.0;

            while (! stop.load())
            {
                for (int i = 0; i < kBlock; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / kRate)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample (c, i, 0.25f * (float) std::sin (phase));

                juce::MidiBuffer midi;
                {
                    const std::lock_guard<std::mutex> lock (midiLock);
                    for (const auto& m : pendingMidi)
                        midi.addEvent (m, 0);
                    pendingMidi.clear();
                }

                instance->processBlock (buffer, midi);
                const auto level = buffer.getMagnitude (0, kBlock);
                if (! std::isfinite (level) || level > peak.load())
                    peak.store (level);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    void stopAudio() override
    {
        if (! audio.joinable())
            return;

        stop = true;
        audio.join();
        instance->releaseResources();
    }

    long blocksProcessed() const override { return blocks.load(); }
    float outputPeak() const override { return peak.load(); }

    void sendController (int channel, int controller, int value) override
    {
        const std::lock_guard<std::mutex> lock (midiLock);
        pendingMidi.push_back (juce::MidiMessage::controllerEvent (channel, controller, value));
    }

    bool openEditor() override
    {
        editor.reset (instance->createEditorIfNeeded());
        if (editor == nullptr)
            return false;

        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpMessages (300);
        return editor->getPeer() != nullptr;
    }

    void closeEditor() override
    {
        if (editor == nullptr)
            return;

        editor.reset();
        pumpMessages (200);
    }

    juce::Rectangle<int> editorArea() override { return editor != nullptr ? editor->getScreenBounds() : juce::Rectangle<int>(); }

    juce::StringArray parameterNames() override
    {
        juce::StringArray names;
        for (auto* p : instance->getParameters())
            names.add (p->getName (64));
        return names;
    }

    juce::String parameterText (const juce::String& name) override
    {
        auto* p = parameterNamed (name);
        return p != nullptr ? p->getCurrentValueAsText() : juce::String ("(no " + name + ")");
    }

    juce::MemoryBlock saveState() override
    {
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        return saved;
    }

    bool restoreIntoNewInstance (const juce::MemoryBlock& saved) override
    {
        closeEditor();
        stopAudio();
        instance.reset();
        pumpMessages (100);
        instance = createInstance();
        if (instance == nullptr)
            return false;

        instance->setStateInformation (saved.getData(), (int) saved.getSize());
        pumpMessages (100);
        startAudio();
        return true;
    }

    std::unique_ptr<juce::XmlElement> pluginState (const juce::MemoryBlock& saved) override
    {
        const auto hostXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        const auto* component = hostXml != nullptr ? hostXml->getChildByName ("IComponent") : nullptr;
        juce::MemoryBlock chunk;
        if (component == nullptr || ! chunk.fromBase64Encoding (component->getAllSubText()))
            return {};
        return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    }

protected:
    std::unique_ptr<walk::WalkSetup> setup;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::thread audio;
    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    std::atomic<float> peak { 0.0f };
    std::mutex midiLock;
    std::vector<juce::MidiMessage> pendingMidi;
};
} // namespace

TEST_F (Vst3Walk, WalksTheWholeProductAsAUser)
{
    walk::walkThrough (*this, *setup);
}
