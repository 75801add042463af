/*
 * Moves parameter values between the processor and a preset's value set, covering only ranged
 * parameters whose IDs isStoredInPresets accepts. targetValueFor turns a stored value into a real
 * value that is always finite and within the range, falling back to the parameter's default.
 * Counting differences and applying a preset both compare in normalised units against
 * kPresetValueTolerance. Applying a preset changes only the parameters that differ and returns how
 * many it changed.
 */
#include "platform/PresetValues.h"

#include "platform/PresetFile.h"

#include <cmath>

namespace tessara
{
    namespace
    {
        template <typename Fn>
        void forEachStoredParameter (juce::AudioProcessor& processor, Fn&& fn)
        {
            for (auto* parameter : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                    if (isStoredInPresets (ranged->getParameterID()))
                        fn (*ranged);
        }

        float targetNormalised (const juce::RangedAudioParameter& parameter, const juce::NamedValueSet& values)
        {
            const auto& range = parameter.getNormalisableRange();
            // Snapping happens before normalising, so a stepped parameter targets a legal step and
            // the comparison in differs uses the value the parameter would really take.
            return range.convertTo0to1 (range.snapToLegalValue (targetValueFor (parameter, values)));
        }

        bool differs (const juce::RangedAudioParameter& parameter, float target)
        {
            return std::abs (target - parameter.getValue()) > kPresetValueTolerance;
        }
    }

    float targetValueFor (const juce::RangedAudioParameter& parameter, const juce::NamedValueSet& values)
    {
        const auto& range = parameter.getNormalisableRange();
        // The default is snapped as well, so a missing or unusable stored value still lands on a
        // legal step.
        const auto fallback = range.snapToLegalValue (range.convertFrom0to1 (parameter.getDefaultValue()));
        auto result = (double) fallback;

        if (const auto* value = values.getVarPointer (juce::Identifier (parameter.getParameterID())))
            if (value->isInt() || value->isInt64() || value->isBool() || value->isDouble() || value->isString())
                result = value->isString() ? value->toString().getDoubleValue() : static_cast<double> (*value);

        if (! std::isfinite (result))
            result = fallback;

        // The clamp keeps any stored value, however large, within range; a value of 1e9 on a 0 to
        // 10 range gives 10.
        return (float) juce::jlimit ((double) range.start, (double) range.end, result);
    }

    juce::NamedValueSet writeParametersToState (juce::AudioProcessor& processor)
    {
        juce::NamedValueSet values;

        forEachStoredParameter (processor, [&values] (juce::RangedAudioParameter& parameter)
        {
            const auto& range = parameter.getNormalisableRange();
            // Clamping the normalised value before converting keeps the stored real value inside
            // the range.
            const auto normalised = juce::jlimit (0.0f, 1.0f, parameter.getValue());
            values.set (juce::Identifier (parameter.getParameterID()),
                        (double) range.snapToLegalValue (range.convertFrom0to1 (normalised)));
        });

        return values;
    }

    juce::NamedValueSet fillPresetDefaults (juce::AudioProcessor& processor, const juce::NamedValueSet& values)
    {
        juce::NamedValueSet filled;

        forEachStoredParameter (processor, [&] (juce::RangedAudioParameter& parameter)
        {
            filled.set (juce::Identifier (parameter.getParameterID()), (double) targetValueFor (parameter, values));
        });

        return filled;
    }

    int countPresetDifferences (juce::AudioProcessor& processor, const juce::NamedValueSet& values)
    {
        int count = 0;

        forEachStoredParameter (processor, [&] (juce::RangedAudioParameter& parameter)
        {
            if (differs (parameter, targetNormalised (parameter, values)))
                ++count;
        });

        return count;
    }

    int applyPresetToParameters (juce::AudioProcessor& processor, const juce::NamedValueSet& values)
    {
        int changed = 0;

        forEachStoredParameter (processor, [&] (juce::RangedAudioParameter& parameter)
        {
            const auto target = targetNormalised (parameter, values);

            if (! differs (parameter, target))
                return;

            // The begin and end gesture around each change marks it as one complete edit for the
            // host.
            parameter.beginChangeGesture();
            parameter.setValueNotifyingHost (target);
            parameter.endChangeGesture();
            ++changed;
        });

        return changed;
    }
}
