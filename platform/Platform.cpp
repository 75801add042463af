#include "platform/Platform.h"

#include "platform/FactoryPresets.h"
#include "platform/PresetLibrary.h"
#include "platform/PresetLists.h"
#include "platform/PresetValues.h"
#include "platform/SafeFiles.h"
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
const juce::String kSlotTransactionPrefix { "A/B: " };
constexpr const char* kPresetExtension = ".brisal";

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
    : midiMap (processorIn),
      processor (processorIn),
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

    state.appendChild (midiMap.toValueTree(), nullptr);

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

    midiMap.fromValueTree (tree.getChildWithName (kMidiType));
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

    flushParametersToTree();
    undoManager.beginNewTransaction();
}

// The parameter tree's own flush (copyState) takes the tree's lock, and the tree notifies
// parameters while holding it. A gesture callback arrives with the parameter's listener lock held,
// so flushing through copyState there would take the two locks in the opposite order. The values
// are written here on the message thread without the tree's lock, with the comparison the tree's
// flush uses, so its own flush later finds nothing left to record.
void Platform::flushParametersToTree()
{
    for (auto* parameter : rangedParameters())
    {
        const auto* raw = apvts.getRawParameterValue (parameter->paramID);
        auto child = firstChildWithId (apvts.state, parameter->paramID);

        if (raw == nullptr || ! child.isValid())
            continue;

        const auto value = raw->load();

        if (const auto* stored = child.getPropertyPointer (kValueProperty))
        {
            if ((float) *stored != value)
                child.setProperty (kValueProperty, value, &undoManager);
        }
        else
        {
            child.setProperty (kValueProperty, value, nullptr);
        }
    }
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
        if (isExcludedFromPresets (parameter->paramID))
            continue;

        const auto target = normalisedTarget (*parameter, targetValueFor (*parameter, values));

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

int Platform::countChangingParameters (const juce::NamedValueSet& values) const
{
    int changing = 0;

    for (auto* parameter : rangedParameters())
        if (! isExcludedFromPresets (parameter->paramID)
            && std::abs (normalisedTarget (*parameter, targetValueFor (*parameter, values)) - parameter->getValue()) > kValueTolerance)
            ++changing;

    return changing;
}

void Platform::load (const Target& target)
{
    runOrDefer ([this, target] { applyTarget (target); }, countChangingParameters (target.values) > 0);
}

bool Platform::loadFactory (int index, bool addToRecent)
{
    const auto& list = factoryPresets();

    if ((unsigned int) index >= (unsigned int) list.size())
        return false;

    const auto& entry = list[(size_t) index];
    load ({ factoryPresetValues (entry), entry.name, PresetBank::factory });

    if (addToRecent && index > 0)
        pushRecentPreset (false, entry.name);

    return true;
}

bool Platform::loadFactoryByName (const juce::String& name)
{
    const auto index = indexOfFactoryPreset (name);
    return index >= 0 && loadFactory (index, true);
}

bool Platform::loadInit()
{
    return loadFactory (0, false);
}

bool Platform::loadUser (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    const auto file = userPresetFile (name);
    return file != juce::File() && loadFile (file);
}

bool Platform::loadFile (const juce::File& file)
{
    const auto preset = readPresetFile (file);

    if (! preset.has_value())
        return false;

    const auto inFolder = isUserPresetFile (file);
    const auto storedName = preset->name.trim();
    const auto name = (inFolder || storedName.isEmpty()) ? file.getFileNameWithoutExtension() : storedName;

    load ({ preset->values, name, inFolder ? PresetBank::user : PresetBank::file });

    if (inFolder)
        pushRecentPreset (true, name);

    return true;
}

void Platform::step (int direction)
{
    runOrDefer ([this, direction] { stepNow (direction); }, true);
}

void Platform::stepNow (int direction)
{
    const auto target = findNeighbourPreset (direction);

    if (! target.has_value())
        return;

    applyTarget (*target);

    if (target->bank == PresetBank::user || target->name != "Init")
        pushRecentPreset (target->bank == PresetBank::user, target->name);
}

std::optional<Platform::Target> Platform::findNeighbourPreset (int direction) const
{
    struct Entry
    {
        bool isUser;
        juce::String name;
    };

    std::vector<Entry> entries;
    const auto hidden = loadHiddenPresets();
    const auto showHidden = getShowHiddenPresets();

    for (const auto& preset : factoryPresets())
        if (showHidden || ! hidden.contains (preset.name))
            entries.push_back ({ false, preset.name });

    for (const auto& file : listUserPresetFiles())
        entries.push_back ({ true, file.getFileNameWithoutExtension() });

    const auto count = (int) entries.size();

    if (count == 0 || direction == 0)
        return std::nullopt;

    const auto current = currentIdentity();
    const auto currentIsUser = current.bank == PresetBank::user;
    int position = -1;

    for (int i = 0; i < count; ++i)
        if (entries[(size_t) i].isUser == currentIsUser && entries[(size_t) i].name == current.name)
            position = i;

    if (position < 0)
        position = direction > 0 ? -1 : 0;

    auto index = (count + (direction + position) % count) % count;
    const auto onward = direction > 0 ? 1 : -1;

    // A user file that cannot be read is stepped over, so that one broken file never blocks
    // stepping at its place; once round the list without a readable entry gives nothing.
    for (int attempt = 0; attempt < count; ++attempt, index = (index + onward + count) % count)
    {
        const auto& entry = entries[(size_t) index];

        if (entry.isUser)
        {
            if (const auto preset = readPresetFile (userPresetFile (entry.name)))
                return Target { preset->values, entry.name, PresetBank::user };

            continue;
        }

        const auto factoryIndex = indexOfFactoryPreset (entry.name);
        return Target { factoryPresetValues (factoryPresets()[(size_t) factoryIndex]), entry.name, PresetBank::factory };
    }

    return std::nullopt;
}

//==============================================================================
void Platform::selectSlot (int slot)
{
    slot = juce::jlimit (0, 1, slot);
    bool structural = false;
    {
        const juce::ScopedLock sl (lock);
        structural = slots[slot].filled && identity.slot != slot;
    }

    runOrDefer ([this, slot] { applySlot (slot); }, structural);
}

Platform::Slot Platform::captureCurrent() const
{
    Slot captured;
    captured.filled = true;
    captured.target.values = writeParametersToState (processor);

    const juce::ScopedLock sl (lock);
    captured.target.name = identity.name;
    captured.target.bank = identity.bank;
    return captured;
}

void Platform::applySlot (int slot)
{
    if (currentSlot() == slot)
        return;

    const auto captured = captureCurrent();
    Target target;
    {
        const juce::ScopedLock sl (lock);
        const auto current = identity.slot;
        slots[current] = captured;

        if (! slots[slot].filled)
            slots[slot] = slots[current];

        target = slots[slot].target;
    }

    applyWithUndo (target.values, { target.name, target.bank, slot }, kSlotTransactionPrefix + (slot == 0 ? "A" : "B"));
}

void Platform::copySlotToOther()
{
    runOrDefer ([this] { copySlotToOtherNow(); }, false);
}

void Platform::copySlotToOtherNow()
{
    const auto captured = captureCurrent();

    const juce::ScopedLock sl (lock);
    const auto current = identity.slot;
    slots[current] = captured;
    slots[1 - current] = captured;
}

juce::String Platform::copyLabel() const
{
    return currentSlot() == 0 ? juce::String (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B"))
                              : juce::String (juce::CharPointer_UTF8 ("B \xe2\x86\x92 A"));
}

//==============================================================================
bool Platform::isStructuralTransaction (const juce::String& transactionName)
{
    return transactionName.startsWith (kPresetTransactionPrefix) || transactionName.startsWith (kSlotTransactionPrefix);
}

bool Platform::canUndo() const
{
    return undoManager.canUndo();
}

bool Platform::canRedo() const
{
    return undoManager.canRedo();
}

void Platform::undo()
{
    undoOrRedo (true);
}

void Platform::redo()
{
    undoOrRedo (false);
}

void Platform::undoOrRedo (bool isUndo)
{
    commitTransaction();

    const auto name = isUndo ? undoManager.getUndoDescription() : undoManager.getRedoDescription();

    runOrDefer ([this, isUndo]
                {
                    if (isUndo ? undoManager.undo() : undoManager.redo())
                        pushParamsToTree();
                },
                isStructuralTransaction (name));
}

// After undo or redo the parameters hold snapped values that may differ from what the tree
// restored. The tree's flush compares exactly as float and records any difference as a new undo
// action, which would discard the redo step: every difference, however small, is written here
// first, without undo.
void Platform::pushParamsToTree()
{
    for (auto* parameter : rangedParameters())
    {
        auto child = firstChildWithId (apvts.state, parameter->paramID);

        if (! child.hasProperty (kValueProperty))
            continue;

        const auto real = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue()));

        if (toFloat (child.getProperty (kValueProperty)) != real)
            child.setProperty (kValueProperty, (double) real, nullptr);
    }
}

