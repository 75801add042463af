/*
 * Holds the preset identity and the host program list, and schedules whole-state operations around
 * the audio-side StateChangeGate. Identity and the pending queue sit behind lock, while the
 * program index, block timing and bypass state are atomics shared with the audio thread.
 * onAudioBlock records each block's time, length and bypass for isAudioRunning; runOrDefer queues
 * structural operations while audio runs, raises a gate request and lets the timer poll every 2 ms
 * until the gate acknowledges, audio stops or a deadline passes, and then runPending runs the
 * queue and releases the request. The timer also applies captured MIDI values and splits long undo
 * transactions.
 */
#include "platform/Platform.h"
#include "platform/PlatformDetail.h"

#include "platform/FactoryPresets.h"

namespace tessara
{
using namespace detail;

juce::String presetBankName (int bank)
{
    switch (bank)
    {
        case PresetBank::user: return "user";
        case PresetBank::file: return "file";
        default: return "factory";
    }
}

int presetBankFromString (const juce::String& text)
{
    if (text == "user")
        return PresetBank::user;
    if (text == "file")
        return PresetBank::file;
    return PresetBank::factory;
}

//==============================================================================
Platform::Platform (juce::AudioProcessor& processorIn, juce::AudioProcessorValueTreeState& apvtsIn, juce::UndoManager& undoManagerIn)
    : midiMap (processorIn),
      processor (processorIn),
      apvts (apvtsIn),
      undoManager (undoManagerIn),
      stateType (apvtsIn.state.getType()),
      clock ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    // Ranged parameters are collected once, in the processor's order.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.add (ranged);

    // Null when the tree has no parameter with this ID; isAudioRunning then skips the bypass test.
    bypassValue = apvts.getRawParameterValue ("bypass");

    processor.addListener (this);
    undoManager.clearUndoHistory();
    startTimer (kIdleTimerMs);
}

Platform::~Platform()
{
    stopTimer();
    cancelPendingUpdate();
    processor.removeListener (this);
    undoManager.clearUndoHistory();

    // Queued operations are moved out under the lock and destroyed, with their captures, after it
    // is released.
    std::deque<std::function<void()>> dropped;
    {
        const juce::ScopedLock sl (lock);
        dropped.swap (pending);
    }
}

void Platform::setClock (Clock clockToUse)
{
    clock = std::move (clockToUse);
}

bool Platform::isOnMessageThread() const
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

//==============================================================================
Platform::Identity Platform::currentIdentity() const
{
    const juce::ScopedLock sl (lock);
    return identity;
}

juce::String Platform::currentName() const
{
    const juce::ScopedLock sl (lock);
    return identity.name;
}

int Platform::currentBank() const
{
    const juce::ScopedLock sl (lock);
    return identity.bank;
}

int Platform::currentSlot() const
{
    const juce::ScopedLock sl (lock);
    return identity.slot;
}

int Platform::programIndexFor (const Identity& id) const
{
    // User and file presets report program 0, as does a factory name that is not in the list.
    if (id.bank != PresetBank::factory)
        return 0;

    return juce::jmax (0, indexOfFactoryPreset (id.name));
}

void Platform::setIdentity (const Identity& newIdentity, bool notifyHost)
{
    {
        const juce::ScopedLock sl (lock);
        identity = newIdentity;
    }

    // The program index follows every identity change; the host hears of it only when asked and
    // when the number moved.
    const auto newIndex = programIndexFor (newIdentity);
    const auto oldIndex = programIndex.exchange (newIndex);
    changes.sendChangeMessage();

    if (notifyHost && newIndex != oldIndex)
        processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}

//==============================================================================
int Platform::numPrograms() const
{
    return (int) factoryPresets().size();
}

juce::String Platform::programName (int index) const
{
    const auto& list = factoryPresets();

    if (index < 0 || index >= (int) list.size())
        return {};

    const auto& entry = list[(size_t) index];
    return index == 0 ? entry.name : entry.category + " - " + entry.name;
}

void Platform::setCurrentProgram (int index)
{
    if ((unsigned int) index >= (unsigned int) numPrograms())
        return;

    // Only the latest request survives: two host calls before the async update load just the
    // second.
    pendingProgram.exchange (index);

    if (isOnMessageThread())
        applyPendingProgram();
    else
        triggerAsyncUpdate();
}

void Platform::applyPendingProgram()
{
    const auto index = pendingProgram.exchange (-1);

    if (index < 0 || index >= numPrograms())
        return;

    // "Already loaded" is a question of identity, not of the program number: a user or file
    // preset also reports program 0, and choosing Init then must still load Init.
    const auto current = currentIdentity();

    if (current.bank == PresetBank::factory && current.name == factoryPresets()[(size_t) index].name)
        return;

    loadFactory (index, false);
}

void Platform::handleAsyncUpdate()
{
    if (restoreToSettle.load())
        settleRestoreOnMessageThread();
    applyPendingProgram();
}

