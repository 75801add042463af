#include "online/StrictJson.h"

#include <gtest/gtest.h>

#include <string>

using namespace vemo::online;

TEST (StrictJson, AcceptsTheGrammarAndNothingElse)
{
    struct Case
    {
        const char* text;
        bool strict;
    };

    const Case cases[] = {
        // Numbers.
        { "[0, -0, 1, -1, 10, 1.5, -0.25, 1e5, 1E5, 1e+5, 1e-5, 2.5E-3, 0.0e0]", true },
        { "[9223372036854775807, -9223372036854775807, 1e999999]", true },
        { "[-\"]", false }, { "[-]", false }, { "-", false }, { "[01]", false }, { "[-01]", false },
        { "[1.]", false }, { "[.5]", false }, { "[1e]", false }, { "[1e+]", false }, { "[+1]", false },
        { "[1.e5]", false }, { "[- 1]", false }, { "[0x10]", false }, { "[NaN]", false }, { "[Infinity]", false },
        { "[9223372036854775808]", false }, { "[-9223372036854775808]", false }, { "[99999999999999999999]", false },
        // Strings and their escapes.
        { R"(["", "a", "\" \\ \/ \b \f \n \r \t", "\u00e9 \u0000 \uFFFF", "\ud83d\ude00", "\uD800\uDC00"])", true },
        { "[\"a\001b\"]", false }, { "[\"tab\there\"]", false }, { "[\"line\nbreak\"]", false },
        { "[\"\x7f\"]", true },
        { R"(["\ud800"])", false }, { R"(["\udc00"])", false }, { R"(["\ud800x"])", false },
        { R"(["\ud800\u0041"])", false }, { R"(["\ude00\ud83d"])", false }, { R"(["\ud800\"])", false },
        { R"(["\u12"])", false }, { R"(["\u12g4"])", false }, { R"(["\a"])", false }, { R"(["\'"])", false },
        { R"(["\x41"])", false }, { R"(["unterminated)", false }, { "['single']", false },
        // Literals, separators, white space.
        { "[true, false, null]", true }, { "[True]", false }, { "[nul]", false }, { "[undefined]", false },
        { " \t\r\n{ \"a\" : [ ] , \"b\" : { } } \n", true },
        { "{\"a\": 1,}", false }, { "[1,]", false }, { "[,1]", false }, { "{\"a\" 1}", false }, { "{a: 1}", false },
        { "{1: 1}", false }, { "[1 2]", false }, { "[1]]", false }, { "[[1]", false }, { "{\"a\": 1]", false },
        { "[1]\f", false }, { "\v[1]", false }, { "[1] x", false }, { "{} {}", false }, { "", false }, { "  ", false },
        // Any single value is a JSON text (JUCE's parser then refuses what is not an object or array).
        { "1", true }, { "\"s\"", true }, { "null", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isStrictJson (juce::String::fromUTF8 (c.text)), c.strict) << c.text;
}

TEST (StrictJson, RefusesBytesThatAreNotUtf8)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool strict;
    };

    const Case cases[] = {
        { "two, three and four bytes", "[\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf\"]", true },
        { "Latin-1", "[\"caf\xe9\"]", false },
        { "a lone continuation byte", "[\"\x80\"]", false },
        { "an overlong slash", "[\"\xc0\xaf\"]", false },
        { "an overlong three-byte form", "[\"\xe0\x80\xaf\"]", false },
        { "an encoded surrogate", "[\"\xed\xa0\x80\"]", false },
        { "above U+10FFFF", "[\"\xf4\x90\x80\x80\"]", false },
        { "a cut sequence", "[\"\xe2\x82\"]", false },
        { "a cut sequence at the end", "[\"\xe2\x82", false },
        { "0xff", "[\"\xff\"]", false },
        { "non-ASCII outside a string", "[1]\xc2\xa0", false },
        { "a byte-order mark", "\xef\xbb\xbf[1]", false },
        { "a zero byte in a string", std::string ("[\"a\0b\"]", 7), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isStrictJson (c.bytes.data(), c.bytes.size()), c.strict) << c.what;
}
