#include "platform/Platform.h"

#include "platform/FactoryPresets.h"
#include "platform/StateChunk.h"
#include "platform/UserPresetNames.h"

#include <cmath>
#include <limits>

namespace tessara
{
namespace
{
const juce::Identifier kParamType { "PARAM" };
const juce::Identifier kMidiType { "MIDI" };
const juce::Identifier kIdProperty { "id" };
const juce::Identifier kValueProperty { "value" };
const juce::Identifier kStateVersion { "stateVersion" };
const juce::Identifier kPresetName { "presetName" };
const juce::Identifier kPresetBank { "presetBank" };
const juce::Identifier kUiSize { "uiSize" };

constexpr int kStateFormatVersion = 1;
constexpr double kValueTolerance = 1.0e-6;
const juce::String kPresetTransactionPrefix { "Preset: " };

// The parameters the preset values never touch: host bypass, delta listening, oversampling and
// the panel's edit side belong to the session, not to a sound.
bool isNeverInPresets (const juce::String& paramId)
{
    return paramId == "bypass" || paramId == "delta" || paramId == "os" || paramId == "stereoEdit";
}

// The real value a preset's value set gives one parameter: its stored number, else the default,
// clamped to the range.
float presetTargetValue (const juce::RangedAudioParameter& parameter, const juce::NamedValueSet& values)
{
    const auto& range = parameter.getNormalisableRange();
    const auto fallback = (double) parameter.convertFrom0to1 (parameter.getDefaultValue());
    auto result = fallback;

    if (const auto* stored = values.getVarPointer (juce::Identifier (parameter.paramID)))
        if (stored->isInt() || stored->isInt64() || stored->isBool() || stored->isDouble() || stored->isString())
            result = (double) *stored;

    if (! std::isfinite (result))
        result = fallback;

    return (float) juce::jlimit ((double) range.start, (double) range.end, result);
}

// A stored number as float; beyond the float range it becomes infinite rather than undefined.
float toFloat (const juce::var& stored)
{
    const auto value = (double) stored;

    if (std::isnan (value))
        return std::numeric_limits<float>::quiet_NaN();

    if (std::abs (value) > (double) std::numeric_limits<float>::max())
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();

    return (float) value;
}

float normalisedTarget (const juce::RangedAudioParameter& parameter, float realValue)
{
    return parameter.convertTo0to1 (realValue); // snaps to a legal value first
}

juce::ValueTree firstChildWithId (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.getProperty (kIdProperty).toString() == id)
            return child;

    return {};
}

// ValueTree::fromXml asserts on text elements; a state has none worth keeping.
juce::ValueTree valueTreeFromXml (const juce::XmlElement& xml, const juce::Identifier& type)
{
    juce::ValueTree tree (type);

    for (int i = 0; i < xml.getNumAttributes(); ++i)
        tree.setProperty (xml.getAttributeName (i), xml.getAttributeValue (i), nullptr);

    for (const auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (valueTreeFromXml (*child, child->getTagName()), nullptr);

    return tree;
}
} // namespace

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
class Platform::IdentityAction : public juce::UndoableAction
{
public:
    IdentityAction (Platform& ownerIn, Identity oldIn, Identity newIn)
        : owner (ownerIn), oldIdentity (std::move (oldIn)), newIdentity (std::move (newIn))
    {
    }

    bool perform() override
    {
        owner.setIdentity (newIdentity, true);
        return true;
    }

    bool undo() override
    {
        owner.setIdentity (oldIdentity, true);
        return true;
    }

    int getSizeInUnits() override { return 1; }

private:
    Platform& owner;
    Identity oldIdentity, newIdentity;
};

//==============================================================================
Platform::Platform (juce::AudioProcessor& processorIn, juce::AudioProcessorValueTreeState& apvtsIn, juce::UndoManager& undoManagerIn)
    : processor (processorIn),
      apvts (apvtsIn),
      undoManager (undoManagerIn),
      stateType (apvtsIn.state.getType()),
      clock ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.add (ranged);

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
    finishRestoreOnMessageThread();
    applyPendingProgram();
}

//==============================================================================
void Platform::setUiSize (float scale)
{
    uiSize.store (scale > 0.0f ? juce::jlimit (kMinUiSize, kMaxUiSize, scale) : 0.0f);
}

