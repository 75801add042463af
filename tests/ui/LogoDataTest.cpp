/*
 * Checks the embedded logo data. There must be exactly three resources. Each named logo must be
 * present, parse as XML, turn into a JUCE drawable, and have bounds larger than 10 units in both
 * directions, so a logo that parses but draws nothing still fails.
 */
#include "LogoData.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

TEST (LogoData, EveryLogoIsAnSvgJuceDrawsWithVisibleContent)
{
    const char* const names[] = { "symbolreversed_svg", "wordmarkreversed_svg", "vemohorizontalreversed_svg" };
    EXPECT_EQ (LogoData::namedResourceListSize, 3);
    for (auto* name : names)
    {
        // Labels any failure with the logo's name. The ASSERTs below stop the whole test at the
        // first logo that cannot be read.
        SCOPED_TRACE (name);
        int size = 0;
        auto* data = LogoData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr);
        auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
        ASSERT_NE (xml, nullptr);
        auto drawable = juce::Drawable::createFromSVG (*xml);
        ASSERT_NE (drawable, nullptr);
        const auto bounds = drawable->getDrawableBounds();
        EXPECT_GT (bounds.getWidth(), 10.0f);
        EXPECT_GT (bounds.getHeight(), 10.0f);
    }
}
