// The pre-parse check: what it lets through must parse in bounded depth and time, and the
// state's own documents must pass.
#include "platform/SafeXml.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

namespace
{
bool isSafe (const juce::String& text, int maxDepth = 8)
{
    return tessara::isSafeXmlText (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxDepth);
}
} // namespace

TEST (SafeXml, AcceptsWellFormedStateDocuments)
{
    const char* documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BRISAL stateVersion=\"1\" presetName=\"A &amp; B &#x41;&#66;\">"
        "<PARAM id=\"lowFreq\" value=\"60.0\"/><MIDI><CC cc=\"7\" param=\"output\"/></MIDI></BRISAL>",
        "<a b='single &quot;quoted&quot;'><!-- comment --><![CDATA[<not><tags>]]>text &lt;x&gt;</a>",
        "<a\n\tb = \"1\" ></a>",
        "<a><b><c><d><e><f><g><h/></g></f></e></d></c></b></a>", // eight levels
    };

    for (const auto* document : documents)
        EXPECT_TRUE (isSafe (document)) << document;
}

TEST (SafeXml, RefusesWhatTheParserCannotTakeSafely)
{
    struct Case
    {
        const char* what;
        juce::String text;
    };
    const Case cases[] = {
        { "entity bomb", "<!DOCTYPE B [<!ENTITY a \"&xa;\">]><B n=\"&a;\"/>" },
        { "any declaration", "<!ELEMENT a ANY><a/>" },
        { "nine levels", "<a><b><c><d><e><f><g><h><i/></h></g></f></e></d></c></b></a>" },
        { "deep nesting", juce::String::repeatedString ("<a>", 100000) },
        { "unknown entity in a value", "<a b=\"&xa;\"/>" },
        { "unknown entity in text", "<a>&nbsp;</a>" },
        { "reference without semicolon", "<a b=\"&#x41\"/><c>;</c>" },
        { "too many digits", "<a b=\"&#1234567890123;\"/>" },
        { "unquoted value", "<a b=1/>" },
        { "quote without name", "<a \"><b><c>\"/>" },
        { "less-than in a value", "<a b=\"<\"/>" },
        { "space after the opening bracket", "< a/>" },
        { "non-ASCII name", "<a \xc3\xa9=\"1\"/>" },
        { "unterminated comment", "<a><!-- x</a>" },
        { "unterminated value", "<a b=\"x/>" },
        { "stray closing tag", "</a><a>" },
        // The parser loops for ever on text after a processing instruction inside an element.
        { "instruction in content", "<a><?pi?>text</a>" },
        // "<!-->" opens a comment that the parser closes only at a later "-->": the instruction hidden
        // in between must be seen as the parser sees it.
        { "comment opener overlapping its end", "<a><!-->x<![CDATA[--><?pi?>]]>text</a>" },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (isSafe (c.text)) << c.what;
}

TEST (SafeXml, StopsAtTheFirstZeroByteAndRefusesInvalidUtf8)
{
    const char invalid[] = "<a b=\"\xff\"/>";
    EXPECT_FALSE (tessara::isSafeXmlText (invalid, sizeof (invalid) - 1, 8));

    // JUCE's decoder reads the overlong "\xc0\xbc" as '<': markup the check must not miss.
    const char overlong[] = "<a>\xc0\xbc?pi?>text</a>";
    EXPECT_FALSE (tessara::isSafeXmlText (overlong, sizeof (overlong) - 1, 8));
    const char surrogate[] = "<a b=\"\xed\xa0\x80\"/>";
    EXPECT_FALSE (tessara::isSafeXmlText (surrogate, sizeof (surrogate) - 1, 8));
    const char fourBytes[] = "<a b=\"\xf0\x9f\x8e\x9a \xc3\xa9\"/>";
    EXPECT_TRUE (tessara::isSafeXmlText (fourBytes, sizeof (fourBytes) - 1, 8));

    const char text[] = "<a/>\0<!DOCTYPE x>";
    EXPECT_TRUE (tessara::isSafeXmlText (text, sizeof (text) - 1, 8));
    EXPECT_FALSE (tessara::isSafeXmlText (nullptr, 0, 8));
}