//==============================================================================
void Platform::setUiSize (float scale)
{
    // Non-positive scales mean not set; others are clamped, so 3.0 gives 2.0 and 0.5 gives 0.75.
    uiSize.store (scale > 0.0f ? juce::jlimit (kMinUiSize, kMaxUiSize, scale) : 0.0f);
}


//==============================================================================
void Platform::runOrDefer (std::function<void()> operation, bool structural)
{
    bool queued = false;
    {
        const juce::ScopedLock sl (lock);

        // Once anything is queued, every later operation queues behind it, structural or not, so
        // order is kept; structural ones also queue while audio runs.
        if (! pending.empty() || (structural && isAudioRunning()))
        {
            pending.push_back (std::move (operation));
            queued = true;
        }
    }

    if (! queued)
    {
        operation();
        return;
    }

    // A request is already raised; the waiting timer will run the whole queue, including this
    // operation.
    if (deferredWaiting)
        return;

    // While audio runs, raise a gate request and poll quickly; otherwise the queue runs now.
    if (isAudioRunning())
    {
        pendingRequest = gate.raiseRequest();
        deferredWaiting = true;
        requestStartMs = now();
        startTimer (kWaitingTimerMs);
    }
    else
    {
        runPending();
    }
}

void Platform::runPending()
{
    {
        const juce::ScopedLock sl (lock);

        while (! pending.empty())
        {
            auto operation = std::move (pending.front());
            pending.pop_front();

            // The lock is released while each operation runs, so it may call runOrDefer; whatever
            // it queues runs in this same loop.
            const juce::ScopedUnlock unlocked (lock);
            operation();
            operation = nullptr;
        }
    }

    releaseWaitingRun();
}

void Platform::releaseWaitingRun()
{
    if (! deferredWaiting)
        return;

    gate.release (pendingRequest);
    deferredWaiting = false;
    startTimer (kIdleTimerMs);
}

bool Platform::isAudioRunning() const noexcept
{
    // Offline rendering or a bypassed block needs no fade, so operations run at once.
    if (processor.isNonRealtime() || lastBlockBypassed.load (std::memory_order_relaxed))
        return false;

    if (bypassValue != nullptr && bypassValue->load (std::memory_order_relaxed) >= 0.5f)
        return false;

    // Audio counts as running for four blocks, and at least 100 ms: 1024 samples at 48 kHz give
    // 21.3 ms and so the 100 ms floor, while 8192 give 682.7 ms. Before the first block,
    // lastBlockMs lies far in the past.
    const auto window = juce::jmax (4.0 * blockMs.load (std::memory_order_relaxed), kMinRunningWindowMs);
    return window > now() - lastBlockMs.load (std::memory_order_relaxed);
}

void Platform::timerCallback()
{
    {
        const auto savedSuppress = suppressCommits;
        suppressCommits = true;
        midiMap.applyPending();
        suppressCommits = savedSuppress;
    }

    // Between gestures, a transaction of 256 actions or more is closed so that one undo step stays
    // bounded.
    if (gestureDepth.load() == 0 && ! deferredWaiting
        && undoManager.getNumActionsInCurrentTransaction() >= kUndoSplitActions)
        undoManager.beginNewTransaction();

    if (! deferredWaiting)
        return;

    // Three blocks plus 5 ms, and at least 200 ms: a 21.3 ms block gives 69 ms, so 200 ms applies.
    const auto deadline = juce::jmax (3.0 * blockMs.load (std::memory_order_relaxed) + 5.0, kMinReleaseDeadlineMs);

    // Waiting ends once the gate acknowledges, audio stops or the deadline passes.
    if (! gate.hasAcknowledged (pendingRequest) && isAudioRunning() && now() - requestStartMs <= deadline)
        return;

    runPending();
}

//==============================================================================
void Platform::onAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed) noexcept
{
    midiMap.processMidi (midi);

    lastBlockBypassed.store (bypassed, std::memory_order_relaxed);

    const auto sampleRate = processor.getSampleRate();
    blockMs.store (sampleRate > 0.0 ? buffer.getNumSamples() * 1000.0 / sampleRate : 0.0, std::memory_order_relaxed);
    lastBlockMs.store (now(), std::memory_order_relaxed);

    if (bypassed)
        gate.beginBypassedBlock();
    else
        gate.beginBlock();
}

void Platform::applyStateChangeGate (float* const* channels, int numChannels, int numSamples,
                                     double sampleRate, int latencySamples, double holdMs) noexcept
{
    gate.process (channels, numChannels, numSamples, sampleRate, latencySamples, holdMs);
}

void Platform::applyOutputGate (juce::AudioBuffer<float>& buffer, int latencySamples, double holdMs) noexcept
{
    if (lastBlockBypassed.load (std::memory_order_relaxed))
        return;

    const auto numChannels = juce::jmin (processor.getMainBusNumOutputChannels(), buffer.getNumChannels());

    if (numChannels < 1)
        return;

    applyStateChangeGate (buffer.getArrayOfWritePointers(), numChannels, buffer.getNumSamples(),
                          processor.getSampleRate(), latencySamples, holdMs);
}
} // namespace tessara
