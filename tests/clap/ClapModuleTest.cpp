// The built CLAP module seen through a CLAP host: entry, factory, descriptor, ports, parameters, audio,
// latency, state and the message loop.
#include "tests/clap/ClapTestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace brisal::clap;
using namespace brisal::clap::test;

namespace
{
// This rate is used both to activate the instance and to time the test signal, so one second is
// 48000 frames.
constexpr double rate = 48000.0;
constexpr std::uint32_t blockSize = 256;

// Because of startFrame, blocks made one after another continue a single signal: frame i of a
// block starting at 256 equals frame 256 + i of one long signal. The signal is a sine at frequency
// with amplitude 0.5 plus one at 7.3 × frequency with amplitude 0.1 (3212 Hz for 440), so its peak
// stays within 0.6.
std::vector<float> testSignal (std::uint32_t frames, std::uint32_t startFrame, float frequency)
{
    std::vector<float> signal (frames);

    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const auto t = static_cast<double> (startFrame + i) / rate;
        signal[i] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * frequency * t) + 0.1 * std::sin (2.0 * M_PI * 7.3 * frequency * t));
    }

    return signal;
}

/** Runs everything written to stderr during fn into a string. */
template <typename Fn>
std::string captureStderr (Fn&& fn)
{
    // Flushing first keeps text already buffered from landing in the capture.
    std::fflush (stderr);
    // mkstemp rewrites the XXXXXX in place, so the path has to be a writable array and not a
    // literal.
    char path[] = "/tmp/brisal-clap-stderr-XXXXXX";
    const int file = mkstemp (path);
    // The real stderr is saved, fd 2 is pointed at the temporary file, and the saved one is
    // restored after fn and a second flush. That flush makes sure buffered output reaches the file
    // first.
    const int saved = dup (2);
    dup2 (file, 2);
    fn();
    std::fflush (stderr);
    dup2 (saved, 2);
    close (saved);
    close (file);

    // The file is read back through its path after the descriptors are closed, then removed.
    std::ifstream in (path);
    std::stringstream text;
    text << in.rdbuf();
    unlink (path);
    return text.str();
}

class ClapModuleTest : public ::testing::Test
{
protected:
    TestHost host;
    // Each test gets a new instance on the fixture's host, so tests never see each other's
    // parameters or activation.
    std::unique_ptr<ClapInstance> plugin = std::make_unique<ClapInstance> (module(), host);

    // The values go through flush, which works while the instance is not active. This lets tests
    // set parameters before activate.
    void setParameters (std::initializer_list<std::pair<const char*, double>> values)
    {
        InputEventList events;

        for (auto [name, value] : values)
            events.addParameterValue (plugin->parameterIdNamed (name), value);

        plugin->flush (events);
    }

    /** Feeds signal through the active plug-in, one channel layout, and returns everything it played. */
    std::vector<std::vector<float>> play (int inputChannels, int outputChannels, std::uint32_t totalFrames)
    {
        // Blocks are always blockSize frames, so the total rounds up: 48000 frames is 187.5
        // blocks, and 188 blocks give 48128 frames.
        std::vector<std::vector<float>> played (static_cast<size_t> (outputChannels));

        for (std::uint32_t start = 0; start < totalFrames; start += blockSize)
        {
            std::vector<std::vector<float>> input;

            // Channel 0 gets the 440 Hz signal and any other channel the 1000 Hz one, each
            // starting at the block's start frame.
            for (int c = 0; c < inputChannels; ++c)
                input.push_back (testSignal (blockSize, start, c == 0 ? 440.0f : 1000.0f));

            const auto output = plugin->process (input, outputChannels);

            for (int c = 0; c < outputChannels; ++c)
                played[(size_t) c].insert (played[(size_t) c].end(), output[(size_t) c].begin(), output[(size_t) c].end());

            // A main-loop pass after each block lets main-thread work such as timers and messages
            // run, as it would in a host.
            host.runMainLoopOnce (plugin->plugin());
        }

        return played;
    }

