// The VST3 module's editor through JUCE's own VST3 hosting, as a DAW opens it: opened and closed while
// audio runs on another thread, Delta switched off as one gesture when it closes, and grabs of the
// window from the X server at scale 1 and 2 for a person to look at.
#include "tests/clap/XWindowGrab.h"
#include "tests/host/Vst3Fixture.h"
#include "tests/support/HostGestureLog.h"
#include "tests/support/QuietSettings.h"
#include "tests/support/XWindowAtoms.h"

#include <atomic>
#include <cmath>
#include <iostream>
#include <thread>

using testhost::kBlock;
using testhost::kRate;

namespace
{
// Before the first window of this process or the module is opened, and before the module reads its
// settings: the module's editor then neither checks for updates over the network nor starts its tour,
// and writes nothing into the account running the tests.
struct EditorHostEnvironment : ::testing::Environment
{
    void SetUp() override
    {
        testx::makeWindowManagerAtoms();
        testx::answerXErrorsAsAHostDoes();
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("brisal-host-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        testsettings::writeQuietSettingsFile();
    }

    void TearDown() override { home.deleteRecursively(); }

    juce::File home;
};

[[maybe_unused]] const auto* const editorHostEnvironment = ::testing::AddGlobalTestEnvironment (new EditorHostEnvironment);

struct Vst3Editor : testhost::Vst3Fixture
{
    std::unique_ptr<juce::AudioProcessorEditor> openEditor()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());

        if (editor != nullptr)
        {
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0);
            editor->setVisible (true);
            pumpMessages (60);
        }

        return editor;
    }
};
} // namespace

TEST_F (Vst3Editor, OpensAtTheLayoutSizeAndClosesTwentyTimesWhileAudioRuns)
{
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (kRate, kBlock);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;

        while (running.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kBlock; ++i)
                    buffer.setSample (c, i, 0.25f * std::sin (0.05f * (float) i));

            instance->processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    for (int round = 0; round < 20; ++round)
    {
        auto editor = openEditor();
        ASSERT_NE (editor, nullptr) << round;
        EXPECT_EQ (editor->getWidth(), 1092);
        EXPECT_EQ (editor->getHeight(), 565);
        editor.reset();
        pumpMessages (10);
    }

    running.store (false);
    audio.join();
    EXPECT_GT (blocks.load(), 10);
    instance->releaseResources();
}

TEST_F (Vst3Editor, ClosingWithDeltaOnSendsOneGestureToTheHost)
{
    auto* delta = parameterNamed ("Delta");
    ASSERT_NE (delta, nullptr);
    delta->setValueNotifyingHost (1.0f);
    pumpMessages (50);

    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);

    testsupport::HostGestureLog log (delta->getParameterIndex());
    instance->addListener (&log);
    editor.reset();
    pumpMessages (100);
    instance->removeListener (&log);

    EXPECT_EQ (log.events.joinIntoString (" "), "begin set(0.0) end");
    EXPECT_LT (delta->getValue(), 0.5f);
}

TEST_F (Vst3Editor, GrabbedFromTheXServerAtScaleOneAndTwo)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);

    struct Shot
    {
        int width, height;
        const char* name;
    };

    for (const auto& shot : { Shot { 1092, 565, "vst3_editor_1x.png" }, Shot { 2184, 1130, "vst3_editor_2x.png" } })
    {
        if (! brisal::clap::test::fitsOnXScreen ((unsigned) shot.width, (unsigned) shot.height))
        {
            std::cout << "[ SKIPPED  ] " << shot.name << " needs a larger X screen (run under a 2560x1440 Xvfb)\n";
            continue;
        }

        editor->setSize (shot.width, shot.height);
        pumpMessages (400);
        ASSERT_NE (editor->getPeer(), nullptr);
        const auto window = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
        const auto image = brisal::clap::test::grabXWindow (window, (unsigned) shot.width, (unsigned) shot.height);
        ASSERT_TRUE (image.isValid()) << shot.name;
        EXPECT_TRUE (brisal::clap::test::saveGrab (image, shot.name));
    }

    // Whatever the resize posted runs while the window and the instance still exist.
    pumpMessages (200);
    editor.reset();
    pumpMessages (100);
}
