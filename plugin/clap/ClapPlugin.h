// One CLAP plug-in instance: wraps one processor made by createPluginFilter() and translates the host's
// CLAP calls into the processor's operations.
#pragma once

#include "plugin/clap/ClapAbi.h"
#include "plugin/clap/ClapEditorWindow.h"
#include "plugin/clap/ClapMessageLoop.h"
#include "plugin/clap/ClapParameterMap.h"
#include "plugin/clap/ParameterEventQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <optional>

namespace brisal::clap
{
// Inherits the listener privately, so only the class itself can register with its processor to
// receive parameter-change and gesture callbacks.
class ClapPlugin final : private juce::AudioProcessorListener
{
public:
    // Keeps a reference to the host, so the Host object must outlive this instance.
    ClapPlugin (const Host&, const PluginDescriptor&);
    ~ClapPlugin() override;

    // Returns the address of the member, so the pointer the host holds is valid only while this
    // object lives.
    const Plugin* clapPlugin() const noexcept { return &plugin; }

    /** The main-bus layouts a host may choose through audio-ports-config, in id order. */
    enum LayoutConfig : Id { stereoToStereo = 0, monoToMono = 1, monoToStereo = 2, numLayoutConfigs = 3 };

private:
    // Maps a host-supplied Plugin pointer back to its instance; being noexcept and returning a
    // reference, it has no way to report a pointer it does not know.
    static ClapPlugin& from (const Plugin*) noexcept;

    // Plug-in object
    bool init();
    void destroy();
    bool activate (double sampleRate, std::uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    // Being noexcept, any exception escaping the block's work ends the program instead of reaching
    // the host; the same holds for flushParameters and the event helpers below.
    ProcessStatus process (const Process&) noexcept;
    const void* extension (const char* id) const;
    void onMainThread();
    /** Main thread, after init: lets this instance's host drive JUCE's message loop. */
    void joinMessageLoop();

    // Extensions
    std::uint32_t audioPortCount (bool isInput) const;
    bool audioPortInfo (std::uint32_t index, bool isInput, AudioPortInfo&) const;
    bool layoutConfigInfo (std::uint32_t index, AudioPortsConfig&) const;
    bool selectLayoutConfig (Id);
    bool parameterValue (Id, double&) const;
    void flushParameters (const InputEvents*, const OutputEvents*) noexcept;
    bool saveState (const OutputStream&);
    bool loadState (const InputStream&);
    std::uint32_t latency() const noexcept;
    bool setRenderMode (RenderMode);
    bool notePortInfo (std::uint32_t index, bool isInput, NotePortInfo&) const;

    // The editor window (X11, embedded in the host's window)
    bool createGui (const char* api, bool isFloating);
    void destroyGui();
    bool getGuiSize (std::uint32_t& width, std::uint32_t& height) const;
    bool canResizeGui() const;
    bool guiResizeHints (GuiResizeHints&) const;
    bool adjustGuiSize (std::uint32_t& width, std::uint32_t& height) const;
    bool setGuiSize (std::uint32_t width, std::uint32_t height);
    bool setGuiParent (const Window&);
    bool showGui (bool shouldShow);

    // Event handling
    void applyInputEvents (const InputEvents*, std::uint32_t fromFrame, std::uint32_t toFrame, bool takeMidi) noexcept;
    void applyParameterValue (const ParamValueEvent&) noexcept;
    void sendOutputEvents (const OutputEvents*) noexcept;
    void requestFlushFromHost();
    void noteLatencyChange() noexcept;

    // juce::AudioProcessorListener
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;

    // One const table per extension, and static, so every instance shares the same function
    // tables.
    static const PluginAudioPorts audioPortsExtension;
    static const PluginAudioPortsConfig audioPortsConfigExtension;
    static const PluginParams paramsExtension;
    static const PluginState stateExtension;
    static const PluginLatency latencyExtension;
    static const PluginRender renderExtension;
    static const PluginNotePorts notePortsExtension;
    static const PluginTimerSupport timerSupportExtension;
    static const PluginPosixFdSupport posixFdSupportExtension;
    static const PluginGui guiExtension;

    // Value-initialised, so any field the constructor leaves alone stays zero or null.
    Plugin plugin {};
    const Host& host;

    // Host extension tables, null until assigned.
    const HostParams* hostParams = nullptr;
    const HostState* hostState = nullptr;
    const HostLatency* hostLatency = nullptr;
    const HostGui* hostGui = nullptr;

    // Declared in this order so that the processor goes before the message loop, and both before JUCE.
    std::optional<juce::ScopedJuceInitialiser_GUI> juceLibrary;
    // Held in optionals so each can be created after construction and released early; as a
    // SharedResourcePointer, every live instance shares one ClapMessageLoop, which is deleted when
    // the last pointer goes.
    std::optional<juce::SharedResourcePointer<ClapMessageLoop>> messageLoop;
    // Members are destroyed in reverse order: editor window, parameter map, processor, message
    // loop, then the JUCE initialiser; moving a line here changes that teardown.
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ClapParameterMap> parameters;
    std::unique_ptr<ClapEditorWindow> editorWindow; // goes before the processor

    // push refuses an event once 2048 are waiting, and pop allows only one consumer at a time.
    ParameterEventQueue outgoingEvents;
    juce::AudioBuffer<float> ioBuffer;
    juce::MidiBuffer midiBuffer;
    int midiBytesInBlock = 0;

    bool isInitialised = false;
    bool isActive = false;
    std::uint32_t maxFramesPerBlock = 0;
    int reportedLatency = 0;

    // Atomics, null or false at construction, so they can be set and read across threads without a
    // lock.
    std::atomic<juce::Thread::ThreadID> audioThread { nullptr };
    std::atomic<bool> flushRequested { false };
    std::atomic<bool> latencyChanged { false };
    std::atomic<bool> restartRequested { false };
    std::atomic<bool> parameterInfoChanged { false };
    std::atomic<bool> stateChanged { false };

    // Copying is disabled, so the address clapPlugin() returns belongs to exactly one instance.
    JUCE_DECLARE_NON_COPYABLE (ClapPlugin)
};
} // namespace brisal::clap