    /** The last half second of a channel, against the input signal delayed by the reported latency. */
    void expectAlignedCopyOfInput (const std::vector<float>& played, int inputChannel, std::uint32_t latency)
    {
        const auto frequency = inputChannel == 0 ? 440.0f : 1000.0f;
        // The input is made again over the whole played length, so index i lines up with frame i.
        const auto input = testSignal (static_cast<std::uint32_t> (played.size()), 0, frequency);
        // Only the last rate / 2 = 24000 frames are checked. With 48128 frames that starts at
        // frame 24128, well after any start-up transient, and it needs the latency to be no more
        // than that index.
        const auto firstChecked = played.size() - static_cast<size_t> (rate / 2);

        for (auto i = firstChecked; i < played.size(); ++i)
            ASSERT_NEAR (played[i], input[i - latency], 1.0e-5f) << "frame " << i << ", latency " << latency;
    }

    // Reads the latency through the instance's own latency extension, as a host would.
    std::uint32_t latency() const { return plugin->extension<PluginLatency> (latencyId)->get (&plugin->plugin()); }
};
} // namespace

//==============================================================================
TEST (ClapEntry, ExportsVersionOneAndOnlyThePluginFactory)
{
    const auto& entry = module().entry();
    EXPECT_EQ (entry.clapVersion.major, 1u);
    EXPECT_NE (entry.getFactory (pluginFactoryId), nullptr);
    // Only the plugin factory is offered: the preset discovery id and a null id both give null.
    EXPECT_EQ (entry.getFactory ("clap.preset-discovery-factory/2"), nullptr);
    EXPECT_EQ (entry.getFactory (nullptr), nullptr);

    // Reference counted: a second init and its deinit leave the module usable.
    EXPECT_TRUE (entry.init (module().path().c_str()));
    entry.deinit();
    // The factory still answers after that deinit, with its single plugin.
    EXPECT_EQ (module().factory().getPluginCount (&module().factory()), 1u);
}

TEST (ClapEntry, DescriptorNamesTheProduct)
{
    const auto& factory = module().factory();
    const auto* descriptor = factory.getPluginDescriptor (&factory, 0);
    ASSERT_NE (descriptor, nullptr);
    // Index 1 is past the single descriptor.
    EXPECT_EQ (factory.getPluginDescriptor (&factory, 1), nullptr);

    EXPECT_EQ (descriptor->clapVersion.major, 1u);
    EXPECT_STREQ (descriptor->id, "com.vemodsp.brisal-eq");
    EXPECT_STREQ (descriptor->name, "BRISAL EQ");
    EXPECT_STREQ (descriptor->vendor, "Vemo DSP");
    EXPECT_STREQ (descriptor->version, "1.0.2");
    EXPECT_STREQ (descriptor->description, "Three Band Broadcast EQ");

    // The three address fields are non-null empty strings, not null pointers.
    for (const auto* address : { descriptor->url, descriptor->manualUrl, descriptor->supportUrl })
    {
        ASSERT_NE (address, nullptr);
        EXPECT_STREQ (address, "");
    }

    std::vector<std::string> features;

    // Features form a null-terminated array.
    for (auto* f = descriptor->features; *f != nullptr; ++f)
        features.emplace_back (*f);

    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "equalizer", "stereo" }));
}

TEST (ClapEntry, UnknownIdGivesNoPluginAndOneWarningNamingIt)
{
    TestHost host;
    const auto& factory = module().factory();
    const Plugin* created = nullptr;

    // createPlugin runs inside the capture, so whatever it writes to stderr is collected.
    const auto written = captureStderr ([&] { created = factory.createPlugin (&factory, host.host(), "com.example.not-ours"); });

    EXPECT_EQ (created, nullptr);
    EXPECT_NE (written.find ("com.example.not-ours"), std::string::npos) << written;
    EXPECT_NE (written.find ("warning"), std::string::npos) << written;
    // Exactly one newline means the warning is a single line.
    EXPECT_EQ (std::count (written.begin(), written.end(), '\n'), 1) << written;
}

