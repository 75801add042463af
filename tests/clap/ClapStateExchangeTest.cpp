// A project moved between the VST3 and the CLAP module keeps its settings: the VST3 module's state is
// the processor's chunk followed by the private block JUCE's VST3 client appends; the CLAP module's state
// is the processor's chunk alone, which the VST3 client hands to the processor as it is.
#include "plugin/clap/ClapStateStreams.h"
#include "tests/clap/ClapTestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace brisal::clap;
using namespace brisal::clap::test;

namespace
{
/** The processor chunk as JUCE's VST3 client stores it: private block behind, marker at the end. */
juce::MemoryBlock asVst3Chunk (const juce::MemoryBlock& processorState, bool bypassed)
{
    // The trailer starts with an eight-byte zero separator, then the serialised private ValueTree,
    // then its byte length, then the marker text.
    juce::MemoryOutputStream trailer;
    trailer.writeInt64 (0);
    juce::ValueTree privateData ("JUCEPrivateData");
    privateData.setProperty ("Bypass", bypassed, nullptr);
    privateData.writeToStream (trailer);
    // At this point the trailer holds the separator and the tree, so subtracting the separator's
    // eight bytes leaves the tree's length alone.
    trailer.writeInt64 (static_cast<juce::int64> (trailer.getDataSize() - sizeof (juce::int64)));
    trailer << "JUCEPrivateData";

    auto chunk = processorState;
    chunk.append (trailer.getData(), trailer.getDataSize());
    return chunk;
}

// Stepped CLAP values are divided by maxValue to compare with the processor's normalised value, so
// 2 with maxValue 3 compares as 0.667; other values are compared as they are.
float clapValueAsNormalised (const ClapInstance& plugin, const ParamInfo& info)
{
    const auto value = plugin.value (info.id);
    return (info.flags & paramIsStepped) != 0 ? static_cast<float> (value / info.maxValue) : static_cast<float> (value);
}

void expectSameSettings (juce::AudioProcessor& processor, const ClapInstance& plugin)
{
    const auto infos = plugin.parameterInfos();
    // Parameters are matched by index, so both sides must list them in the same order with the
    // same names; an ASSERT here leaves only this helper.
    ASSERT_EQ (static_cast<size_t> (processor.getParameters().size()), infos.size());

    for (size_t i = 0; i < infos.size(); ++i)
    {
        auto* parameter = processor.getParameters()[(int) i];
        ASSERT_EQ (parameter->getName (256), juce::String (infos[i].name));
        EXPECT_NEAR (clapValueAsNormalised (plugin, infos[i]), parameter->getValue(), 1.0e-6f) << infos[i].name;
    }
}

class ClapStateExchange : public ::testing::Test
{
protected:
    // host is declared before plugin because members are built in declaration order and the
    // instance needs the host.
    TestHost host;
    ClapInstance plugin { module(), host };
    std::unique_ptr<juce::AudioProcessor> vst3Processor { createPluginFilter() };

    void setInProcessor (const char* name, float normalised)
    {
        // Matches by display name; a name that matches nothing changes nothing.
        for (auto* parameter : vst3Processor->getParameters())
            if (parameter->getName (256) == name)
                parameter->setValueNotifyingHost (normalised);
    }
};
} // namespace

TEST_F (ClapStateExchange, Vst3ModuleStateRestoresInTheClapModule)
{
    setInProcessor ("Low Gain", 0.8f);
    setInProcessor ("Mid Freq B", 0.25f);
    setInProcessor ("Stereo", 1.0f);   // M/S
    setInProcessor ("Oversampling", 1.0f); // 4x
    setInProcessor ("Bypass", 1.0f);
    setInProcessor ("Mix", 0.4f);

    juce::MemoryBlock state;
    vst3Processor->getStateInformation (state);
    // The private block claims bypass is on, as a VST3 host's save would.
    const auto chunk = asVst3Chunk (state, true);

    const auto* bytes = static_cast<const char*> (chunk.getData());
    // Loaded through the seven-byte stream, so the plug-in has to find and skip the trailer across
    // partial reads.
    ASSERT_TRUE (plugin.loadState ({ bytes, bytes + chunk.getSize() }));
    expectSameSettings (*vst3Processor, plugin);
}

TEST_F (ClapStateExchange, ClapModuleStateRestoresInTheVst3Module)
{
    InputEventList events;
    // Values are given in the CLAP parameters' own units and applied through a flush, without
    // processing audio.
    events.addParameterValue (plugin.parameterIdNamed ("High Freq"), 0.7);
    events.addParameterValue (plugin.parameterIdNamed ("LPF B"), 3.0);
    events.addParameterValue (plugin.parameterIdNamed ("Range"), 1.0);
    events.addParameterValue (plugin.parameterIdNamed ("Iron"), 0.1);
    events.addParameterValue (plugin.parameterIdNamed ("Delta"), 1.0);
    plugin.flush (events);

    const auto saved = plugin.saveState();
    ASSERT_FALSE (saved.empty());
    // A size equal to the whole chunk means no trailer was recognised and nothing would be cut
    // off.
    EXPECT_EQ (processorStateSize (saved.data(), saved.size()), saved.size()) << "no private block in CLAP chunks";

    vst3Processor->setStateInformation (saved.data(), static_cast<int> (saved.size()));
    expectSameSettings (*vst3Processor, plugin);
}

TEST (ClapStateChunk, PrivateBlockOfTheVst3ClientIsLeftOutOnlyWhenItIsWellFormed)
{
    const juce::MemoryBlock state ("<BRISAL/>", 9);
    const auto vst3 = asVst3Chunk (state, false);

    struct Case { const char* what; juce::MemoryBlock chunk; size_t expected; };
    std::vector<Case> cases;
    cases.push_back ({ "VST3 chunk", vst3, state.getSize() });
    cases.push_back ({ "plain chunk", state, state.getSize() });
    cases.push_back ({ "empty", {}, 0 });

    auto hugeLength = vst3;
    // The length field is the eight bytes just before the fifteen-byte marker; all 0xff makes it
    // point past the chunk, so the whole chunk is kept.
    std::memset (static_cast<char*> (hugeLength.getData()) + hugeLength.getSize() - 15 - 8, 0xff, 8);
    cases.push_back ({ "length beyond the chunk", hugeLength, hugeLength.getSize() });

    auto noSeparator = vst3;
    // The first byte after the processor state is the separator's first byte; making it nonzero
    // must keep the whole chunk.
    static_cast<char*> (noSeparator.getData())[state.getSize()] = 1;
    cases.push_back ({ "separator not zero", noSeparator, noSeparator.getSize() });

    // The marker alone leaves no room for a length or separator, so nothing is cut off.
    const juce::MemoryBlock onlyMarker ("JUCEPrivateData", 15);
    cases.push_back ({ "marker alone", onlyMarker, onlyMarker.getSize() });

    for (const auto& c : cases)
        EXPECT_EQ (processorStateSize (c.chunk.getData(), c.chunk.getSize()), c.expected) << c.what;
}
