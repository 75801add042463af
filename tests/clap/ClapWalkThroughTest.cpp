// The whole-product walk through a CLAP host: the built module loaded through its C entry, audio on a
// thread of the host's own, the plug-in's view embedded in a host X11 window, and the host's main loop
// running the plug-in's timers and descriptors.
#include "tests/clap/ClapTestHost.h"
#include "tests/clap/XHostWindow.h"
#include "tests/support/WindowManager.h"
#include "tests/walk/WalkAudioLoop.h"
#include "tests/walk/WalkHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace brisal::clap;
using namespace brisal::clap::test;

namespace
{
// Runs the walk-through tests through the CLAP module: the fixture answers the walk host's hooks
// by making one plug-in instance through the test host, driving its audio on the walk audio loop
// and embedding its editor in an X host window. SetUp builds the walk setup before the instance
// exists. Every pump answers the host window's X events and runs one pass of the test host's main
// loop. Audio starts only on demand and is paired with activate and deactivate. Restoring state
// tears down editor, audio and instance before making a new instance on the same host.
constexpr double rate = 48000.0;
// The same rate and block size go to activate and to the audio loop, so the plug-in never gets
// more frames than the maximum it was activated with.
constexpr std::uint32_t blockSize = 256;

class ClapWalk : public ::testing::Test, public walk::WalkHost
{
protected:
    void SetUp() override
    {
        // Before the module is loaded and reads its settings.
        setup = std::make_unique<walk::WalkSetup>();
        // A single main-loop pass right after creation handles any timers, descriptors or callback
        // requests the new instance left with the host.
        plugin = std::make_unique<ClapInstance> (module(), host);
        host.runMainLoopOnce (plugin->plugin());
    }

    // Order matters: closeEditor and stopAudio both call into the instance, so they run before it
    // is reset, and the host window is reset only after the editor embedded in it has been
    // destroyed.
    void TearDown() override
    {
        closeEditor();
        stopAudio();
        plugin.reset();
        parent.reset();
        setup.reset();
    }

public:
   #if defined(__SANITIZE_ADDRESS__)
    // Address-sanitized builds report their own format name.
    juce::String format() const override { return "clap_asan"; }
   #else
    juce::String format() const override { return "clap"; }
   #endif
    juce::String formatLabel() const override { return "CLAP"; }

    // Always runs at least one pass, even for zero ms; each pass answers the host window's pending
    // X events, runs the main loop once and sleeps 2 ms, so pump (100) gives at most about 50
    // passes.
    void pump (int ms) override
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
        do
        {
            if (parent != nullptr)
                parent->handleEvents();
            host.runMainLoopOnce (plugin->plugin());
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        } while (std::chrono::steady_clock::now() < end);
    }

    void startAudio() override
    {
        // A running loop returns early, so activate is never called twice.
        if (audio.isRunning())
            return;

        // On failure the assertion returns from startAudio before the loop starts, so stopAudio
        // will not deactivate.
        ASSERT_TRUE (plugin->activate (rate, blockSize));
        // Each block gets fresh event lists, and each queued controller becomes a control-change
        // status byte on channel - 1, e.g. channel 1 gives 0xb0 and channel 16 gives 0xbf. The
        // mono tone feeds both inputs.
        audio.start (rate, (int) blockSize, [this] (const std::vector<float>& tone, const std::vector<walk::WalkAudioLoop::Controller>& controllers)
        {
            InputEventList events;
            for (const auto& c : controllers)
                events.addMidi ((std::uint8_t) (0xb0 | ((c.channel - 1) & 0x0f)), (std::uint8_t) c.controller, (std::uint8_t) c.value);

            OutputEventList heard;
            const auto out = plugin->process ({ tone, tone }, 2, &events, &heard);
            float level = 0.0f;
            for (const auto& channel : out)
                for (auto s : channel)
                    level = std::isfinite (s) ? juce::jmax (level, std::abs (s)) : s;
            return level;
        });
    }

    void stopAudio() override
    {
        if (! audio.isRunning())
            return;

        // The audio thread stops before deactivate, so process is never called on a deactivated
        // instance.
        audio.stop();
        plugin->deactivate();
    }

    long blocksProcessed() const override { return audio.blocksProcessed(); }
    float outputPeak() const override { return audio.outputPeak(); }
    void sendController (int channel, int controller, int value) override { audio.queueController (channel, controller, value); }