//==============================================================================
TEST_F (ClapModuleTest, OffersStereoPortsAndTheProcessorsLayoutsAsConfigs)
{
    const auto* ports = plugin->extension<PluginAudioPorts> (audioPortsId);
    ASSERT_NE (ports, nullptr);

    for (bool isInput : { true, false })
    {
        ASSERT_EQ (ports->count (&plugin->plugin(), isInput), 1u);
        AudioPortInfo info {};
        ASSERT_TRUE (ports->get (&plugin->plugin(), 0, isInput, &info));
        EXPECT_EQ (info.channelCount, 2u);
        EXPECT_STREQ (info.portType, "stereo");
        EXPECT_EQ (info.flags & audioPortIsMain, audioPortIsMain);
        EXPECT_STREQ (info.name, isInput ? "Input" : "Output");
        // Each direction has exactly one port, so index 1 is refused.
        EXPECT_FALSE (ports->get (&plugin->plugin(), 1, isInput, &info));
    }

    struct Case { const char* name; std::uint32_t inputs, outputs; const char* inputType; const char* outputType; };
    const Case cases[] = {
        { "Stereo", 2, 2, "stereo", "stereo" },
        { "Mono", 1, 1, "mono", "mono" },
        { "Mono to Stereo", 1, 2, "mono", "stereo" },
    };

    const auto* configs = plugin->extension<PluginAudioPortsConfig> (audioPortsConfigId);
    ASSERT_NE (configs, nullptr);
    // Exactly one config is listed per case below, with ids matching their indices.
    ASSERT_EQ (configs->count (&plugin->plugin()), std::size (cases));

    for (std::uint32_t i = 0; i < std::size (cases); ++i)
    {
        AudioPortsConfig config {};
        ASSERT_TRUE (configs->get (&plugin->plugin(), i, &config));
        EXPECT_EQ (config.id, i);
        EXPECT_STREQ (config.name, cases[i].name);
        EXPECT_EQ (config.inputPortCount, 1u);
        EXPECT_EQ (config.outputPortCount, 1u);
        EXPECT_TRUE (config.hasMainInput && config.hasMainOutput);
        EXPECT_EQ (config.mainInputChannelCount, cases[i].inputs);
        EXPECT_EQ (config.mainOutputChannelCount, cases[i].outputs);
        EXPECT_STREQ (config.mainInputPortType, cases[i].inputType);
        EXPECT_STREQ (config.mainOutputPortType, cases[i].outputType);

        // Selecting a config changes what the port extension reports, so each config is checked
        // through the ports' channel counts.
        ASSERT_TRUE (configs->select (&plugin->plugin(), config.id));
        AudioPortInfo input {}, output {};
        ASSERT_TRUE (ports->get (&plugin->plugin(), 0, true, &input));
        ASSERT_TRUE (ports->get (&plugin->plugin(), 0, false, &output));
        EXPECT_EQ (input.channelCount, cases[i].inputs);
        EXPECT_EQ (output.channelCount, cases[i].outputs);
    }

    // Id 3 is past the three configs.
    EXPECT_FALSE (configs->select (&plugin->plugin(), 3));

    ASSERT_TRUE (plugin->activate (rate, blockSize));
    // Once activated, even a valid config id is refused.
    EXPECT_FALSE (configs->select (&plugin->plugin(), 0)) << "layouts change only while deactivated";
}

TEST_F (ClapModuleTest, OffersOneMidiInputForControllerLearn)
{
    const auto* notes = plugin->extension<PluginNotePorts> (notePortsId);
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->count (&plugin->plugin(), true), 1u);
    EXPECT_EQ (notes->count (&plugin->plugin(), false), 0u);

    NotePortInfo info {};
    ASSERT_TRUE (notes->get (&plugin->plugin(), 0, true, &info));
    EXPECT_NE (info.supportedDialects & noteDialectMidi, 0u);
    EXPECT_EQ (info.preferredDialect, noteDialectMidi);

    // MIDI reaches the processor without disturbing the audio path.
    ASSERT_TRUE (plugin->activate (rate, blockSize));
    InputEventList events;
    // The first event is a controller change on channel 1 and the second a note-on.
    events.addMidi (0xb0, 7, 100, 3);
    events.addMidi (0x90, 60, 100, 10);
    // 0x7f has its top bit clear, so it cannot be a MIDI status byte.
    events.addMidi (0x7f, 1, 2, 11); // not a status byte: ignored
    const auto output = plugin->process ({ testSignal (blockSize, 0, 440.0f), testSignal (blockSize, 0, 440.0f) }, 2, &events);
    // The only check is that the block's output is still finite; the MIDI must not disturb audio.
    EXPECT_TRUE (std::isfinite (output[0][0]));
}

