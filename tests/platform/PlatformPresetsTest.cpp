// Preset loads, stepping, A/B slots and named undo through a real processor and its platform, with
// settings and preset files in a private folder.
#include "engine/BrisalProcessor.h"
#include "platform/FactoryPresets.h"
#include "platform/Platform.h"
#include "platform/PresetLibrary.h"
#include "platform/PresetLists.h"
#include "tests/platform/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

using tessara::Platform;
using tessara::PresetBank;

namespace
{
// Compared state: the normalised value of every ranged parameter plus the current preset's name
// and bank.
struct Snapshot
{
    std::map<juce::String, float> values; // normalised
    juce::String name;
    int bank = 0;

    // Values are compared as exact floats, so an undo must restore them bit for bit.
    bool operator== (const Snapshot& other) const { return values == other.values && name == other.name && bank == other.bank; }
};

// folders is constructed before the processor and destroyed after it, so the processor's settings
// and preset files stay in the temporary folders.
struct PlatformPresets : ::testing::Test
{
    TemporaryUserFolders folders;
    BrisalProcessor processor;
    Platform& platform = processor.getPlatform();

    juce::RangedAudioParameter* param (const juce::String& id) { return processor.apvts.getParameter (id); }

    float realOf (const juce::String& id)
    {
        auto* p = param (id);
        return p->convertFrom0to1 (p->getValue());
    }

    // A change as the panel makes it: one host gesture.
    void drag (const juce::String& id, std::initializer_list<float> realValues)
    {
        // Each value is set inside one begin/end gesture pair, with a tree flush after each set.
        auto* p = param (id);
        p->beginChangeGesture();
        for (auto v : realValues)
        {
            p->setValueNotifyingHost (p->convertTo0to1 (v));
            processor.apvts.copyState(); // the tree's timer would flush in between
        }
        p->endChangeGesture();
    }

    // Reads only parameters that are RangedAudioParameter, keyed by their ids.
    Snapshot snapshot()
    {
        Snapshot s;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                s.values[ranged->paramID] = ranged->getValue();
        const auto id = platform.currentIdentity();
        s.name = id.name;
        s.bank = id.bank;
        return s;
    }

    // Saves a user preset that holds only lowGain. A failed ASSERT here ends only this helper, not
    // the calling test.
    void writeUserPreset (const juce::String& name, float lowGain)
    {
        tessara::Preset preset;
        preset.name = name;
        preset.values.set ("lowGain", lowGain);
        juce::String saved;
        ASSERT_EQ (tessara::saveUserPreset (preset, true, saved), 0);
    }
};
} // namespace

// After two drags, loading factory preset 5 must be one named undo step that restores both the
// values and the name, and redo returns to the loaded state.
TEST_F (PlatformPresets, UndoRestoresValuesAndNameAndRedoReturnsToTheLoad)
{
    drag ("lowGain", { 3.0f, 4.0f });
    const auto before = snapshot();

    ASSERT_TRUE (platform.loadFactory (5, true));
    const auto after = snapshot();
    EXPECT_EQ (after.name, tessara::factoryPresets()[5].name);
    EXPECT_FALSE (after == before);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Preset: " + after.name);

    platform.undo();
    EXPECT_EQ (snapshot(), before);
    EXPECT_TRUE (platform.canRedo());

    platform.redo();
    EXPECT_EQ (snapshot(), after);
    EXPECT_FALSE (platform.canRedo());
}

// Two gestures make two undo steps: the first undo returns to 5, the end of the first drag, and
// the second returns to the start value.
TEST_F (PlatformPresets, ADragIsOneTransaction)
{
    const auto start = realOf ("midGain");
    drag ("midGain", { 1.0f, 2.0f, 3.0f, 5.0f });
    drag ("midGain", { 6.0f, 7.0f });
    EXPECT_FLOAT_EQ (realOf ("midGain"), 7.0f);

    platform.undo();
    EXPECT_FLOAT_EQ (realOf ("midGain"), 5.0f);
    platform.undo();
    EXPECT_FLOAT_EQ (realOf ("midGain"), start);
    EXPECT_FALSE (platform.canUndo());
}

