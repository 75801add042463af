// The per-instance layer between the parameter tree and everything that changes many parameters
// at once: preset identity, presets, A/B slots, named undo, host programs, the host state chunk,
// MIDI learn, and whole-state changes that wait behind the audio-side fade gate so that they never click.
#pragma once

#include "platform/MidiCcMap.h"
#include "platform/PresetFile.h"
#include "platform/StateChangeGate.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <deque>
#include <functional>
#include <optional>

namespace tessara
{
/** Where the current preset comes from. */
struct PresetBank
{
    enum : int
    {
        factory = 0, // an entry of the factory list
        user = 1,    // a preset file directly inside the presets folder
        file = 2     // a preset file anywhere else
    };
};

juce::String presetBankName (int bank);

/** Exactly "user" or "file" (case-sensitive) give those banks; any other text gives factory. */
int presetBankFromString (const juce::String& text);

class Platform : public juce::AudioProcessorListener,
                 public juce::Timer,
                 public juce::AsyncUpdater
{
public:
    struct Identity
    {
        juce::String name;
        int bank = PresetBank::factory;
        int slot = 0; // 0 = A, 1 = B
    };

    struct Target
    {
        juce::NamedValueSet values; // parameter ID -> real value
        juce::String name;
        int bank = PresetBank::factory;
    };

    struct Slot
    {
        bool filled = false;
        Target target;
    };

    /** Milliseconds of a monotonic clock; replaceable so that timing can be driven by hand. */
    using Clock = std::function<double()>;

    static constexpr int kIdleTimerMs = 33;
    static constexpr int kWaitingTimerMs = 2;
    static constexpr double kMinReleaseDeadlineMs = 200.0;
    static constexpr double kMinRunningWindowMs = 100.0;
    static constexpr float kMinUiSize = 0.75f;
    static constexpr float kMaxUiSize = 2.0f;
    static constexpr int kUndoSplitActions = 256;

    Platform (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& apvts, juce::UndoManager& undoManager);
    ~Platform() override;

    /** The platform's change message: identity changes and restores. */
    juce::ChangeBroadcaster changes;

    //==============================================================================
    // Identity (any thread)
    Identity currentIdentity() const;
    juce::String currentName() const;
    int currentBank() const;
    int currentSlot() const;
    void setIdentity (const Identity& newIdentity, bool notifyHost);

    //==============================================================================
    // Host programs: the factory list, Init first
    int numPrograms() const;
    int currentProgram() const noexcept { return programIndex.load(); }
    juce::String programName (int index) const;
    void setCurrentProgram (int index);

    //==============================================================================
    // Editor scale: 0 = not set, else 0.75 to 2.0
    void setUiSize (float scale);
    float getUiSize() const noexcept { return uiSize.load(); }

    //==============================================================================
    // Host state chunk (any thread)
    void getState (juce::MemoryBlock& dest);
    void setState (const void* data, int sizeInBytes);

    //==============================================================================
    // Preset loading (message thread)
    /** Applies a target as one undoable transaction; behind the fade when it changes any value. */
    void load (const Target& target);
    /** False when the index is not in the factory list. */
    bool loadFactory (int index, bool addToRecent);
    bool loadFactoryByName (const juce::String& name);
    bool loadInit();
    /** The user preset of that name; false for the empty name or an unreadable file. */
    bool loadUser (const juce::String& name);
    /** A preset file: bank user when it lies directly in the presets folder, else bank file. */
    bool loadFile (const juce::File& file);
    /** Next (+1) or previous (-1) preset of the visible list, wrapping. */
    void step (int direction);

    //==============================================================================
    // A/B slots and undo (message thread)
    void selectSlot (int slot);
    void copySlotToOther();
    juce::String copyLabel() const;
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    static bool isStructuralTransaction (const juce::String& transactionName);

    //==============================================================================
    // Saving and preset files (message thread). Save results: 0 saved, 1 exists and may not be
    // replaced, 2 no usable name, 3 folder or file not writable.
    Preset presetForSave() const;
    int saveAsUserPreset (const juce::String& name, const PresetMeta& meta, bool allowReplace);
    int overwriteUserPreset();
    bool updatePresetMeta (const juce::String& name, const PresetMeta& meta);
    bool renamePreset (const juce::String& oldName, const juce::String& newName);
    bool removePreset (const juce::String& name);

    struct ExportResult
    {
        enum Code
        {
            exported = 0,
            failed = 1,
            askToReplace = 2 // the file exists and the user was not asked about it: ask, then call again
        };

        Code code = failed;
        juce::File file; // the path written, or the one to ask about
    };

    /** Writes the current settings to a ".brisal" file. replaceConfirmed covers exactly the path
        given: when the extension had to change and the resulting file exists, nothing is written
        and the answer names that file so the user can be asked about it. */
    ExportResult exportPresetFile (const juce::File& path, bool replaceConfirmed);

    /** The path with its extension made exactly ".brisal". */
    static juce::File withPresetExtension (const juce::File& path);

    /** MIDI controller learn. */
    MidiCcMap midiMap;

    //==============================================================================
    // Deferred operations (message thread)
    void runOrDefer (std::function<void()> operation, bool structural);
    void runPending();
    bool isAudioRunning() const noexcept;
    void timerCallback() override;

    //==============================================================================
    // Audio thread
    void onAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed) noexcept;
    void applyStateChangeGate (float* const* channels, int numChannels, int numSamples,
                               double sampleRate, int latencySamples, double holdMs) noexcept;
    void applyOutputGate (juce::AudioBuffer<float>& buffer, int latencySamples, double holdMs) noexcept;