TEST_F (ClapModuleTest, ListsThirtyParametersWithStableIdsRangesAndFlags)
{
    const auto infos = plugin->parameterInfos();
    ASSERT_EQ (infos.size(), 30u);

    const char* names[] = { "Low Freq", "Low Gain", "Mid Freq", "Mid Gain", "Mid Q", "High Freq", "High Gain",
                            "HPF", "LPF", "Low Freq B", "Low Gain B", "Mid Freq B", "Mid Gain B", "Mid Q B",
                            "High Freq B", "High Gain B", "HPF B", "LPF B", "EQ In", "Step", "Range", "Stereo",
                            "Edit", "Iron", "Level", "Auto Gain", "Delta", "Mix", "Oversampling", "Bypass" };
    std::set<Id> ids;

    for (size_t i = 0; i < infos.size(); ++i)
    {
        EXPECT_STREQ (infos[i].name, names[i]);
        // Every parameter has a real id, an empty module path and a minimum of 0.
        EXPECT_NE (infos[i].id, invalidId);
        EXPECT_STREQ (infos[i].module, "");
        EXPECT_EQ (infos[i].minValue, 0.0);
        EXPECT_NE (infos[i].flags & paramIsAutomatable, 0u) << names[i];
        // Only index 29, the last one (Bypass), carries the bypass flag.
        EXPECT_EQ ((infos[i].flags & paramIsBypass) != 0, i == 29) << names[i];
        ids.insert (infos[i].id);
    }

    // Thirty distinct ids in the set means no two parameters share one.
    EXPECT_EQ (ids.size(), 30u);

    // Ids are hashes of the parameter id texts: projects saved by any build find their parameters again.
    EXPECT_EQ (plugin->parameterIdNamed ("Low Freq"), 0x3b267b73u);
    // Fixed ids for parameters at the middle and end of the list, as well as the first.
    EXPECT_EQ (plugin->parameterIdNamed ("Mid Q B"), 0x399b612au);
    EXPECT_EQ (plugin->parameterIdNamed ("Bypass"), 0x5dcb1cadu);

    // A stepped parameter runs from 0 to max in whole steps, so HPF with max 5 has six settings.
    struct Case { const char* name; bool stepped; double max; const char* defaultText; };
    const Case cases[] = {
        { "Low Freq", false, 1.0, "60 Hz" },
        { "Mid Freq", false, 1.0, "1.00 kHz" },
        { "Mid Q", false, 1.0, "1.00" },
        { "High Gain", false, 1.0, "0.0 dB" },
        { "HPF", true, 5.0, "Off" },
        { "LPF B", true, 4.0, "Off" },
        { "Step", true, 1.0, "Fine" },
        { "Stereo", true, 2.0, "ST" },
        { "Iron", false, 1.0, "5.0" },
        { "Mix", false, 1.0, "100 %" },
        { "Oversampling", true, 2.0, "2x" },
        { "EQ In", true, 1.0, nullptr },
        { "Bypass", true, 1.0, nullptr },
    };

    for (const auto& c : cases)
    {
        const auto id = plugin->parameterIdNamed (c.name);
        const auto info = *std::find_if (infos.begin(), infos.end(), [id] (auto& i) { return i.id == id; });
        EXPECT_EQ ((info.flags & paramIsStepped) != 0, c.stepped) << c.name;
        EXPECT_EQ (info.maxValue, c.max) << c.name;
        // A new instance starts every parameter at its reported default.
        EXPECT_DOUBLE_EQ (plugin->value (id), info.defaultValue) << c.name;

        // EQ In and Bypass are listed without a text, so only their flags, range and default are
        // checked.
        if (c.defaultText != nullptr)
        {
            EXPECT_EQ (plugin->text (id, info.defaultValue), c.defaultText) << c.name;
        }
    }
}