TEST_F (PlatformPresets, LoadingTheCurrentValuesRecordsOnlyTheName)
{
    // Loading and then undoing returns to the start state, leaving a redo entry in the history.
    ASSERT_TRUE (platform.loadFactory (3, false));
    platform.undo();
    const auto before = snapshot();

    // Fields are values, name and bank; the values are filled with the current values in real
    // units.
    tessara::Platform::Target same { {}, "Same", PresetBank::file };
    for (auto& [id, value] : before.values)
        same.values.set (juce::Identifier (id), param (id)->convertFrom0to1 (value));
    platform.load (same);

    // Only the identity may differ; once name and bank are copied back, the snapshots must match.
    auto after = snapshot();
    EXPECT_EQ (after.name, "Same");
    after.name = before.name;
    after.bank = before.bank;
    EXPECT_EQ (after, before);

    // Loading it again records no identity change: an empty transaction is no undo step.
    const auto steps = processor.undoManager.getUndoDescriptions().size();
    platform.load (same);
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), steps);
}

// The first switch to B copies the current values into both slots, so nothing changes; the switch
// is still an undo step.
TEST_F (PlatformPresets, FirstSwitchFillsBothSlotsWithoutChangingAParameter)
{
    drag ("highGain", { 6.0f });
    const auto onA = snapshot();

    platform.selectSlot (1);
    EXPECT_EQ (platform.currentSlot(), 1);
    EXPECT_EQ (snapshot(), onA);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "A/B: B");
    // The copy label names the direction from the current slot, B, to the other.
    EXPECT_EQ (platform.copyLabel(), juce::String (juce::CharPointer_UTF8 ("B \xe2\x86\x92 A")));

    drag ("highGain", { -4.0f });
    const auto onB = snapshot();

    // Each slot keeps its own values, and switching restores them exactly.
    platform.selectSlot (0);
    EXPECT_EQ (snapshot(), onA);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "A/B: A");

    platform.selectSlot (1);
    EXPECT_EQ (snapshot(), onB);

    // Undoing the last switch returns both the values and the current slot to A.
    platform.undo();
    EXPECT_EQ (snapshot(), onA);
    EXPECT_EQ (platform.currentSlot(), 0);
}

// Copying A to B adds no undo description. B then holds 7 even after A moves to 2.
TEST_F (PlatformPresets, CopyingASlotIsNotUndoableAndKeepsTheIdentity)
{
    drag ("iron", { 7.0f });
    platform.copySlotToOther();
    EXPECT_EQ (platform.copyLabel(), juce::String (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B")));
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "");

    drag ("iron", { 2.0f });
    platform.selectSlot (1);
    EXPECT_FLOAT_EQ (realOf ("iron"), 7.0f);
}

namespace
{
// Counts gesture begins and ends per parameter index.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    std::map<int, int> begins, ends;
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override { ++(starting ? begins : ends)[index]; }
};
} // namespace

TEST_F (PlatformPresets, HostHearsOneGesturePerChangedPresetParameterOnly)
{
    // Session parameters are set to 1 first; the load must leave them as they are.
    for (const auto* id : { "bypass", "delta", "os", "stereoEdit" })
        param (id)->setValueNotifyingHost (1.0f);

    const auto before = snapshot();
    GestureCounter counter;
    for (auto* p : processor.getParameters())
        p->addListener (&counter);

    // Each parameter the load changes gets exactly one begin/end pair, and unchanged ones get
    // none.
    ASSERT_TRUE (platform.loadFactory (7, false));

    for (auto* p : processor.getParameters())
        p->removeListener (&counter);

    const auto after = snapshot();
    int changed = 0;

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto& id = ranged->paramID;
        const auto index = p->getParameterIndex();
        const int expected = after.values.at (id) != before.values.at (id) ? 1 : 0;
        changed += expected;

        SCOPED_TRACE (id);
        EXPECT_EQ (counter.begins[index], expected);
        EXPECT_EQ (counter.ends[index], expected);

        if (tessara::isExcludedFromPresets (id))
            EXPECT_EQ (after.values.at (id), before.values.at (id));
    }

    // Preset 7 must differ from the defaults in at least three parameters, or the check proves
    // little.
    EXPECT_GE (changed, 3);
}

