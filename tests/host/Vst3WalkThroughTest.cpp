// The whole-product walk through a VST3 host: JUCE's own VST3 hosting loads the built module, plays
// audio on a thread of its own, and shows the plug-in's view in a window of the host, as a DAW does.
#include "tests/host/Vst3Fixture.h"
#include "tests/support/WindowManager.h"
#include "tests/walk/WalkAudioLoop.h"
#include "tests/walk/WalkHost.h"

namespace
{
using namespace testhost;

// The window a JUCE-based host shows a plug-in's editor in: a document window with the desktop's own title
// bar, which a window manager decorates, places and focuses. Its native window is made once it has the
// editor's size: one made at the document window's first size would, under a window manager, report that
// size after the editor's and shrink the editor with it.
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& editor)
        : juce::DocumentWindow ("Walk Host", juce::Colours::darkgrey, juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton)
    {
        removeFromDesktop();
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (0, 0);
        addToDesktop();
        setVisible (true);
    }

    ~HostWindow() override { clearContentComponent(); }

    void closeButtonPressed() override {}
};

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
        if (audio.isRunning())
            return;

        instance->setPlayConfigDetails (2, 2, kRate, kBlock);
        instance->prepareToPlay (kRate, kBlock);
        audio.start (kRate, kBlock, [this, buffer = juce::AudioBuffer<float> (2, kBlock)] (const std::vector<float>& tone,
                                                                                          const std::vector<walk::WalkAudioLoop::Controller>& controllers) mutable
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, tone.data(), kBlock);

            juce::MidiBuffer midi;
            for (const auto& c : controllers)
                midi.addEvent (juce::MidiMessage::controllerEvent (c.channel, c.controller, c.value), 0);

            instance->processBlock (buffer, midi);
            return buffer.getMagnitude (0, kBlock);
        });
    }

    void stopAudio() override
    {
        if (! audio.isRunning())
            return;

        audio.stop();
        instance->releaseResources();
    }

    long blocksProcessed() const override { return audio.blocksProcessed(); }
    float outputPeak() const override { return audio.outputPeak(); }
    void sendController (int channel, int controller, int value) override { audio.queueController (channel, controller, value); }

    bool openEditor() override
    {
        editor.reset (instance->createEditorIfNeeded());
        if (editor == nullptr)
            return false;

        window = std::make_unique<HostWindow> (*editor);
        pumpMessages (300);
        return editor->getPeer() != nullptr;
    }

    void closeEditor() override
    {
        if (editor == nullptr)
            return;

        window.reset();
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
    std::unique_ptr<HostWindow> window;
    walk::WalkAudioLoop audio;
};
} // namespace

TEST_F (Vst3Walk, WalksTheWholeProductAsAUser)
{
    walk::walkThrough (*this, *setup);
}

// Typing into what the editor opens, once on the bare X server and once under a window manager, which
// moves the keyboard focus its own way. A new user: the tour opens with the first editor.
class Vst3TypedText : public Vst3Walk
{
};

TEST_F (Vst3TypedText, ReachesWhatTheEditorOpensWithoutAWindowManager)
{
    walk::typeIntoWhatTheEditorOpens (*this, *setup, "typing");
}

TEST_F (Vst3TypedText, ReachesWhatTheEditorOpensUnderAWindowManager)
{
    testx::WindowManager manager;
    ASSERT_TRUE (manager.isRunning()) << "openbox did not start";
    walk::typeIntoWhatTheEditorOpens (*this, *setup, "typing_wm");
    closeEditor();
}