TEST_F (ClapModuleTest, ParameterSetThroughProcessEventReadsBackWithItsText)
{
    struct Case { const char* name; double hostValue; const char* text; };
    const Case cases[] = {
        { "Low Gain", 0.6, "+3.0 dB" },
        { "Mid Freq B", 0.0, "175 Hz" },
        { "Stereo", 2.0, "M/S" },
        { "HPF", 3.0, "45 Hz" },
        { "Mix", 0.5, "50 %" },
        { "Level", 0.25, "-6.0 dB" },
    };

    ASSERT_TRUE (plugin->activate (rate, blockSize));
    InputEventList events;

    // All six changes go in one event list and reach the plug-in with a single process call.
    for (const auto& c : cases)
        events.addParameterValue (plugin->parameterIdNamed (c.name), c.hostValue, 17);

    OutputEventList echoes;
    plugin->process ({ testSignal (blockSize, 0, 440.0f), testSignal (blockSize, 0, 440.0f) }, 2, &events, &echoes);

    for (const auto& c : cases)
    {
        const auto id = plugin->parameterIdNamed (c.name);
        // The value read back is the one the host sent. For example 0.6 on Low Gain shows as "+3.0
        // dB", and the stepped Stereo at 2.0 shows as "M/S".
        EXPECT_NEAR (plugin->value (id), c.hostValue, 1.0e-6) << c.name;
        EXPECT_EQ (plugin->text (id, plugin->value (id)), c.text) << c.name;
    }

    // Nothing comes back in the output events for changes the host made itself.
    EXPECT_TRUE (echoes.received.empty()) << "the host's own changes are not sent back to it";
}

TEST_F (ClapModuleTest, ParameterSetThroughFlushWhileStopped)
{
    const auto id = plugin->parameterIdNamed ("Oversampling");
    InputEventList events;
    events.addParameterValue (id, 0.0);
    events.addParameterValue (plugin->parameterIdNamed ("Bypass"), 1.0);
    // 0x7ffffff0 matches none of the 30 ids, and flush still applies the other two events.
    events.addParameterValue (0x7ffffff0u, 1.0); // no such parameter: ignored
    plugin->flush (events);

    // Oversampling at 0 shows as "1x", applied without the instance ever being active.
    EXPECT_EQ (plugin->value (id), 0.0);
    EXPECT_EQ (plugin->text (id, 0.0), "1x");
    EXPECT_EQ (plugin->value (plugin->parameterIdNamed ("Bypass")), 1.0);
}

TEST_F (ClapModuleTest, TextToValueUsesTheParametersOwnParsing)
{
    const auto* params = plugin->extension<PluginParams> (paramsId);

    struct Case { const char* name; const char* typed; const char* shown; };
    const Case cases[] = {
        { "Mid Freq", "2 kHz", "2.00 kHz" },
        { "Low Freq", "100", "100 Hz" },
        { "Mid Gain", "-4.5", "-4.5 dB" },
        { "HPF", "70 Hz", "70 Hz" },
        { "Stereo", "L/R", "L/R" },
    };

    for (const auto& c : cases)
    {
        const auto id = plugin->parameterIdNamed (c.name);
        double value = -1.0;
        // Each case makes a round trip: the typed text gives a value, and that value's text is the
        // shown form, so "2 kHz" becomes "2.00 kHz".
        ASSERT_TRUE (params->textToValue (&plugin->plugin(), id, c.typed, &value)) << c.name;
        EXPECT_EQ (plugin->text (id, value), c.shown) << c.name;
    }

    double value = 0.0;
    // 12345 is not a parameter id, so parsing fails.
    EXPECT_FALSE (params->textToValue (&plugin->plugin(), 12345, "1", &value));
    // With only four bytes, valueToText still succeeds but keeps 3 characters plus the terminator.
    char tiny[4] = {};
    EXPECT_TRUE (params->valueToText (&plugin->plugin(), plugin->parameterIdNamed ("Mid Freq"), 0.5, tiny, sizeof (tiny)));
    EXPECT_EQ (std::string (tiny).size(), 3u) << "texts are cut to the host's buffer";
}