// The list is Init, factory presets 1 to 23, then user presets, and stepping wraps at both ends.
TEST_F (PlatformPresets, SteppingWalksTheVisibleListAndWraps)
{
    const auto& factory = tessara::factoryPresets();

    platform.step (1);
    EXPECT_EQ (platform.currentName(), factory[1].name);

    platform.loadInit();
    platform.step (-1);
    EXPECT_EQ (platform.currentName(), factory.back().name) << "no user presets: the last factory preset";

    // Stepping back from Init with user presets present lands on the last one, Beta, and loads its
    // lowGain of 4.
    writeUserPreset ("Alpha", 2.0f);
    writeUserPreset ("Beta", 4.0f);
    platform.loadInit();
    platform.step (-1);
    EXPECT_EQ (platform.currentName(), "Beta");
    EXPECT_EQ (platform.currentBank(), PresetBank::user);
    EXPECT_FLOAT_EQ (realOf ("lowGain"), 4.0f);

    platform.step (1);
    EXPECT_EQ (platform.currentName(), "Init");
    EXPECT_EQ (tessara::loadRecentPresets()[0], "U:Beta") << "Init never joins the recent list";

    // A file preset is looked for among the factory presets: unlisted, it steps to the ends.
    platform.load ({ {}, "Loose", PresetBank::file });
    platform.step (1);
    EXPECT_EQ (platform.currentName(), "Init");
    platform.load ({ {}, "Loose", PresetBank::file });
    platform.step (-1);
    EXPECT_EQ (platform.currentName(), "Beta");
}

TEST_F (PlatformPresets, HiddenPresetsAreSkippedUnlessShown)
{
    const auto& factory = tessara::factoryPresets();
    // With factory preset 1 hidden, stepping from Init skips to preset 2.
    tessara::setFactoryPresetHidden (factory[1].name, true);

    platform.step (1);
    EXPECT_EQ (platform.currentName(), factory[2].name);

    // Turning on the setting to show hidden presets brings preset 1 back into the step order.
    tessara::setShowHiddenPresets (true);
    platform.loadInit();
    platform.step (1);
    EXPECT_EQ (platform.currentName(), factory[1].name);
}

TEST_F (PlatformPresets, AnUnreadableUserFileIsSteppedOver)
{
    writeUserPreset ("Alpha", 2.0f);
    writeUserPreset ("Beta", 4.0f);
    writeUserPreset ("Gamma", 6.0f);
    // Beta's file is overwritten with text that cannot be read as a preset.
    ASSERT_TRUE (tessara::userPresetFile ("Beta").replaceWithText ("not a preset"));

    ASSERT_TRUE (platform.loadUser ("Alpha"));
    // Stepping passes over the unreadable Beta in both directions.
    platform.step (1);
    EXPECT_EQ (platform.currentName(), "Gamma");
    platform.step (-1);
    EXPECT_EQ (platform.currentName(), "Alpha");

    // loadUser fails for an unreadable file and for an empty name.
    EXPECT_FALSE (platform.loadUser ("Beta"));
    EXPECT_FALSE (platform.loadUser (""));
}

TEST_F (PlatformPresets, FilePresetLoadsByStoredNameAndUserPresetByFileName)
{
    tessara::Preset preset;
    preset.name = "Inner";
    preset.values.set ("midGain", 3.0);

    // highGain is moved first, to show that a load resets parameters missing from the file.
    drag ("highGain", { 5.0f });

    // A file outside the presets folder loads under the name stored inside it, in the file bank.
    const auto elsewhere = folders.root.getChildFile ("Outer.brisal");
    ASSERT_TRUE (tessara::writePresetFile (elsewhere, preset));
    ASSERT_TRUE (platform.loadFile (elsewhere));
    EXPECT_EQ (platform.currentName(), "Inner");
    EXPECT_EQ (platform.currentBank(), PresetBank::file);
    EXPECT_FLOAT_EQ (realOf ("midGain"), 3.0f);
    EXPECT_FLOAT_EQ (realOf ("highGain"), 0.0f) << "absent from the file: its default";

    ASSERT_TRUE (tessara::presetsFolder().createDirectory().wasOk());
    // The same file inside the presets folder loads under its file name in the user bank, and goes
    // to the top of the recent list.
    const auto inFolder = tessara::presetsFolder().getChildFile ("Outer.brisal");
    ASSERT_TRUE (tessara::writePresetFile (inFolder, preset));
    ASSERT_TRUE (platform.loadFile (inFolder));
    EXPECT_EQ (platform.currentName(), "Outer");
    EXPECT_EQ (platform.currentBank(), PresetBank::user);
    EXPECT_EQ (tessara::loadRecentPresets()[0], "U:Outer");

    EXPECT_FALSE (platform.loadFactoryByName ("No such preset"));
    // The list has entries 0 to 23, so 24 and -1 are out of range and fail.
    EXPECT_FALSE (platform.loadFactory (24, false));
    EXPECT_FALSE (platform.loadFactory (-1, false));
}