    // Returns false with editorOpen still unset when there is no GUI extension, no embedded X11
    // view, or the parent or show is refused. The host window is made once and reused by later
    // editors.
    bool openEditor() override
    {
        gui = plugin->extension<PluginGui> (guiId);
        if (gui == nullptr || ! gui->create (&plugin->plugin(), windowApiX11, false))
            return false;

        // A host window big enough for the largest size the walk picks (200 %).
        if (parent == nullptr)
            parent = std::make_unique<XHostWindow> (2200, 1140);

        Window window {};
        window.api = windowApiX11;
        window.x11 = parent->id();
        if (! gui->setParent (&plugin->plugin(), &window) || ! gui->show (&plugin->plugin()))
            return false;

        editorOpen = true;
        // Lets X events and the plug-in's main-loop work run before callers look at the editor.
        pump (300);
        return true;
    }

    void closeEditor() override
    {
        // Does nothing unless an editor was fully opened. Hide comes before destroy.
        if (! editorOpen)
            return;

        gui->hide (&plugin->plugin());
        gui->destroy (&plugin->plugin());
        editorOpen = false;
        pump (100);
    }

    juce::Rectangle<int> editorArea() override
    {
        std::uint32_t w = 0, h = 0;
        // The size comes from the plug-in, the position from where the X server has put the host's
        // child area. The result is empty when no editor is open or getSize fails.
        if (! editorOpen || ! gui->getSize (&plugin->plugin(), &w, &h))
            return {};
        return juce::Rectangle<int> ((int) w, (int) h).withPosition (parent->screenPosition());
    }

    juce::StringArray parameterNames() override
    {
        juce::StringArray names;
        for (const auto& info : plugin->parameterInfos())
            names.add (info.name);
        return names;
    }

    juce::String parameterText (const juce::String& name) override
    {
        // The value is formatted with the plug-in's own text conversion.
        const auto id = plugin->parameterIdNamed (name.toStdString());
        return plugin->text (id, plugin->value (id));
    }

    juce::MemoryBlock saveState() override
    {
        const auto bytes = plugin->saveState();
        return { bytes.data(), bytes.size() };
    }

    bool restoreIntoNewInstance (const juce::MemoryBlock& saved) override
    {
        // Editor and audio are stopped first because both use the old instance. The host object is
        // reused, so its counters keep counting. After a failed load the new instance stays,
        // without audio.
        closeEditor();
        stopAudio();
        plugin.reset();
        plugin = std::make_unique<ClapInstance> (module(), host);
        const auto* bytes = static_cast<const char*> (saved.getData());
        if (! plugin->loadState ({ bytes, bytes + saved.getSize() }))
            return false;
        pump (100);
        startAudio();
        return true;
    }

    std::unique_ptr<juce::XmlElement> pluginState (const juce::MemoryBlock& saved) override
    {
        // Returns null when the saved bytes are not JUCE's binary-wrapped XML.
        return juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    }

protected:
    std::unique_ptr<walk::WalkSetup> setup;

private:
    TestHost host;
    std::unique_ptr<ClapInstance> plugin;
    const PluginGui* gui = nullptr;
    std::unique_ptr<XHostWindow> parent;
    bool editorOpen = false;
    walk::WalkAudioLoop audio;
};
} // namespace

TEST_F (ClapWalk, WalksTheWholeProductAsAUser)
{
    walk::walkThrough (*this, *setup);
}

// Typing into what the editor opens, once on the bare X server and once under a window manager, which
// moves the keyboard focus its own way. A new user: the tour opens with the first editor.
class ClapTypedText : public ClapWalk
{
};

TEST_F (ClapTypedText, ReachesWhatTheEditorOpensWithoutAWindowManager)
{
    walk::typeIntoWhatTheEditorOpens (*this, *setup, "typing");
}

TEST_F (ClapTypedText, ReachesWhatTheEditorOpensUnderAWindowManager)
{
    testx::WindowManager manager;
    // The window manager runs for this test only.
    ASSERT_TRUE (manager.isRunning()) << "openbox did not start";
    walk::typeIntoWhatTheEditorOpens (*this, *setup, "typing_wm");
    // Closed here while the window manager still runs, rather than in TearDown after it has
    // stopped.
    closeEditor();
}