//==============================================================================
TEST_F (ClapModuleTest, NeutralStereoPassesTheLatencyAlignedInput)
{
    // With Iron at 0 and every other parameter at its default, the output must equal the input
    // delayed by the reported latency.
    setParameters ({ { "Iron", 0.0 } });
    ASSERT_TRUE (plugin->activate (rate, blockSize));
    // The default 2x oversampling is what makes the latency non-zero.
    EXPECT_GT (latency(), 0u) << "2x oversampling by default";

    // One second of audio, in the stereo layout that is the default.
    const auto played = play (2, 2, static_cast<std::uint32_t> (rate));
    expectAlignedCopyOfInput (played[0], 0, latency());
    expectAlignedCopyOfInput (played[1], 1, latency());
}

TEST_F (ClapModuleTest, NeutralMonoLayoutsPassTheLatencyAlignedInput)
{
    struct Case { Id config; int inputs, outputs; };
    // Config 1 is Mono and config 2 is Mono to Stereo, as listed by the ports-config test.
    const Case cases[] = { { 1, 1, 1 }, { 2, 1, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.config);
        // Each case uses a new instance, because a layout can be selected only while the instance
        // is not active.
        plugin = std::make_unique<ClapInstance> (module(), host);
        ASSERT_TRUE (plugin->extension<PluginAudioPortsConfig> (audioPortsConfigId)->select (&plugin->plugin(), c.config));
        setParameters ({ { "Iron", 0.0 } });
        ASSERT_TRUE (plugin->activate (rate, blockSize));

        const auto played = play (c.inputs, c.outputs, static_cast<std::uint32_t> (rate));

        // Each output channel is compared with channel 0's 440 Hz input, so Mono to Stereo must
        // copy the one input to both outputs.
        for (int channel = 0; channel < c.outputs; ++channel)
            expectAlignedCopyOfInput (played[(size_t) channel], 0, latency());
    }
}

TEST_F (ClapModuleTest, HostBlocksLargerThanPreparedAreProcessedWhole)
{
    // Oversampling at 0 means 1x and no latency, so output matches input frame for frame.
    setParameters ({ { "Iron", 0.0 }, { "Oversampling", 0.0 } });
    // The instance is prepared for 64-frame blocks but is given 1000-frame blocks.
    ASSERT_TRUE (plugin->activate (rate, 64));
    ASSERT_EQ (latency(), 0u);

    std::vector<float> played;

    // Twenty-four blocks of 1000 frames make 24000, and the second half, from frame 12000, is
    // checked.
    for (std::uint32_t start = 0; start < 24000; start += 1000)
    {
        const auto output = plugin->process ({ testSignal (1000, start, 440.0f), testSignal (1000, start, 1000.0f) }, 2);
        played.insert (played.end(), output[0].begin(), output[0].end());
    }

    const auto input = testSignal (static_cast<std::uint32_t> (played.size()), 0, 440.0f);

    for (size_t i = 12000; i < played.size(); ++i)
        ASSERT_NEAR (played[i], input[i], 1.0e-5f) << i;
}

