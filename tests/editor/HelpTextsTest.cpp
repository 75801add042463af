// The help line of every control and the value text of a parameter.
#include "editor/HelpTexts.h"
#include "engine/BrisalProcessor.h"
#include "engine/ParameterLayout.h"

#include <gtest/gtest.h>

namespace
{
// Separator between a control's label and its sentence, with a space on each side.
const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));
}

TEST (HelpTexts, LinesJoinLabelAndSentence)
{
    struct Case
    {
        const char* id;
        juce::String expected;
    };

    // Unknown ids, the empty id and "MIDGAIN" all give an empty line, so the lookup matches ids
    // exactly, case included; "midGain2" shares the "MID GAIN" label.
    const Case cases[] = {
        { "lowGain", "LOW GAIN" + dot + "low shelf boost or cut" },
        { "midGain2", "MID GAIN" + dot + "mid bell boost or cut" },
        { "os", "Oversampling" + dot + "higher is cleaner near the top of the band and costs CPU and latency" },
        { "bypass", "Bypass" + dot + "the latency-aligned input" },
        { "output", "LEVEL" + dot + "output level" },
        { "lpf2", "LPF" + dot + "low-pass filter: off, 30, 20, 14 or 10 kHz" },
        { "nothing", "" },
        { "", "" },
        { "MIDGAIN", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tessara::ui::parameterHelpText (c.id), c.expected) << c.id;

    // An empty label still yields the separator in front of the text.
    EXPECT_EQ (tessara::ui::helpLine ({}, "text"), dot + "text");
}

TEST (HelpTexts, EveryParameterHasALine)
{
    // An id with no entry would return an empty line without the separator and fail here.
    for (auto* id : brisal::paramIds)
        EXPECT_TRUE (tessara::ui::parameterHelpText (id).contains (dot)) << id;
}

TEST (HelpTexts, ValueTextIsTheParametersOwnOrAQuestionMark)
{
    BrisalProcessor processor;
    auto* os = processor.apvts.getParameter ("os");
    // With os set to 1 the parameter's own text is "2x"; an unknown id gives "?".
    os->setValueNotifyingHost (os->convertTo0to1 (1.0f));
    EXPECT_EQ (tessara::ui::parameterValueText (processor, "os"), "2x");
    EXPECT_EQ (tessara::ui::parameterValueText (processor, "nothing"), "?");
}