// Log-range parameters do not survive the trip real -> normalised -> real bit for bit; a difference
// of one float step left in the tree became a new undo action that discarded redo.
TEST_F (PlatformPresets, RandomPresetsKeepRedoAfterUndoAndTheNamedStepAfterRedo)
{
    // A fixed seed makes the 300 random targets repeat from run to run.
    juce::Random random (20261213);

    for (int i = 0; i < 300; ++i)
    {
        Platform::Target target;
        target.name = "R" + juce::String (i);
        target.bank = PresetBank::file;

        // Each value is drawn across the parameter's whole range, in real units.
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            {
                const auto& range = ranged->getNormalisableRange();
                target.values.set (juce::Identifier (ranged->paramID),
                                   range.convertFrom0to1 (random.nextFloat()));
            }

        platform.load (target);
        // Each step is flushed as the tree's timer would, so any value left different after a
        // round trip would show up as a new undo action.
        processor.apvts.copyState();

        SCOPED_TRACE (target.name);
        platform.undo();
        processor.apvts.copyState();
        // Redo must survive the undo, and the redo must land back on the named preset step.
        ASSERT_TRUE (platform.canRedo());

        platform.redo();
        processor.apvts.copyState();
        ASSERT_EQ (processor.undoManager.getUndoDescription(), "Preset: " + target.name);
    }
}

// While audio runs a named step waits for the fade; an unnamed drag is undone at once.
TEST_F (PlatformPresets, UndoingAPresetWaitsForTheFadeWhileAudioRuns)
{
    // An injected clock; each block advances it by 512 samples at 48 kHz, about 10.67 ms.
    double nowMs = 1000.0;
    platform.setClock ([&nowMs] { return nowMs; });
    processor.setRateAndBufferSizeDetails (48000.0, 512);

    // One block goes through the platform's audio hook and the state-change gate, as the processor
    // would do with it.
    auto block = [&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        platform.onAudioBlock (buffer, midi, false);
        platform.applyStateChangeGate (buffer.getArrayOfWritePointers(), 2, 512, 48000.0, 0, 50.0);
        nowMs += 512.0 * 1000.0 / 48000.0;
    };

    ASSERT_TRUE (platform.loadFactory (6, false));
    drag ("mix", { 50.0f });
    block();

    // The drag is undone straight away.
    platform.undo();
    EXPECT_FLOAT_EQ (realOf ("mix"), 100.0f) << "a drag is undone at once";

    // The named preset step stays pending, so the name is unchanged until blocks have run.
    platform.undo();
    EXPECT_EQ (platform.currentName(), tessara::factoryPresets()[6].name) << "waits behind the fade";

    // Four blocks with timer ticks, about 43 ms on the clock, let the fade finish and the undo
    // complete.
    for (int i = 0; i < 4; ++i)
    {
        block();
        platform.timerCallback();
    }
    EXPECT_EQ (platform.currentName(), "Init");
    EXPECT_TRUE (platform.canRedo());
}

namespace
{
// Holds the parameter tree's lock from another thread: the tree's own flush calls the tree's
// listeners with its lock held, and this listener waits there until released.
struct LockHolder : juce::ValueTree::Listener
{
    // holding is signalled once the listener is running on the flusher thread; released lets it
    // return.
    juce::WaitableEvent holding, released;
    std::atomic<bool> wasReleased { false };
    std::atomic<int> calls { 0 };

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
    {
        // Only the first change blocks, so later property changes during the same flush pass
        // straight through.
        if (calls++ > 0)
            return;
        holding.signal();
        // The wait result is true only if the main thread released it within 10 s.
        wasReleased = released.wait (10000); // only breaks a deadlock; never reached when correct
    }
};
} // namespace

// A gesture reaches the platform with the parameter's listener lock held; committing there must
// not wait for the tree's lock, which the tree holds while it notifies parameters.
TEST_F (PlatformPresets, GestureCommitDoesNotWaitForTheTreesLock)
{
    // A pending value change makes copyState write to the tree, so the listener fires on the
    // flusher thread.
    auto* gain = param ("lowGain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (5.0f));

    LockHolder holder;
    processor.apvts.state.addListener (&holder);
    // copyState runs on a second thread and stops inside the listener while the tree's lock is
    // held.
    std::thread flusher ([&] { processor.apvts.copyState(); });
    ASSERT_TRUE (holder.holding.wait (10000));

    // The gesture commits on this thread while the flusher holds the lock; a commit that waited
    // for that lock would block here until the 10 s timeout, and wasReleased would be false.
    auto* mid = param ("midGain");
    mid->beginChangeGesture();
    mid->endChangeGesture();
    holder.released.signal();
    flusher.join();
    processor.apvts.state.removeListener (&holder);

    // true means the gesture returned and the lock was released before the timeout.
    EXPECT_TRUE (holder.wasReleased.load());
}