TEST_F (ClapModuleTest, LatencyChangeWhileActiveAsksTheHostToRestartFromTheMainThread)
{
    ASSERT_TRUE (plugin->activate (rate, blockSize));
    const auto latencyAt2x = latency();
    // Activation itself reports the latency once.
    EXPECT_EQ (host.latencyChangedCalls, 1) << "reported while being activated";

    InputEventList toFourTimes;
    // Oversampling at 2.0 selects 4x, which has a larger latency than the default 2x.
    toFourTimes.addParameterValue (plugin->parameterIdNamed ("Oversampling"), 2.0);

    // The audio thread notices the new latency once the output has faded out for the switch (10 ms,
    // within the third block); only the main thread may ask for the restart.
    std::thread audioThread ([&] {
        // Four blocks of 256 frames are 1024 frames, about 21 ms at 48 kHz, which is past the 10
        // ms fade.
        plugin->process ({ testSignal (blockSize, 0, 440.0f), testSignal (blockSize, 0, 440.0f) }, 2, &toFourTimes);
        for (int block = 1; block < 4; ++block)
            plugin->process ({ testSignal (blockSize, 0, 440.0f), testSignal (blockSize, 0, 440.0f) }, 2);
    });
    // The thread is joined before the checks, so all four blocks have run.
    audioThread.join();

    // From the audio thread the plug-in only asked for a main-thread callback; no restart has been
    // requested yet.
    EXPECT_EQ (host.restartRequests, 0);
    EXPECT_GT (host.callbackRequests.load(), 0);
    // This one pass runs that callback, and the restart request comes from it on the test's own
    // thread.
    host.runMainLoopOnce (plugin->plugin());
    EXPECT_EQ (host.restartRequests, 1);
    EXPECT_EQ (host.restartRequestThread, std::this_thread::get_id());
    // The latency stays the same until the host deactivates and activates again.
    EXPECT_EQ (latency(), latencyAt2x) << "the reported latency holds until the restart";

    plugin->deactivate();
    ASSERT_TRUE (plugin->activate (rate, blockSize));
    EXPECT_GT (latency(), latencyAt2x);
    // Reactivating reports the new, larger latency, which is the second report in all.
    EXPECT_EQ (host.latencyChangedCalls, 2);

    host.runMainLoopOnce (plugin->plugin());
    // The pending restart was used up by the reactivation, so a later pass asks for nothing.
    EXPECT_EQ (host.restartRequests, 1) << "no second restart once the host has restarted";
}

TEST_F (ClapModuleTest, RenderModeSwitchesBetweenRealtimeAndOffline)
{
    const auto* render = plugin->extension<PluginRender> (renderId);
    ASSERT_NE (render, nullptr);
    EXPECT_FALSE (render->hasHardRealtimeRequirement (&plugin->plugin()));
    // Offline and realtime modes are both accepted; 7 is neither, so it is refused.
    EXPECT_TRUE (render->set (&plugin->plugin(), renderOffline));
    EXPECT_TRUE (render->set (&plugin->plugin(), renderRealtime));
    EXPECT_FALSE (render->set (&plugin->plugin(), 7));
}

//==============================================================================
TEST_F (ClapModuleTest, StateRestoresEveryParameterInASecondInstance)
{
    // These values cover continuous, stepped and bypass parameters, so the saved state has to
    // carry every kind.
    setParameters ({ { "Low Freq", 0.3 }, { "Mid Gain B", 0.85 }, { "Stereo", 1.0 }, { "HPF B", 4.0 },
                     { "Iron", 0.9 }, { "Oversampling", 2.0 }, { "Bypass", 1.0 }, { "Edit", 2.0 } });
    const auto saved = plugin->saveState();
    ASSERT_FALSE (saved.empty());

    ClapInstance second (module(), host);
    // The second instance shares the host, so its rescan requests show up in host.rescans.
    ASSERT_TRUE (second.loadState (saved));

    for (const auto& info : plugin->parameterInfos())
        EXPECT_NEAR (second.value (info.id), plugin->value (info.id), 1.0e-6) << info.name;

    EXPECT_FALSE (host.rescans.empty());
    // The last rescan must include values, so the host reads the restored parameters again.
    EXPECT_EQ (host.rescans.back() & paramRescanValues, paramRescanValues) << "the host re-reads restored values";
}

TEST_F (ClapModuleTest, EmptyOrFailingStateStreamChangesNothing)
{
    const auto before = plugin->saveState();
    EXPECT_FALSE (plugin->loadState ({}));

    // A read that returns -1 tells the plug-in the stream failed.
    InputStream failing { nullptr, [] (const InputStream*, void*, std::uint64_t) -> std::int64_t { return -1; } };
    EXPECT_FALSE (plugin->extension<PluginState> (stateId)->load (&plugin->plugin(), &failing));

    // The state saved before and after the two failed loads must be identical byte for byte.
    EXPECT_EQ (plugin->saveState(), before);
}

