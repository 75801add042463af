// The platform's host state: the chunk written on save and every rule of a restore.
#include "platform/Platform.h"
#include "platform/PlatformDetail.h"

#include "platform/StateChunk.h"
#include "platform/UserPresetNames.h"

namespace tessara
{
using namespace detail;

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
    // cancelled: it may still carry the settling of an earlier restore.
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

    const Identity restoredIdentity { name, bank, 0 };
    std::deque<std::function<void()>> dropped;
    {
        // The whole install runs under the restore lock, so two restores never interleave and the
        // newest always wins. Order: the restore lock, then the tree's, then a parameter's. The
        // gesture commit (which runs with the processor's listener lock held) only tries it.
        const juce::ScopedLock restoring (restoreLock);

        {
            const juce::ScopedLock sl (lock);
            dropped.swap (pending);
            slots[0] = {};
            slots[1] = {};
            restoredState = tree.createCopy();
        }

        // Installed here, on whatever thread the host called from: every parameter holds the
        // restored value (or its default) when this returns. The tree sets the parameters itself;
        // the values are read back from a copy the message thread cannot touch meanwhile.
        const auto cleaned = tree.createCopy();
        apvts.replaceState (tree);

        for (auto* parameter : rangedParameters())
        {
            const auto child = firstChildWithId (cleaned, parameter->paramID);
            const auto target = child.hasProperty (kValueProperty)
                                    ? normalisedTarget (*parameter, toFloat (child.getProperty (kValueProperty)))
                                    : parameter->getDefaultValue();

            if (std::abs (target - parameter->getValue()) > kValueTolerance)
                parameter->setValueNotifyingHost (target);
        }

        const juce::ScopedLock sl (lock);
        identity = restoredIdentity;
    }
    dropped.clear();

    programIndex.exchange (programIndexFor (restoredIdentity));
    changes.sendChangeMessage();

    if (isOnMessageThread())
    {
        settleRestoreOnMessageThread();
        // The queue was dropped above; this releases a run that waited for it.
        runPending();
    }
    else
    {
        // Off the message thread the timer releases a waiting run (after draining whatever was
        // queued since) on its next tick; the flush and the undo history follow there.
        restoreToSettle.store (true);
        triggerAsyncUpdate();
    }

    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}

// The tree's flush records the restored values it rewrites (a stored "0.50" becomes 0.5) as undo
// steps: flush now and clear them. Nothing here sets a parameter.
void Platform::settleRestoreOnMessageThread()
{
    restoreToSettle.store (false);
    const juce::ScopedLock restoring (restoreLock);
    apvts.copyState();
    undoManager.clearUndoHistory();
}
} // namespace tessara