//==============================================================================
Preset Platform::presetForSave() const
{
    const auto current = currentIdentity();
    Preset preset;
    preset.name = (current.bank == PresetBank::factory && current.name == "Init") ? juce::String ("My preset") : current.name;

    if (current.bank == PresetBank::user)
    {
        if (const auto stored = readPresetFile (userPresetFile (current.name)))
            preset.meta = stored->meta;
    }
    else if (current.bank == PresetBank::factory)
    {
        if (const auto index = indexOfFactoryPreset (current.name); index > 0)
        {
            const auto& entry = factoryPresets()[(size_t) index];
            preset.meta.category = entry.category;
            preset.meta.tags = entry.tags;
            preset.meta.description = entry.description;
        }
    }

    preset.values = writeParametersToState (processor);
    return preset;
}

int Platform::saveAsUserPreset (const juce::String& name, const PresetMeta& meta, bool allowReplace)
{
    runPending();

    Preset preset;
    preset.name = name;
    preset.meta = meta;
    preset.values = writeParametersToState (processor);

    juce::String savedName;
    const auto result = saveUserPreset (preset, allowReplace, savedName);

    if (result == saveOk)
    {
        auto updated = currentIdentity();
        updated.name = savedName;
        updated.bank = PresetBank::user;
        setIdentity (updated, true);
    }

    return result;
}

