// The platform's whole-state changes: preset loads, stepping, A/B slots, and named undo and redo.
#include "platform/Platform.h"
#include "platform/PlatformDetail.h"

#include "platform/FactoryPresets.h"
#include "platform/PresetLibrary.h"
#include "platform/PresetLists.h"
#include "platform/PresetValues.h"

namespace tessara
{
using namespace detail;

//==============================================================================
class Platform::IdentityAction : public juce::UndoableAction
{
public:
    // An undoable step that swaps the platform's identity (name, bank and slot) between two
    // captured values. applyWithUndo performs it inside a named transaction, so undoing a preset
    // load or an A/B switch also restores which preset is shown.
    IdentityAction (Platform& ownerIn, Identity oldIn, Identity newIn)
        : owner (ownerIn), oldIdentity (std::move (oldIn)), newIdentity (std::move (newIn))
    {
    }

    bool perform() override
    {
        // Both directions always report success, so the undo manager keeps the action and can move
        // across it in either direction.
        owner.setIdentity (newIdentity, true);
        return true;
    }

    bool undo() override
    {
        owner.setIdentity (oldIdentity, true);
        return true;
    }

    // Each identity step counts as one unit towards the undo manager's size limit.
    int getSizeInUnits() override { return 1; }

private:
    Platform& owner;
    Identity oldIdentity, newIdentity;
};


//==============================================================================
void Platform::commitTransaction()
{
    // The flush and the new transaction below touch the tree and the undo history, which this code
    // does only from the message thread. A call from any other thread commits nothing.
    if (! isOnMessageThread())
        return;

    // A gesture arrives with the processor's listener lock held, which a restore takes after the
    // restore lock: only try it. A restore installing right now replaces the tree and clears the
    // undo history anyway, so there is nothing to commit.
    const juce::ScopedTryLock restoring (restoreLock);
    if (! restoring.isLocked())
        return;

    // Flushing first writes the values changed so far into the tree through the undo manager. The
    // beginNewTransaction that follows then closes them as one step of their own.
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
    // Each ranged parameter's live value is compared with its child's stored value. Only a
    // parameter that has both a raw value and a child in the tree is considered.
    for (auto* parameter : rangedParameters())
    {
        const auto* raw = apvts.getRawParameterValue (parameter->paramID);
        auto child = firstChildWithId (apvts.state, parameter->paramID);

        if (raw == nullptr || ! child.isValid())
            continue;

        const auto value = raw->load();

        if (const auto* stored = child.getPropertyPointer (kValueProperty))
        {
            // This is an exact float comparison, like the tree's own flush. For example, a stored
            // 0.25 against a live 0.3f is recorded with undo, while equal values write nothing and
            // add no step.
            if ((float) *stored != value)
                child.setProperty (kValueProperty, value, &undoManager);
        }
        else
        {
            // A child that has no value yet gets one without the undo manager, so creating the
            // property never becomes an undo step.
            child.setProperty (kValueProperty, value, nullptr);
        }
    }
}

void Platform::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int)
{
    // The count of open gestures goes up first. The commit then closes any earlier changes into
    // their own transaction before this gesture's values start moving.
    ++gestureDepth;

    if (! suppressCommits)
        commitTransaction();
}

void Platform::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int)
{
    // The count goes down only while it is above zero, with a compare-exchange retry against
    // concurrent changes. An end without a matching begin therefore never drives it negative; at
    // depth 0 the loop exits at once.
    for (auto depth = gestureDepth.load(); depth > 0;)
        if (gestureDepth.compare_exchange_weak (depth, depth - 1))
            break;

    // The commit after the gesture records its final values as one undo step, unless a whole-state
    // change has suppressed commits.
    if (! suppressCommits)
        commitTransaction();
}