//==============================================================================
void Platform::getState (juce::MemoryBlock& dest)
{
    juce::ValueTree restored;
    {
        const juce::ScopedLock sl (lock);
        restored = restoredState;
    }

    const auto id = currentIdentity();

    juce::ValueTree state (stateType);
    state.setProperty (kStateVersion, kStateFormatVersion, nullptr);
    state.setProperty (kPresetName, id.name, nullptr);
    state.setProperty (kPresetBank, presetBankName (id.bank), nullptr);

    if (const auto scale = uiSize.load(); scale > 0.0f)
        state.setProperty (kUiSize, (double) scale, nullptr);

    juce::StringArray writtenIds;

    for (auto* parameter : rangedParameters())
    {
        const auto& paramId = parameter->paramID;
        writtenIds.add (paramId);

        const auto current = parameter->getValue();
        const auto stored = firstChildWithId (restored, paramId).getProperty (kValueProperty);

        // A value restored as text is written back as the same text until the parameter moves,
        // so that saving an untouched project reproduces it exactly.
        juce::var value;

        if (! stored.isVoid()
            && std::abs ((double) normalisedTarget (*parameter, toFloat (stored)) - (double) current) <= kValueTolerance)
            value = stored;
        else
            value = (double) parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, current));

        juce::ValueTree child (kParamType);
        child.setProperty (kIdProperty, paramId, nullptr);
        child.setProperty (kValueProperty, value, nullptr);
        state.appendChild (child, nullptr);
    }

    for (const auto& child : restored)
        if (child.hasType (kParamType) && ! writtenIds.contains (child.getProperty (kIdProperty).toString(), false))
            state.appendChild (child.createCopy(), nullptr);

    state.appendChild (juce::ValueTree (kMidiType), nullptr);

    if (auto xml = state.createXml())
        writeStateChunk (*xml, dest);
}

void Platform::setState (const void* data, int sizeInBytes)
{
    // A program chosen before the restore must not be applied over it. The async update is not
    // cancelled: it may still carry the install of an earlier restore.
    pendingProgram.store (-1);

    const auto xml = readStateChunk (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    auto tree = valueTreeFromXml (*xml, stateType);

    const auto name = tree.hasProperty (kPresetName) ? tree.getProperty (kPresetName).toString() : juce::String ("Init");
    auto bank = presetBankFromString (tree.getProperty (kPresetBank).toString());

    // A project may name a "user" preset with a path in it; it must never reach the presets folder.
    if (bank == PresetBank::user && ! canNameUserPresetFile (name))
        bank = PresetBank::file;

    if (const auto scale = (double) tree.getProperty (kUiSize, 0.0); scale > 0.0)
        setUiSize ((float) juce::jmin (scale, (double) kMaxUiSize));

    tree.removeChild (tree.getChildWithName (kMidiType), nullptr);

    for (const auto& attribute : { kStateVersion, kPresetName, kPresetBank, kUiSize })
        tree.removeProperty (attribute, nullptr);

    for (auto* parameter : rangedParameters())
    {
        auto child = firstChildWithId (tree, parameter->paramID);

        if (! child.isValid())
            continue;

        // The parameter tree binds the last child of an id, this format reads the first: keep one.
        for (int i = tree.getNumChildren(); --i >= 0;)
            if (auto other = tree.getChild (i); other != child && other.getProperty (kIdProperty).toString() == parameter->paramID)
                tree.removeChild (i, nullptr);

        if (! child.hasProperty (kValueProperty))
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto value = toFloat (child.getProperty (kValueProperty));

        if (! std::isfinite (value))
            child.removeProperty (kValueProperty, nullptr);
        else if (value < range.start)
            child.setProperty (kValueProperty, (double) range.start, nullptr);
        else if (value > range.end)
            child.setProperty (kValueProperty, (double) range.end, nullptr);
    }

    std::deque<std::function<void()>> dropped;
    {
        const juce::ScopedLock sl (lock);
        dropped.swap (pending);
        slots[0] = {};
        slots[1] = {};
        restoredState = tree.createCopy();
    }
    dropped.clear();

    // The values are set here, on whatever thread the host called from, without the parameter
    // tree's lock: the tree itself is installed on the message thread. Holding the tree's lock
    // while parameters notify would invert the order a gesture takes the two locks in. A
    // parameter the state does not give a value takes its default, as the tree install would.
    for (auto* parameter : rangedParameters())
    {
        const auto child = firstChildWithId (tree, parameter->paramID);
        const auto target = child.hasProperty (kValueProperty)
                                ? normalisedTarget (*parameter, toFloat (child.getProperty (kValueProperty)))
                                : parameter->getDefaultValue();

        if (std::abs (target - parameter->getValue()) > kValueTolerance)
            parameter->setValueNotifyingHost (target);
    }

    const Identity restoredIdentity { name, bank, 0 };
    {
        const juce::ScopedLock sl (lock);
        identity = restoredIdentity;
        pendingInstall = tree;
    }

    programIndex.exchange (programIndexFor (restoredIdentity));
    restorePending.store (true);
    changes.sendChangeMessage();

    if (isOnMessageThread())
        finishRestoreOnMessageThread();
    else
        triggerAsyncUpdate();

    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}

void Platform::finishRestoreOnMessageThread()
{
    if (! restorePending.exchange (false))
        return;

    juce::ValueTree tree;
    {
        const juce::ScopedLock sl (lock);
        std::swap (tree, pendingInstall);
    }

    if (tree.isValid())
    {
        // Installed with the values the parameters hold now (the restored ones, or what the host
        // automated since), one child for each, so that the install itself changes no parameter
        // and never notifies one while the tree's lock is held.
        for (auto* parameter : rangedParameters())
        {
            auto child = firstChildWithId (tree, parameter->paramID);

            if (! child.isValid())
            {
                child = juce::ValueTree (kParamType);
                child.setProperty (kIdProperty, parameter->paramID, nullptr);
                tree.appendChild (child, nullptr);
            }

            if (const auto* raw = apvts.getRawParameterValue (parameter->paramID))
                child.setProperty (kValueProperty, (double) raw->load(), nullptr);
        }

        apvts.replaceState (tree);
    }

    apvts.copyState(); // flush, so that the restore's own changes never become undo steps
    undoManager.clearUndoHistory();
    releaseWaitingRun();
}

//==============================================================================
void Platform::commitTransaction()
{
    if (! isOnMessageThread())
        return;

    apvts.copyState();
    undoManager.beginNewTransaction();
}

void Platform::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int)
{
    ++gestureDepth;

    if (! suppressCommits)
        commitTransaction();
}