int Platform::overwriteUserPreset()
{
    const auto current = currentIdentity();

    if (current.bank != PresetBank::user)
        return saveNameEmpty;

    // A file whose name the sanitiser would change ("Kick #2" copied in by hand) cannot be saved
    // under its own name: saving would write another preset's file. Save As asks instead.
    if (sanitisePresetName (current.name) != current.name)
        return saveNameEmpty;

    const auto stored = readPresetFile (userPresetFile (current.name));

    if (! stored.has_value())
        return saveNameEmpty;

    return saveAsUserPreset (current.name, stored->meta, true);
}

bool Platform::updatePresetMeta (const juce::String& name, const PresetMeta& meta)
{
    const auto written = updatePresetFileMeta (name, meta);
    changes.sendChangeMessage();
    return written;
}

bool Platform::renamePreset (const juce::String& oldName, const juce::String& newName)
{
    runPending();

    const auto used = renameUserPreset (oldName, newName);

    if (used.isEmpty())
        return false;

    Identity updated;
    {
        const juce::ScopedLock sl (lock);

        for (auto& slot : slots)
            if (slot.filled && slot.target.bank == PresetBank::user && slot.target.name == oldName)
                slot.target.name = used;

        updated = identity;
    }

    if (updated.bank == PresetBank::user && updated.name == oldName)
        updated.name = used;

    setIdentity (updated, true);
    return true;
}

bool Platform::removePreset (const juce::String& name)
{
    runPending();

    if (! deleteUserPreset (name))
        return false;

    // The settings stay; with the file gone they are only a file's settings now, in the slots too.
    Identity updated;
    {
        const juce::ScopedLock sl (lock);

        for (auto& slot : slots)
            if (slot.filled && slot.target.bank == PresetBank::user && slot.target.name == name)
                slot.target.bank = PresetBank::file;

        updated = identity;
    }

    if (updated.bank == PresetBank::user && updated.name == name)
        updated.bank = PresetBank::file;

    setIdentity (updated, true);
    return true;
}

juce::File Platform::withPresetExtension (const juce::File& path)
{
    if (path.getFileExtension() == kPresetExtension)
        return path;

    return path.withFileExtension (kPresetExtension);
}

Platform::ExportResult Platform::exportPresetFile (const juce::File& path, bool replaceConfirmed)
{
    runPending();

    const auto file = withPresetExtension (path);

    if (file.getFileName() == kPresetExtension || file.isDirectory())
        return { ExportResult::failed, file };

    // The user answered for the path they chose; a file the changed extension points at is
    // another file, which is only replaced after asking about it.
    const auto confirmed = replaceConfirmed && file == path;

    if (vemo::files::isPathTaken (file) && ! confirmed)
        return { ExportResult::askToReplace, file };

    auto preset = presetForSave();
    preset.name = file.getFileNameWithoutExtension();

    if (! writePresetFile (file, preset))
        return { ExportResult::failed, file };

    if (isUserPresetFile (file))
    {
        auto updated = currentIdentity();
        updated.name = preset.name;
        updated.bank = PresetBank::user;
        setIdentity (updated, true);
    }
    else
    {
        changes.sendChangeMessage();
    }

    return { ExportResult::exported, file };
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
    {
        const auto savedSuppress = suppressCommits;
        suppressCommits = true;
        midiMap.applyPending();
        suppressCommits = savedSuppress;
    }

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
