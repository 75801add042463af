// MIDI controller learn through the processor's blocks and the platform's timer: learning, values
// snapped to legal steps, the map in the host state, and long controller streams in undo.
#include "engine/BrisalProcessor.h"
#include "platform/Platform.h"
#include "platform/StateChunk.h"
#include "tests/platform/MessagePump.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
// Sample count of every block this file plays, and the block size passed to prepareToPlay.
constexpr int kBlock = 64;

// Each test builds a fresh processor prepared at 48 kHz, so learned mappings never carry over
// between tests.
struct MidiLearn : ::testing::Test
{
    BrisalProcessor processor;
    // Members are initialised in declaration order, so processor exists before these references
    // bind to its platform and MIDI map.
    tessara::Platform& platform = processor.getPlatform();
    tessara::MidiCcMap& map = platform.midiMap;

    void SetUp() override { processor.prepareToPlay (48000.0, kBlock); }

    // Converts the parameter's normalised value into its real range for the checks below.
    float realOf (const juce::String& id)
    {
        auto* p = processor.apvts.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    // Plays one silent stereo block. The MIDI buffer is copied because processBlock takes a
    // non-const reference.
    static void play (BrisalProcessor& target, const juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        buffer.clear();
        auto copy = midi;
        target.processBlock (buffer, copy);
    }

    // Sends one controller message at sample 0 of a block; the value is captured during the block
    // but applied only on the next tick.
    void cc (int channel, int controller, int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 0);
        play (processor, midi);
    }

    // Runs the platform's timer callback directly, so tests decide exactly when captured
    // controller values reach the parameters.
    void tick() { platform.timerCallback(); }

    // Serialises the processor state and parses the chunk back; the result is null when it cannot
    // be read.
    std::unique_ptr<juce::XmlElement> savedState()
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        return tessara::readStateChunk (chunk.getData(), (int) chunk.getSize());
    }
};

// Counts value changes and gesture starts only; gesture ends are ignored.
struct ValueCounter : juce::AudioProcessorParameter::Listener
{
    int changes = 0, gestures = 0;
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { gestures += starting ? 1 : 0; }
};
} // namespace

// Learning on channel 5 and then responding on channels 1 and 3 shows that a mapping is keyed by
// controller number alone.
TEST_F (MidiLearn, LearnedControllerSetsTheParameterAndIsSavedAndRestored)
{
    map.startLearn ("output");
    EXPECT_EQ (map.learnTarget(), "output");

    cc (5, 7, 127);
    tick();
    // 127 maps to the top of output's range, 12.
    EXPECT_FLOAT_EQ (realOf ("output"), 12.0f);
    EXPECT_EQ (map.learnTarget(), "");
    EXPECT_EQ (map.ccOfParam ("output"), 7);

    cc (1, 7, 64);
    tick();
    // 64 maps linearly across -12..12, to about 0.094.
    EXPECT_NEAR (realOf ("output"), -12.0f + 24.0f * 64.0f / 127.0f, 1.0e-4);

    const auto state = savedState();
    ASSERT_NE (state, nullptr);
    const auto* midi = state->getChildByName ("MIDI");
    ASSERT_NE (midi, nullptr);
    // The saved MIDI child holds exactly one CC element for the one mapping.
    ASSERT_EQ (midi->getNumChildElements(), 1);
    EXPECT_EQ (midi->getChildElement (0)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<CC cc=\"7\" param=\"output\"/>");

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);

    // A second processor restored from the chunk must respond to controller 7; value 0 maps to the
    // bottom of the range, -12.
    BrisalProcessor restored;
    restored.prepareToPlay (48000.0, kBlock);
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (restored.getPlatform().midiMap.ccOfParam ("output"), 7);

    juce::MidiBuffer zero;
    zero.addEvent (juce::MidiMessage::controllerEvent (3, 7, 0), 0);
    play (restored, zero);
    restored.getPlatform().timerCallback();
    auto* output = restored.apvts.getParameter ("output");
    EXPECT_FLOAT_EQ (output->convertFrom0to1 (output->getValue()), -12.0f);
}

// Controller 123 falls in the MIDI channel-mode range (120 to 127), so learning stays armed, no
// mapping is made and output keeps its default of 0.
TEST_F (MidiLearn, ChannelModeControllersNeitherLearnNorSet)
{
    map.startLearn ("output");
    cc (1, 123, 127);
    tick();
    EXPECT_EQ (map.learnTarget(), "output");
    EXPECT_TRUE (map.mappings().empty());
    EXPECT_FLOAT_EQ (realOf ("output"), 0.0f);
}

TEST_F (MidiLearn, TenValuesInOneTickMakeOneChange)
{
    // The listener is attached only after the learning tick, so the learning value itself is not
    // counted.
    map.startLearn ("mix");
    cc (1, 20, 0);
    tick();

    auto* mix = processor.apvts.getParameter ("mix");
    ValueCounter counter;
    mix->addListener (&counter);

    // Ten values for the same controller in one block (0, 10, ... 90, at samples 0 to 9); only the
    // last one, 90, is applied, with one change and one gesture.
    juce::MidiBuffer midi;
    for (int i = 0; i < 10; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (2, 20, 10 * i), i);
    play (processor, midi);
    tick();
    mix->removeListener (&counter);

    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (counter.gestures, 1);
    // The expected value goes through the parameter's range and back, so it includes any snapping
    // the range does.
    EXPECT_FLOAT_EQ (mix->getValue(), mix->convertTo0to1 (mix->convertFrom0to1 (90.0f / 127.0f)));
}