void Platform::applyWithUndo (const juce::NamedValueSet& values, const Identity& newIdentity, const juce::String& transactionName)
{
    // Committing first keeps any open edits in their own step, apart from the named transaction
    // started next.
    commitTransaction();
    undoManager.beginNewTransaction (transactionName);

    const auto savedSuppress = suppressCommits;
    // Each parameter set below runs its own begin and end gesture, and each would commit and split
    // the load into many steps. Suppressing makes the whole load one named step. The previous flag
    // is restored afterwards rather than cleared, so an enclosing caller keeps its setting.
    suppressCommits = true;

    const auto current = currentIdentity();

    // The identity step is recorded only when name, bank or slot actually differ. Reloading the
    // preset already shown adds no identity step.
    if (current.name != newIdentity.name || current.bank != newIdentity.bank || current.slot != newIdentity.slot)
        undoManager.perform (new IdentityAction (*this, current, newIdentity));

    for (auto* parameter : rangedParameters())
    {
        // Parameters excluded from presets keep their current values across every load.
        if (isExcludedFromPresets (parameter->paramID))
            continue;

        const auto target = normalisedTarget (*parameter, targetValueFor (*parameter, values));

        // Only parameters whose snapped target differs by more than the tolerance are moved. Each
        // is wrapped in a begin and end gesture, so the host sees a complete edit.
        if (std::abs (target - parameter->getValue()) > kValueTolerance)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (target);
            parameter->endChangeGesture();
        }
    }

    suppressCommits = savedSuppress;
    // The closing commit flushes the new values into the tree, so they land in the named
    // transaction rather than the next one.
    commitTransaction();
}

void Platform::applyTarget (const Target& target)
{
    // The new identity starts from the current one, so the active A/B slot is kept and only name
    // and bank follow the target.
    auto newIdentity = currentIdentity();
    newIdentity.name = target.name;
    newIdentity.bank = target.bank;
    applyWithUndo (target.values, newIdentity, kPresetTransactionPrefix + target.name);
}

int Platform::countChangingParameters (const juce::NamedValueSet& values) const
{
    int changing = 0;

    // This uses the same test as applyWithUndo: the snapped target must be more than the tolerance
    // away from the current value. Excluded parameters never count.
    for (auto* parameter : rangedParameters())
        if (! isExcludedFromPresets (parameter->paramID)
            && std::abs (normalisedTarget (*parameter, targetValueFor (*parameter, values)) - parameter->getValue()) > kValueTolerance)
            ++changing;

    return changing;
}

void Platform::load (const Target& target)
{
    // The second argument is true only when at least one parameter would actually move.
    runOrDefer ([this, target] { applyTarget (target); }, countChangingParameters (target.values) > 0);
}

bool Platform::loadFactory (int index, bool addToRecent)
{
    const auto& list = factoryPresets();

    // The unsigned cast rejects negative indexes in the same comparison, because -1 becomes a huge
    // value and fails the bound.
    if ((unsigned int) index >= (unsigned int) list.size())
        return false;

    const auto& entry = list[(size_t) index];
    load ({ factoryPresetValues (entry), entry.name, PresetBank::factory });

    // Index 0 is never added to the recent list, and neither is any load called with addToRecent
    // false.
    if (addToRecent && index > 0)
        pushRecentPreset (false, entry.name);

    return true;
}

bool Platform::loadFactoryByName (const juce::String& name)
{
    const auto index = indexOfFactoryPreset (name);
    // An unknown name gives a negative index and returns false without loading anything.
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
    // An empty File from userPresetFile means the name gave no usable path, and nothing is loaded.
    return file != juce::File() && loadFile (file);
}