void Platform::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int)
{
    for (auto depth = gestureDepth.load(); depth > 0;)
        if (gestureDepth.compare_exchange_weak (depth, depth - 1))
            break;

    if (! suppressCommits)
        commitTransaction();
}

void Platform::applyWithUndo (const juce::NamedValueSet& values, const Identity& newIdentity, const juce::String& transactionName)
{
    commitTransaction();
    undoManager.beginNewTransaction (transactionName);

    const auto savedSuppress = suppressCommits;
    suppressCommits = true;

    const auto current = currentIdentity();

    if (current.name != newIdentity.name || current.bank != newIdentity.bank || current.slot != newIdentity.slot)
        undoManager.perform (new IdentityAction (*this, current, newIdentity));

    for (auto* parameter : rangedParameters())
    {
        if (isNeverInPresets (parameter->paramID))
            continue;

        const auto target = normalisedTarget (*parameter, presetTargetValue (*parameter, values));

        if (std::abs (target - parameter->getValue()) > kValueTolerance)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (target);
            parameter->endChangeGesture();
        }
    }

    suppressCommits = savedSuppress;
    commitTransaction();
}

void Platform::applyTarget (const Target& target)
{
    auto newIdentity = currentIdentity();
    newIdentity.name = target.name;
    newIdentity.bank = target.bank;
    applyWithUndo (target.values, newIdentity, kPresetTransactionPrefix + target.name);
}

void Platform::load (const Target& target)
{
    int changing = 0;

    for (auto* parameter : rangedParameters())
        if (! isNeverInPresets (parameter->paramID)
            && std::abs (normalisedTarget (*parameter, presetTargetValue (*parameter, target.values)) - parameter->getValue()) > kValueTolerance)
            ++changing;

    runOrDefer ([this, target] { applyTarget (target); }, changing > 0);
}

bool Platform::loadFactory (int index, bool addToRecent)
{
    const auto& list = factoryPresets();

    if ((unsigned int) index >= (unsigned int) list.size())
        return false;

    const auto& entry = list[(size_t) index];
    load ({ factoryPresetValues (entry), entry.name, PresetBank::factory });

    // The recent list belongs to the preset library; the host's program path never adds to it.
    juce::ignoreUnused (addToRecent);
    return true;
}

//==============================================================================
void Platform::runOrDefer (std::function<void()> operation, bool structural)
{
    bool queued = false;
    {
        const juce::ScopedLock sl (lock);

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

    if (deferredWaiting)
        return;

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
    if (processor.isNonRealtime() || lastBlockBypassed.load (std::memory_order_relaxed))
        return false;

    if (bypassValue != nullptr && bypassValue->load (std::memory_order_relaxed) >= 0.5f)
        return false;

    const auto window = juce::jmax (4.0 * blockMs.load (std::memory_order_relaxed), kMinRunningWindowMs);
    return window > now() - lastBlockMs.load (std::memory_order_relaxed);
}

void Platform::timerCallback()
{
    if (gestureDepth.load() == 0 && ! deferredWaiting
        && undoManager.getNumActionsInCurrentTransaction() >= kUndoSplitActions)
        undoManager.beginNewTransaction();

    if (! deferredWaiting)
        return;

    const auto deadline = juce::jmax (3.0 * blockMs.load (std::memory_order_relaxed) + 5.0, kMinReleaseDeadlineMs);

    if (! gate.hasAcknowledged (pendingRequest) && isAudioRunning() && now() - requestStartMs <= deadline)
        return;

    runPending();
}

//==============================================================================
void Platform::onAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed) noexcept
{
    juce::ignoreUnused (midi);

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