TEST_F (MidiLearn, ValuesSnapToTheParametersSteps)
{
    map.startLearn ("hpf");
    cc (1, 9, 64);
    tick();

    auto* hpf = processor.apvts.getParameter ("hpf");
    const auto value = hpf->getValue();
    // 64/127 is snapped onto hpf's steps, so the real value is a whole index.
    EXPECT_FLOAT_EQ (value, hpf->convertTo0to1 (hpf->convertFrom0to1 (64.0f / 127.0f)));
    EXPECT_EQ (hpf->convertFrom0to1 (value), std::round (hpf->convertFrom0to1 (value)));
}

// The second learn takes controller 7 before any tick, so the tick leaves controller 7 on lowGain
// and output with no controller.
TEST_F (MidiLearn, RelearningMovesMappingsAndRestoreValidates)
{
    map.startLearn ("output");
    cc (1, 7, 10);
    map.startLearn ("lowGain");
    cc (1, 7, 10);
    tick();
    EXPECT_EQ (map.ccOfParam ("lowGain"), 7);
    EXPECT_EQ (map.ccOfParam ("output"), -1);

    // Relearning a parameter moves it to the new controller without a tick; its old mapping is
    // dropped, leaving one entry.
    map.startLearn ("lowGain");
    cc (1, 11, 10);
    EXPECT_EQ (map.ccOfParam ("lowGain"), 11);
    EXPECT_EQ (map.mappings().size(), 1u);

    // Five entries to restore: 7 and 9 both point at mix, 120 is a channel-mode controller, 3
    // names an unknown parameter and 4 is valid.
    juce::ValueTree tree ("MIDI");
    for (const auto& [controller, id] : std::initializer_list<std::pair<int, const char*>> {
             { 7, "mix" }, { 9, "mix" }, { 120, "output" }, { 3, "noSuchParameter" }, { 4, "iron" } })
    {
        juce::ValueTree child ("CC");
        child.setProperty ("cc", controller, nullptr);
        child.setProperty ("param", id, nullptr);
        tree.appendChild (child, nullptr);
    }

    map.fromValueTree (tree);
    const auto mappings = map.mappings();
    // Only 4 to iron and 9 to mix survive, listed by ascending controller even though 9 came first
    // in the tree; for the repeated mix, the later entry won.
    ASSERT_EQ (mappings.size(), 2u);
    EXPECT_EQ (mappings[0].controller, 4);
    EXPECT_EQ (mappings[0].paramId, "iron");
    EXPECT_EQ (mappings[1].controller, 9);
    EXPECT_EQ (mappings[1].paramId, "mix");

    map.forgetParam ("mix");
    EXPECT_EQ (map.ccOfParam ("mix"), -1);
    map.clearAll();
    EXPECT_TRUE (map.mappings().empty());
}

// Thirty-two events across channels 1 to 16 and controllers 0 to 31, given straight to processMidi
// while learning is armed.
TEST_F (MidiLearn, CapturingControllersAllocatesNothing)
{
    if (! brisal::testing::canCountAllocations())
        GTEST_SKIP() << "allocations cannot be counted in this build";

    map.startLearn ("output");
    juce::MidiBuffer midi;
    for (int i = 0; i < 32; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1 + i % 16, i % 128, i), i);

    long allocations = 0;
    {
        // The counter counts only during its lifetime, so the count is read inside the block
        // before it is destroyed.
        brisal::testing::AllocationCounter counter;
        map.processMidi (midi);
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0);
}

// One controller sweeping stays one undo action (the tree merges changes of one property), so two
// controllers move alternately to fill a transaction.
TEST_F (MidiLearn, LongControllerStreamsAreSplitIntoSeveralUndoSteps)
{
    // Both controllers are learned and the tree is flushed before the history is cleared, so the
    // loop starts with an empty undo history.
    map.startLearn ("lowGain");
    cc (1, 1, 0);
    map.startLearn ("midGain");
    cc (1, 2, 0);
    tick();
    processor.apvts.copyState();
    processor.undoManager.clearUndoHistory();

    int largest = 0;
    // Four hundred blocks, each moving both controllers; the second value is offset by 64 so the
    // two controllers never carry the same value.
    for (int i = 1; i <= 400; ++i)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, (i + 64) % 128), 1);
        play (processor, midi);
        tick();
        // The flush turns each block's values into tree changes, as the tree's own timer would.
        processor.apvts.copyState();
        largest = juce::jmax (largest, processor.undoManager.getNumActionsInCurrentTransaction());
    }

    // No transaction may grow beyond the platform's split size plus two, and the stream must end
    // up as at least three undo steps.
    EXPECT_LE (largest, tessara::Platform::kUndoSplitActions + 2);
    EXPECT_GE (processor.undoManager.getUndoDescriptions().size(), 3);
}

namespace
{
struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};
} // namespace

// Change messages are delivered asynchronously, so each check pumps the message loop first.
TEST_F (MidiLearn, OnlyRealChangesOfTheMapAreAnnounced)
{
    ChangeCounter counter;
    map.changes.addChangeListener (&counter);

    // Cancelling with nothing armed, forgetting an unmapped parameter and learning an unknown id
    // change nothing, so none of them is announced; the unknown id also arms no learning.
    map.cancelLearn();
    map.forgetParam ("output");
    map.startLearn ("noSuchParameter");
    pumpMessagesFor (20);
    EXPECT_EQ (counter.count, 0);
    EXPECT_EQ (map.learnTarget(), "");

    map.startLearn ("output");
    pumpMessagesFor (20);
    EXPECT_EQ (counter.count, 1);

    cc (1, 7, 100);
    tick(); // learning completed on the audio thread is announced from the timer
    pumpMessagesFor (20);
    EXPECT_EQ (counter.count, 2);

    map.changes.removeChangeListener (&counter);
}
