/*
 * Keeps, for each MIDI controller number, the index of the processor parameter it drives, or -1.
 * On the audio thread processMidi only stores atomics: the latest 0..1 value and a pending flag
 * per mapped controller, plus the new mapping when learning is armed. The message thread's
 * applyPending later moves those values into the parameters and broadcasts map changes that the
 * audio thread signalled through mapChanged. Mappings are saved by parameter ID, not by index.
 */
#include "platform/MidiCcMap.h"

#include "engine/Ramp.h"

namespace tessara
{
namespace
{
const juce::Identifier kMidiType { "MIDI" };
const juce::Identifier kCcType { "CC" };
const juce::Identifier kCcProperty { "cc" };
const juce::Identifier kParamProperty { "param" };
} // namespace

MidiCcMap::MidiCcMap (juce::AudioProcessor& processorIn) : processor (processorIn)
{
    for (int i = 0; i < kNumControllers; ++i)
    {
        controllerParam[(size_t) i].store (-1);
        controllerValue[(size_t) i].store (0.0f);
        controllerPending[(size_t) i].store (false);
    }
}

juce::String MidiCcMap::paramIdAt (int index) const
{
    const auto& parameters = processor.getParameters();

    // The unsigned cast folds negative indices, such as the -1 of an unmapped controller, into the
    // range test.
    if ((unsigned int) index >= (unsigned int) parameters.size())
        return {};

    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[index]))
        return withId->paramID;

    return {};
}

int MidiCcMap::indexOfParam (const juce::String& paramId) const
{
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]))
            if (withId->paramID == paramId)
                return i;

    return -1;
}

std::vector<MidiCcMap::Mapping> MidiCcMap::mappings() const
{
    std::vector<Mapping> result;

    for (int cc = 0; cc < kNumControllers; ++cc)
        if (const auto id = paramIdAt (controllerParam[(size_t) cc].load()); id.isNotEmpty())
            result.push_back ({ cc, id });

    return result;
}

int MidiCcMap::ccOfParam (const juce::String& paramId) const
{
    const auto index = indexOfParam (paramId);

    if (index < 0)
        return -1;

    for (int cc = 0; cc < kNumControllers; ++cc)
        if (controllerParam[(size_t) cc].load() == index)
            return cc;

    return -1;
}

juce::String MidiCcMap::learnTarget() const
{
    return paramIdAt (learnParam.load());
}

void MidiCcMap::startLearn (const juce::String& paramId)
{
    const auto index = indexOfParam (paramId);

    if (index < 0)
        return;

    // Replaces any earlier target; the next controller message on the audio thread takes it.
    learnParam.store (index);
    changes.sendChangeMessage();
}

void MidiCcMap::cancelLearn()
{
    if (learnParam.exchange (-1) >= 0)
        changes.sendChangeMessage();
}

void MidiCcMap::forgetParam (const juce::String& paramId)
{
    const auto cc = ccOfParam (paramId);

    if (cc < 0)
        return;

    controllerParam[(size_t) cc].store (-1);
    changes.sendChangeMessage();
}

void MidiCcMap::clearAll()
{
    for (auto& param : controllerParam)
        param.store (-1);

    learnParam.store (-1);
    changes.sendChangeMessage();
}

void MidiCcMap::unmapParameter (int index) noexcept
{
    // Lock-free so the audio thread can use it: each controller mapped to index is cleared and all
    // others are left alone, keeping a parameter on one controller.
    for (auto& param : controllerParam)
    {
        auto expected = index;
        param.compare_exchange_strong (expected, -1);
    }
}

int MidiCcMap::applyPending()
{
    const auto& parameters = processor.getParameters();
    int changed = 0;

    for (int cc = 0; cc < kNumControllers; ++cc)
    {
        // exchange consumes the flag, so each captured value is applied once; a value arriving
        // after this read sets it again for the next call.
        if (! controllerPending[(size_t) cc].exchange (false))
            continue;

        const auto index = controllerParam[(size_t) cc].load();

        if ((unsigned int) index >= (unsigned int) parameters.size())
            continue;

        auto* parameter = parameters[index];
        const auto value = controllerValue[(size_t) cc].load();
        auto target = value;

        // A stepped parameter receives its nearest legal step, never a value between steps.
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            target = ranged->convertTo0to1 (ranged->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value)));

        if (brisal::isApproximatelyEqual (target, parameter->getValue()))
            continue;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (target);
        parameter->endChangeGesture();
        ++changed;
    }

    // Learning on the audio thread only sets mapChanged; the broadcast happens here on the message
    // thread.
    if (mapChanged.exchange (false))
        changes.sendChangeMessage();

    return changed;
}

juce::ValueTree MidiCcMap::toValueTree() const
{
    juce::ValueTree tree (kMidiType);

    for (const auto& mapping : mappings())
    {
        juce::ValueTree child (kCcType);
        child.setProperty (kCcProperty, mapping.controller, nullptr);
        child.setProperty (kParamProperty, mapping.paramId, nullptr);
        tree.appendChild (child, nullptr);
    }

    return tree;
}

void MidiCcMap::fromValueTree (const juce::ValueTree& tree)
{
    for (auto& param : controllerParam)
        param.store (-1);

    learnParam.store (-1);

    for (const auto& child : tree)
    {
        const auto ccValue = child.getProperty (kCcProperty);
        // A missing controller becomes -1, which the unsigned test below rejects along with 120
        // and above.
        const auto cc = ccValue.isVoid() ? -1 : (int) ccValue;
        const auto index = indexOfParam (child.getProperty (kParamProperty).toString());

        if ((unsigned int) cc >= (unsigned int) kFirstModeController || index < 0)
            continue;

        // A parameter named by several entries ends up on the last one only.
        unmapParameter (index);
        controllerParam[(size_t) cc].store (index);
    }

    changes.sendChangeMessage();
}

void MidiCcMap::processMidi (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 3)
            continue;

        const auto* bytes = metadata.data;

        // A high nibble of 0xB is a control change, on any channel.
        if ((bytes[0] & 0xf0) != 0xb0)
            continue;

        const auto cc = bytes[1] & 0x7f;

        if (cc >= kFirstModeController)
            continue;

        // The relaxed read keeps the common not-learning case cheap; the exchange lets exactly one
        // message claim the armed target.
        if (learnParam.load (std::memory_order_relaxed) >= 0)
        {
            if (const auto index = learnParam.exchange (-1); index >= 0)
            {
                unmapParameter (index);
                // The controller that completed learning also delivers its own value just below.
                controllerParam[(size_t) cc].exchange (index);
                mapChanged.store (true);
            }
        }

        if (controllerParam[(size_t) cc].load() >= 0)
        {
            // The 7-bit value maps 0..127 onto 0..1, so 127 gives 1.0; only the latest value
            // before applyPending survives.
            controllerValue[(size_t) cc].store ((float) (bytes[2] & 0x7f) / 127.0f);
            controllerPending[(size_t) cc].store (true);
        }
    }
}
} // namespace tessara