    //==============================================================================
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override;

    void handleAsyncUpdate() override;

    /** Replaces the clock of the block timing and the release deadline. Call before audio runs. */
    void setClock (Clock clockToUse);
    const StateChangeGate& getGate() const noexcept { return gate; }

private:
    class IdentityAction;

    double now() const { return clock(); }
    const juce::Array<juce::RangedAudioParameter*>& rangedParameters() const noexcept { return parameters; }
    int programIndexFor (const Identity& id) const;
    bool isOnMessageThread() const;

    void applyPendingProgram();
    void settleRestoreOnMessageThread();
    void releaseWaitingRun();

    void commitTransaction();
    void flushParametersToTree();
    void applyWithUndo (const juce::NamedValueSet& values, const Identity& newIdentity, const juce::String& transactionName);
    void applyTarget (const Target& target);
    int countChangingParameters (const juce::NamedValueSet& values) const;
    void stepNow (int direction);
    std::optional<Target> findNeighbourPreset (int direction) const;
    void applySlot (int slot);
    Slot captureCurrent() const;
    void copySlotToOtherNow();
    void undoOrRedo (bool isUndo);
    void pushParamsToTree();

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& apvts;
    juce::UndoManager& undoManager;
    const juce::Identifier stateType;
    StateChangeGate gate;
    juce::CriticalSection lock;
    Identity identity { "Init", PresetBank::factory, 0 };
    Slot slots[2];
    juce::ValueTree restoredState;
    std::deque<std::function<void()>> pending;

    std::atomic<int> programIndex { 0 };
    std::atomic<int> pendingProgram { -1 };
    std::atomic<float> uiSize { 0.0f };
    bool suppressCommits = false;
    std::atomic<int> gestureDepth { 0 };
    bool deferredWaiting = false;
    int32_t pendingRequest = 0;
    double requestStartMs = 0.0;
    std::atomic<double> lastBlockMs { -1.0e12 };
    std::atomic<double> blockMs { 0.0 };
    std::atomic<bool> lastBlockBypassed { false };

    // Held by a restore around its whole install; see setState for the lock order.
    juce::CriticalSection restoreLock;
    // A restore made off the message thread leaves the flush and the undo clear to it.
    std::atomic<bool> restoreToSettle { false };

    juce::Array<juce::RangedAudioParameter*> parameters;
    std::atomic<float>* bypassValue = nullptr;
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Platform)
};
} // namespace tessara
