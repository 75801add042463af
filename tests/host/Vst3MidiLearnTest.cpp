// MIDI learn through a VST3 host: a project holding a learned controller, then plain controller
// messages through the hosted instance's blocks (the host turns them into JUCE's controller
// parameters, the plug-in back into MIDI) move the parameter once the plug-in's own timer has run.
#include "tests/host/Vst3Fixture.h"

namespace
{
using namespace testhost;

class Vst3MidiLearn : public Vst3Fixture
{
protected:
    // A project as the host stores it, whose plug-in state holds one learned controller.
    static juce::MemoryBlock projectWithController (int controller, const char* paramId)
    {
        juce::XmlElement plugin ("BRISAL");
        plugin.setAttribute ("stateVersion", 1);
        plugin.setAttribute ("presetName", "Init");
        plugin.setAttribute ("presetBank", "factory");
        auto* cc = plugin.createNewChildElement ("MIDI")->createNewChildElement ("CC");
        cc->setAttribute ("cc", controller);
        cc->setAttribute ("param", paramId);

        juce::MemoryBlock pluginChunk;
        juce::AudioProcessor::copyXmlToBinary (plugin, pluginChunk);

        juce::XmlElement host ("VST3PluginState");
        host.createNewChildElement ("IComponent")->addTextElement (pluginChunk.toBase64Encoding());

        juce::MemoryBlock project;
        juce::AudioProcessor::copyXmlToBinary (host, project);
        return project;
    }

    // Plays blocks carrying the controller message until the condition holds or many blocks passed.
    template <typename Condition>
    void sendUntil (int channel, int controller, int value, Condition condition)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);

        for (int block = 0; block < 1000 && ! condition(); ++block)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            if (block % 4 == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 0);
            instance->processBlock (buffer, midi);
            pumpMessages (2);
        }
    }
};

} // namespace

TEST_F (Vst3MidiLearn, LearnedControllerFromTheProjectDrivesTheParameter)
{
    const auto project = projectWithController (7, "output");
    instance->setStateInformation (project.getData(), (int) project.getSize());
    pumpMessages (50);

    auto* level = parameterNamed ("Level");
    ASSERT_NE (level, nullptr);
    EXPECT_EQ (level->getCurrentValueAsText(), "0.0 dB");

    instance->setPlayConfigDetails (2, 2, kRate, kBlock);
    instance->prepareToPlay (kRate, kBlock);

    sendUntil (5, 7, 127, [&] { return level->getCurrentValueAsText() == "+12.0 dB"; });
    EXPECT_EQ (level->getCurrentValueAsText(), "+12.0 dB");

    sendUntil (1, 7, 0, [&] { return level->getCurrentValueAsText() == "-12.0 dB"; });
    EXPECT_EQ (level->getCurrentValueAsText(), "-12.0 dB");

    // An unmapped controller moves nothing.
    sendUntil (1, 8, 127, [] { return false; });
    instance->releaseResources();
    EXPECT_EQ (level->getCurrentValueAsText(), "-12.0 dB");

    // The mapping is saved with the project again.
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    const auto host = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (host, nullptr);
    const auto* component = host->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    juce::MemoryBlock pluginChunk;
    ASSERT_TRUE (pluginChunk.fromBase64Encoding (component->getAllSubText()));
    const auto plugin = juce::AudioProcessor::getXmlFromBinary (pluginChunk.getData(), (int) pluginChunk.getSize());
    ASSERT_NE (plugin, nullptr);
    const auto* midi = plugin->getChildByName ("MIDI");
    ASSERT_NE (midi, nullptr);
    ASSERT_EQ (midi->getNumChildElements(), 1);
    EXPECT_EQ (midi->getChildElement (0)->getIntAttribute ("cc", -1), 7);
    EXPECT_EQ (midi->getChildElement (0)->getStringAttribute ("param"), "output");
}
