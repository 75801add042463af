// A change the plug-in makes itself reaches a CLAP host as a gesture: a learned MIDI controller moves a
// parameter on the plug-in's timer, and the host hears begin, value and end for it.
#include "tests/clap/ClapTestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace brisal::clap;
using namespace brisal::clap::test;

namespace
{
constexpr double rate = 48000.0;
constexpr std::uint32_t blockSize = 256;

// The instance's own state with one learned controller added, as a project that learned it would hold.
std::vector<char> stateWithController (const ClapInstance& plugin, int controller, const char* paramId)
{
    const auto saved = plugin.saveState();
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.data(), (int) saved.size());
    if (xml == nullptr)
        return {};

    xml->deleteAllChildElementsWithTagName ("MIDI");
    auto* cc = xml->createNewChildElement ("MIDI")->createNewChildElement ("CC");
    cc->setAttribute ("cc", controller);
    cc->setAttribute ("param", paramId);

    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
    const auto* bytes = static_cast<const char*> (chunk.getData());
    return { bytes, bytes + chunk.getSize() };
}
} // namespace

TEST (ClapMidiLearn, LearnedControllerReachesTheHostAsAGesture)
{
    TestHost host;
    ClapInstance plugin (module(), host);
    const auto output = plugin.parameterIdNamed ("Level");

    const auto state = stateWithController (plugin, 7, "output");
    ASSERT_FALSE (state.empty());
    ASSERT_TRUE (plugin.loadState (state));
    ASSERT_TRUE (plugin.activate (rate, blockSize));

    const std::vector<std::vector<float>> silence (2, std::vector<float> (blockSize, 0.0f));
    InputEventList controllerMove;
    controllerMove.addMidi (0xb3, 7, 127); // channel 4: any channel drives the mapping
    plugin.process (silence, 2, &controllerMove);

    // The host's main loop runs the plug-in's timer; each later block carries what it changed. The wait
    // polls, so its long deadline costs nothing unless the machine is loaded.
    OutputEventList heard;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    auto sawEnd = [&] {
        for (const auto& e : heard.received)
            if (e.type == eventParamGestureEnd && e.parameter == output)
                return true;
        return false;
    };

    while (! sawEnd() && std::chrono::steady_clock::now() < deadline)
    {
        host.runMainLoopOnce (plugin.plugin());
        plugin.process (silence, 2, nullptr, &heard);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    std::vector<std::uint16_t> sequence;
    double lastValue = -1.0;
    for (const auto& e : heard.received)
        if (e.parameter == output)
        {
            sequence.push_back (e.type);
            if (e.type == eventParamValue)
                lastValue = e.value;
        }

    ASSERT_GE (sequence.size(), 3u);
    EXPECT_EQ (sequence.front(), eventParamGestureBegin);
    EXPECT_EQ (sequence.back(), eventParamGestureEnd);
    EXPECT_NE (std::find (sequence.begin(), sequence.end(), eventParamValue), sequence.end());
    EXPECT_EQ (plugin.text (output, plugin.value (output)), "+12.0 dB");
    EXPECT_DOUBLE_EQ (lastValue, plugin.value (output));
}