//==============================================================================
TEST (ClapMessageLoop, RunsOnTheHostsDescriptorsAndTimerAndLeavesNothingBehind)
{
    TestHost host;

    {
        ClapInstance plugin (module(), host);
        // Init registers nothing itself; it only asks for a main-thread callback.
        EXPECT_EQ (host.registrationsRefusedDuringInit, 0) << "nothing is registered while init runs";
        EXPECT_TRUE (host.registeredFds.empty());
        EXPECT_GT (host.callbackRequests.load(), 0) << "init asks for the main-thread call that registers";

        // The first pass runs that callback, which registers a descriptor and one timer.
        host.runMainLoopOnce (plugin.plugin());
        EXPECT_FALSE (host.registeredFds.empty()) << "JUCE's message queue is watched by the host";
        ASSERT_EQ (host.registeredTimers.size(), 1u);
        // The one timer has a 10 ms period.
        EXPECT_EQ (host.registeredTimers.begin()->second, 10u);

        // The parameter tree's timer posts to JUCE's queue; the host sees the descriptor ready and hands
        // it over. Waits for that (bounded, generously for a loaded machine), it does not time it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        // The loop polls until the host has handed over a ready descriptor, giving up after 30 s
        // so a loaded machine still passes.
        while (host.handedOverFdsDrained == 0 && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            host.runMainLoopOnce (plugin.plugin());
        }

        EXPECT_GT (host.handedOverFdsDrained, 0) << "JUCE's messages run on the host's main thread";
    }

    // When the instance leaves scope, every descriptor and timer it registered is gone.
    EXPECT_TRUE (host.registeredFds.empty());
    EXPECT_TRUE (host.registeredTimers.empty());
}

TEST (ClapMessageLoop, MovesToTheNextInstanceWhenTheDrivingOneGoes)
{
    TestHost first, second;
    auto a = std::make_unique<ClapInstance> (module(), first);
    first.runMainLoopOnce (a->plugin());
    ClapInstance b (module(), second);
    second.runMainLoopOnce (b.plugin());
    EXPECT_FALSE (first.registeredFds.empty());
    // After both first passes, only the first instance's host carries the registration.
    EXPECT_TRUE (second.registeredFds.empty()) << "one host loop drives JUCE at a time";

    // Destroying the driving instance moves the descriptors and the one timer to the other host.
    a.reset();
    EXPECT_TRUE (first.registeredFds.empty());
    EXPECT_FALSE (second.registeredFds.empty());
    EXPECT_EQ (second.registeredTimers.size(), 1u);
}

TEST (ClapMessageLoop, WorksWithoutHostSupportOnItsOwnThread)
{
    // With both flags false, the host takes no registration, as the next check shows.
    TestHost bare ({ false, false });
    ClapInstance plugin (module(), bare);
    EXPECT_TRUE (bare.registeredFds.empty());

    plugin.activate (rate, blockSize);
    const auto output = plugin.process ({ testSignal (blockSize, 0, 440.0f), testSignal (blockSize, 0, 440.0f) }, 2);
    // Audio still works with the message loop running on its own thread; the last sample of
    // channel 1 must be finite.
    EXPECT_TRUE (std::isfinite (output[1][blockSize - 1]));

    // A host with support arriving later takes the loop over.
    TestHost capable;
    // A host that can take the registration, arriving later, gets it on its first pass.
    ClapInstance driven (module(), capable);
    capable.runMainLoopOnce (driven.plugin());
    EXPECT_FALSE (capable.registeredFds.empty());
}

TEST (ClapMessageLoop, InstancesComeAndGoWhileTheirTimersRunOnJucesOwnThread)
{
    // The platform's 33 ms timer fires on JUCE's own thread here; destroying an instance must never
    // meet one of its callbacks half-way (the address-sanitised run would see it).
    TestHost bare ({ false, false });
    for (int round = 0; round < 12; ++round)
    {
        ClapInstance plugin (module(), bare);
        plugin.activate (rate, blockSize);
        plugin.process ({ testSignal (blockSize, 0, 440.0f), testSignal (blockSize, 0, 440.0f) }, 2);
        // Sleeps grow from 20 ms to 53 ms, so successive instances are destroyed at different
        // points of the 33 ms timer period.
        std::this_thread::sleep_for (std::chrono::milliseconds (20 + 3 * round));
    }
    // Reaching this line without a crash or sanitizer report is the test.
    SUCCEED();
}
