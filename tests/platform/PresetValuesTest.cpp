/*
 * Checks the preset value helpers against a fresh BrisalProcessor built inside temporary user
 * folders. One helper captures the stored parameters as named values. Others pick a safe target
 * value for one parameter, fill a partial preset with defaults, and count or apply the differences
 * to a processor. A last test carries a preset through a file and back. setReal and real convert
 * between real-world units and each parameter's normalised 0..1 value, so the tests can speak in
 * units such as dB.
 */
#include "engine/BrisalProcessor.h"
#include "engine/ParameterLayout.h"
#include "platform/PresetFile.h"
#include "platform/PresetValues.h"
#include "tests/platform/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    // Records the index of each parameter whose change gesture begins and counts the ends; every
    // other callback is ignored. It lets a test see exactly which parameters an apply touched, and
    // that each one was closed.
    class GestureCounter : public juce::AudioProcessorListener
    {
    public:
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.add (index); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }

        juce::Array<int> begun;
        int ended = 0;
    };

    class PresetValuesTest : public ::testing::Test
    {
    protected:
        // Only ids the layout defines may be passed, since the returned pointer is dereferenced
        // without a check.
        juce::RangedAudioParameter& param (const char* id) { return *processor.apvts.getParameter (id); }

        void setReal (const char* id, float value)
        {
            auto& p = param (id);
            // Notifying the host makes listeners and the parameter state see the change as a real
            // edit, not a silent one.
            p.setValueNotifyingHost (p.convertTo0to1 (value));
        }

        float real (const char* id) { auto& p = param (id); return p.convertFrom0to1 (p.getValue()); }

        // Declared before the processor, so the temporary folders are set up before it is
        // constructed and torn down after it is destroyed.
        TemporaryUserFolders folders;
        BrisalProcessor processor;
    };

    TEST_F (PresetValuesTest, CurrentSettingsHoldTheTwentySixStoredParametersInParameterOrder)
    {
        setReal ("lowGain", 3.5f);
        setReal ("hpf", 2.0f);
        setReal ("bypass", 1.0f);

        const auto values = tessara::writeParametersToState (processor);

        juce::StringArray expectedOrder;
        for (const auto* id : brisal::paramIds)
            if (tessara::isStoredInPresets (id))
                expectedOrder.add (id);

        // ASSERT rather than EXPECT, so a wrong count stops the test before the loop reads past
        // expectedOrder.
        ASSERT_EQ (values.size(), 26);
        for (int i = 0; i < values.size(); ++i)
            EXPECT_EQ (values.getName (i).toString(), expectedOrder[i]);

        EXPECT_TRUE (values["lowGain"].isDouble());
        EXPECT_DOUBLE_EQ ((double) values["lowGain"], 3.5);
        EXPECT_DOUBLE_EQ ((double) values["hpf"], 2.0);
        // mix was never set, so this is its default carried into the state.
        EXPECT_DOUBLE_EQ ((double) values["mix"], 100.0);
    }

    TEST_F (PresetValuesTest, TargetValueFallsBackToTheDefaultAndClampsToTheRange)
    {
        const auto nan = std::numeric_limits<double>::quiet_NaN();
        const auto inf = std::numeric_limits<double>::infinity();

        struct Case { const char* id; juce::var value; float expected; };
        const Case cases[] = {
            { "iron", juce::var(), 5.0f },             // absent
            { "lowGain", 1.0e9, 15.0f },                // clamped, not snapped
            { "lowGain", -1.0e9, -15.0f },
            { "midGain", nan, 0.0f },
            { "output", inf, 0.0f },
            { "iron", juce::var ("2.5"), 2.5f },        // text counts as a number
            { "eqIn", juce::var (false), 0.0f },
            { "mix", juce::var (50), 50.0f },
            { "step", juce::var ((juce::int64) 0), 0.0f },
            { "iron", juce::var (juce::Array<juce::var> { 1 }), 5.0f }, // not a numeric kind
            { "lowFreq", 10.0, 30.0f },
        };

        for (const auto& c : cases)
        {
            juce::NamedValueSet values;

            // A void var marks a missing value, so the key is left out of the set entirely rather
            // than stored as void.
            if (! c.value.isVoid())
                values.set (c.id, c.value);

            EXPECT_FLOAT_EQ (tessara::targetValueFor (param (c.id), values), c.expected) << c.id;
        }
    }

    // Only two values are given, yet the result holds all 26 stored parameters: iron takes its
    // default of 5. bypass is dropped because it is not among the stored parameters.
    TEST_F (PresetValuesTest, FilledPresetIsCompleteAndUsesDefaultsForMissingValues)
    {
        juce::NamedValueSet values;
        values.set ("midGain", 4.0);
        values.set ("bypass", 1.0);

        const auto filled = tessara::fillPresetDefaults (processor, values);

        EXPECT_EQ (filled.size(), 26);
        EXPECT_DOUBLE_EQ ((double) filled["midGain"], 4.0);
        EXPECT_DOUBLE_EQ ((double) filled["iron"], 5.0);
        EXPECT_FALSE (filled.contains ("bypass"));
    }

    // Of the five values, only lowGain differs from the current state and is stored in presets.
    // iron already equals its default, and bypass, os and stereoEdit are not applied, so os stays
    // 1 and stereoEdit stays 0. The result is one change wrapped in one begin/end gesture.
    TEST_F (PresetValuesTest, ApplyingChangesOnlyDifferingStoredParametersEachInAGesture)
    {
        GestureCounter gestures;
        processor.addListener (&gestures);

        juce::NamedValueSet values;
        values.set ("lowGain", 6.0);
        values.set ("iron", 5.0);      // already there
        values.set ("bypass", 1.0);    // never applied
        values.set ("os", 0.0);
        values.set ("stereoEdit", 2.0);

        EXPECT_EQ (tessara::countPresetDifferences (processor, values), 1);
        EXPECT_EQ (tessara::applyPresetToParameters (processor, values), 1);

        EXPECT_FLOAT_EQ (real ("lowGain"), 6.0f);
        EXPECT_FLOAT_EQ (real ("bypass"), 0.0f);
        EXPECT_FLOAT_EQ (real ("os"), 1.0f);
        EXPECT_FLOAT_EQ (real ("stereoEdit"), 0.0f);
        EXPECT_EQ (gestures.begun, juce::Array<int> { brisal::paramIndex ("lowGain") });
        EXPECT_EQ (gestures.ended, 1);

        // A second pass finds nothing left to change, so applying is idempotent.
        EXPECT_EQ (tessara::countPresetDifferences (processor, values), 0);
        EXPECT_EQ (tessara::applyPresetToParameters (processor, values), 0);
        // The listener must be removed here because the fixture's processor outlives the local
        // counter it points to.
        processor.removeListener (&gestures);
    }

    TEST_F (PresetValuesTest, PresetMadeFromTheCurrentSettingsSurvivesAFileRoundTrip)
    {
        setReal ("midFreq", 2800.0f);
        setReal ("midQ", 0.35f);
        setReal ("stMode", 2.0f);
        setReal ("autoGain", 1.0f);

        tessara::Preset preset;
        preset.name = "Round Trip";
        preset.values = tessara::writeParametersToState (processor);

        const auto file = folders.root.getChildFile ("Round Trip.brisal");
        ASSERT_TRUE (tessara::writePresetFile (file, preset));

        BrisalProcessor restarted;
        const auto read = tessara::readPresetFile (file);
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (tessara::countPresetDifferences (processor, read->values), 0);
        // Only the four parameters set above differ from a fresh processor's defaults, so exactly
        // four are applied. After that its state matches the saved one value for value.
        EXPECT_EQ (tessara::applyPresetToParameters (restarted, read->values), 4);
        EXPECT_EQ (tessara::writeParametersToState (restarted), preset.values);
    }
}
