// What the whole-product walk needs from a host: the plug-in loaded and running audio, its editor in a
// window on the X display, a MIDI controller, and the project state saved and restored into a new
// instance. One adapter per plug-in format supplies it; the walk itself is written once.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace walk
{
class WalkHost
{
public:
    virtual ~WalkHost() = default;

    /** "vst3" or "clap": used in the names of the screenshots. */
    virtual juce::String format() const = 0;
    /** The format's name as the plug-in reports it in its system information ("VST3", "CLAP"). */
    virtual juce::String formatLabel() const = 0;

    /** Runs the host's message loop (X events, the plug-in's timers) for about this long. */
    virtual void pump (int milliseconds) = 0;

    /** Starts the audio thread: a sine through every block, controller messages as queued. */
    virtual void startAudio() = 0;
    virtual void stopAudio() = 0;
    virtual long blocksProcessed() const = 0;
    /** The largest output sample since audio started; the walk checks it is finite and not silent. */
    virtual float outputPeak() const = 0;
    /** Queued for the next block the audio thread plays. */
    virtual void sendController (int channel, int controller, int value) = 0;

    /** Opens the editor in a window at the top-left of the screen; false when it could not. */
    virtual bool openEditor() = 0;
    virtual void closeEditor() = 0;
    /** The plug-in's view in screen coordinates, as the user sees it now. */
    virtual juce::Rectangle<int> editorArea() = 0;

    /** Parameter names in the host's order, and a parameter's value as the plug-in writes it. */
    virtual juce::StringArray parameterNames() = 0;
    virtual juce::String parameterText (const juce::String& name) = 0;

    /** The host's project data for this instance. */
    virtual juce::MemoryBlock saveState() = 0;
    /** Closes the editor, stops audio, drops the instance, makes a new one and gives it the state. */
    virtual bool restoreIntoNewInstance (const juce::MemoryBlock& state) = 0;
    /** The plug-in's own state (the XML it keeps in the project), read from what saveState gives. */
    virtual std::unique_ptr<juce::XmlElement> pluginState (const juce::MemoryBlock& state) = 0;
};

/** Where the walk's own files live: settings written before the module reads them, a stand-in for the
    desktop's opener, a local update feed. Made by each test before its host loads the module. */
class WalkSetup
{
public:
    WalkSetup();
    ~WalkSetup();

    /** The settings file the module reads (under XDG_CONFIG_HOME) and one value in it. */
    static juce::File settingsFile();
    static juce::String setting (const juce::String& key);

    /** Lines the stand-in opener was given, one per launch. */
    juce::StringArray opened() const;
    int feedRequests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

/** The walk: what a user does with the product, step by step, with what must hold after each step. */
void walkThrough (WalkHost& host, WalkSetup& setup);

/** Typing into every field and dialog the editor opens, each opened the way a user opens it; the grabs for a
    person to look at are named with shotPrefix. */
void typeIntoWhatTheEditorOpens (WalkHost& host, WalkSetup& setup, const juce::String& shotPrefix);
} // namespace walk