bool Platform::loadFile (const juce::File& file)
{
    const auto preset = readPresetFile (file);

    if (! preset.has_value())
        return false;

    const auto inFolder = isUserPresetFile (file);
    const auto storedName = preset->name.trim();
    // A file in the user folder is named after its file, as is any file whose stored name is
    // blank. For example, "Bass.brisal" storing "Lead" loads as "Bass" from the folder but as
    // "Lead" from elsewhere.
    const auto name = (inFolder || storedName.isEmpty()) ? file.getFileNameWithoutExtension() : storedName;

    load ({ preset->values, name, inFolder ? PresetBank::user : PresetBank::file });

    // Only presets from the user folder enter the recent list.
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

    // Every user preset goes to the recent list, and so does every factory preset except one named
    // "Init".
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

    // Entries are the factory presets in list order (hidden ones left out unless shown), followed
    // by the user files. Stepping walks them in this order.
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

    // A match needs the same kind of bank as well as the same name. When several entries match,
    // the last one wins.
    for (int i = 0; i < count; ++i)
        if (entries[(size_t) i].isUser == currentIsUser && entries[(size_t) i].name == current.name)
            position = i;

    // When the current preset is not in the list, forward starts at the first entry and backward
    // at the last. Position -1 with direction 1 gives index 0; position 0 with direction -1 gives
    // count - 1.
    if (position < 0)
        position = direction > 0 ? -1 : 0;

    // The second modulo keeps a negative sum in range. For example, count 5, position 0 and
    // direction -1 give (5 + (-1 % 5)) % 5 = 4.
    auto index = (count + (direction + position) % count) % count;
    // Only the sign of the direction is used after the first index, so the retry walk moves one
    // entry at a time.
    const auto onward = direction > 0 ? 1 : -1;

    // A user file that cannot be read is stepped over, so that one broken file never blocks
    // stepping at its place; once round the list without a readable entry gives nothing.
    for (int attempt = 0; attempt < count; ++attempt, index = (index + onward + count) % count)
    {
        const auto& entry = entries[(size_t) index];

        if (entry.isUser)
        {
            // User files are reread here, so the target carries the file's current values rather
            // than a cached copy.
            if (const auto preset = readPresetFile (userPresetFile (entry.name)))
                return Target { preset->values, entry.name, PresetBank::user };

            continue;
        }

        const auto factoryIndex = indexOfFactoryPreset (entry.name);
        // A factory entry is returned as soon as it is reached; only user entries are ever stepped
        // over.
        return Target { factoryPresetValues (factoryPresets()[(size_t) factoryIndex]), entry.name, PresetBank::factory };
    }

    return std::nullopt;
}

//==============================================================================
void Platform::selectSlot (int slot)
{
    // Any slot number is clamped to 0 or 1.
    slot = juce::jlimit (0, 1, slot);
    bool structural = false;
    {
        const juce::ScopedLock sl (lock);
        // Switching counts as structural only when the other slot already holds settings and
        // differs from the current one. An empty slot just receives a copy of the current
        // settings.
        structural = slots[slot].filled && identity.slot != slot;
    }

    runOrDefer ([this, slot] { applySlot (slot); }, structural);
}

Platform::Slot Platform::captureCurrent() const
{
    Slot captured;
    captured.filled = true;
    // Values are read from the processor's parameters outside the lock; only the identity is read
    // under it.
    captured.target.values = writeParametersToState (processor);

    const juce::ScopedLock sl (lock);
    captured.target.name = identity.name;
    captured.target.bank = identity.bank;
    return captured;
}

void Platform::applySlot (int slot)
{
    // Selecting the slot already active does nothing, so no capture or undo step is made.
    if (currentSlot() == slot)
        return;

    const auto captured = captureCurrent();
    Target target;
    {
        const juce::ScopedLock sl (lock);
        const auto current = identity.slot;
        // The outgoing slot always stores the current settings first. An empty target slot then
        // becomes a copy, so the first switch from A to B leaves both slots equal and moves no
        // parameter.
        slots[current] = captured;

        if (! slots[slot].filled)
            slots[slot] = slots[current];

        target = slots[slot].target;
    }

    // The transaction is named with the slot letter under the slot prefix, which
    // isStructuralTransaction recognises.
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
    // Both slots take the same captured settings and identity; the active slot is refreshed as
    // well as the other.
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
    // Preset loads and A/B switches are recognised only by their transaction-name prefixes. Every
    // other name counts as an ordinary edit.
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
    // Committing first turns any edit still open into its own step, so undo reverses that edit
    // rather than an older one.
    commitTransaction();

    // The description is read before the deferred run, to choose the structural flag for the step
    // about to be undone or redone.
    const auto name = isUndo ? undoManager.getUndoDescription() : undoManager.getRedoDescription();

    runOrDefer ([this, isUndo]
                {
                    // The tree is synced only when the undo manager actually moved a step.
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
    // Parameters whose child has no value are skipped. The rest get the parameter's real value, so
    // a stored 0.4999 brought back by undo while the parameter snapped to 0.5 is rewritten as 0.5.
    for (auto* parameter : rangedParameters())
    {
        auto child = firstChildWithId (apvts.state, parameter->paramID);

        if (! child.hasProperty (kValueProperty))
            continue;

        // The normalised value is clamped to 0..1 before conversion, so even an out-of-range value
        // maps inside the parameter's range.
        const auto real = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue()));

        if (toFloat (child.getProperty (kValueProperty)) != real)
            child.setProperty (kValueProperty, (double) real, nullptr);
    }
}
} // namespace tessara
