// The host's program list: names, the current program, and selections from the message thread
// and from other threads.
#include "engine/BrisalProcessor.h"
#include "platform/FactoryPresets.h"
#include "platform/Platform.h"
#include "tests/platform/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>

using tessara::Platform;
using tessara::PresetBank;

namespace
{
struct Programs : ::testing::Test
{
    BrisalProcessor processor;
    Platform& platform = processor.getPlatform();

    // Maps the stored normalised value back through the parameter's own range, so expectations
    // such as 40 for lowFreq are written in the parameter's real units rather than as 0..1 values.
    float realOf (const juce::String& id)
    {
        auto* p = processor.apvts.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    // Each preset load is one named undo transaction, so the number of undo descriptions is used
    // as the count of loads since the fixture was built.
    int presetTransactions() const { return processor.undoManager.getUndoDescriptions().size(); }
};
} // namespace

TEST_F (Programs, HostSeesTwentyFourProgramsNamedByCategory)
{
    struct Case
    {
        int index;
        const char* name;
    };
    // Indices 0, 1, 19, 21 and 23 are real programs named "Category - preset". Index 24 is one
    // past the last and -1 is before the first, and both must give an empty name rather than fail.
    const Case cases[] = { { 0, "Init" }, { 1, "Mastering - Master - Open Top" }, { 19, "Guitar & Keys - Piano - Wide Air" },
                           { 21, "Acoustic - Acoustic - Sparkle" }, { 23, "Width - Width - Mono Lows" },
                           { 24, "" }, { -1, "" } };

    EXPECT_EQ (processor.getNumPrograms(), 24);
    for (const auto& c : cases)
        EXPECT_EQ (processor.getProgramName (c.index), c.name) << c.index;
}

TEST_F (Programs, CurrentProgramFollowsTheIdentity)
{
    struct Case
    {
        Platform::Identity identity;
        int program;
    };
    // Only an exact name in the factory bank maps to its program index, as 18 does here. The same
    // name in the user or file bank, the name in another letter case, and Init with slot 1 all
    // report program 0.
    const Case cases[] = { { { "Bass - Growl", PresetBank::factory, 0 }, 18 },
                           { { "Bass - Growl", PresetBank::user, 0 }, 0 },
                           { { "Bass - Growl", PresetBank::file, 0 }, 0 },
                           { { "bass - growl", PresetBank::factory, 0 }, 0 },
                           { { "Init", PresetBank::factory, 1 }, 0 } };

    for (const auto& c : cases)
    {
        platform.setIdentity (c.identity, true);
        EXPECT_EQ (processor.getCurrentProgram(), c.program) << c.identity.name;
    }
}

TEST_F (Programs, SelectingAProgramLoadsItOnceAsOneNamedStep)
{
    // Program 3 is loaded with its own values, such as lowFreq 40 and hpf 1, under one undo
    // transaction described as "Preset: " plus the program name.
    processor.setCurrentProgram (3);
    EXPECT_EQ (platform.currentName(), "Master - Low Weight");
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_EQ (realOf ("lowFreq"), 40.0f);
    EXPECT_EQ (realOf ("hpf"), 1.0f);
    ASSERT_EQ (presetTransactions(), 1);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Preset: Master - Low Weight");

    // Choosing the program already in place must not record a second transaction, so the count
    // stays at 1.
    processor.setCurrentProgram (3); // already loaded
    EXPECT_EQ (presetTransactions(), 1);
}

TEST_F (Programs, ChoosingInitWhileAUserPresetIsCurrentLoadsInit)
{
    // A user preset also reports program 0; "already loaded" must be decided by the identity.
    processor.apvts.getParameter ("midGain")->setValueNotifyingHost (0.8f);
    platform.setIdentity ({ "My Vocal", PresetBank::user, 0 }, true);
    ASSERT_EQ (processor.getCurrentProgram(), 0);

    processor.setCurrentProgram (0);
    EXPECT_EQ (platform.currentName(), "Init");
    EXPECT_EQ (platform.currentBank(), PresetBank::factory);
    EXPECT_EQ (realOf ("midGain"), 0.0f);
}

// The list covers both ends of int as well as small overshoots. None of these indices may load
// anything, even later on the message thread.
TEST_F (Programs, OutOfRangeSelectionsAreIgnored)
{
    for (int index : { -1, 24, 1000, std::numeric_limits<int>::min() })
        processor.setCurrentProgram (index);

    // Pumping afterwards shows that nothing was posted for later either; the name stays Init and
    // no transaction appears.
    pumpMessagesFor (10);
    EXPECT_EQ (platform.currentName(), "Init");
    EXPECT_EQ (presetTransactions(), 0);
}

TEST_F (Programs, SelectionsFromAnotherThreadArePostedAndCollapseIntoTheLast)
{
    // Selections made off the message thread are posted rather than applied. Two quick selections
    // collapse, so only program 7 loads and only one transaction is recorded.
    std::thread host ([this]
    {
        processor.setCurrentProgram (5);
        processor.setCurrentProgram (7);
    });
    host.join();
    // join() only ends the host thread, and the posted load has not run yet, so the name is still
    // Init.
    EXPECT_EQ (platform.currentName(), "Init"); // not before the message thread gets to it

    pumpMessagesFor (20);
    EXPECT_EQ (platform.currentName(), "Bus - Glue Shine");
    EXPECT_EQ (processor.getCurrentProgram(), 7);
    EXPECT_EQ (presetTransactions(), 1);
}

TEST_F (Programs, ProgramSessionParametersAreNeverChanged)
{
    auto* os = processor.apvts.getParameter ("os");
    auto* edit = processor.apvts.getParameter ("stereoEdit");
    // os and stereoEdit are set to 1 so that loading program 2 can be seen to leave them alone,
    // while a stored value such as highGain2 2.5 is still applied.
    os->setValueNotifyingHost (1.0f);
    edit->setValueNotifyingHost (1.0f);

    processor.setCurrentProgram (2);
    EXPECT_EQ (os->getValue(), 1.0f);
    EXPECT_EQ (edit->getValue(), 1.0f);
    EXPECT_EQ (realOf ("highGain2"), 2.5f);
}
