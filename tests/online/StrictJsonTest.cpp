/*
 * Checks the strict JSON gate against tables of texts and raw byte strings. The first two tests
 * pass each case to isStrictJson, once as a juce::String and once as bytes with a length, and
 * compare the verdict with the expected flag. The streamed message names the failing case. The
 * last two wrap each number in brackets and parse it with parseStrictJson. When the result is an
 * array, its element must equal what strtod or strtoll reads from the same digits, so numbers may
 * be refused only where JUCE's reader would read them differently.
 */
#include "online/StrictJson.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace vemo::online;

// The integer edges: 9223372036854775807 and its negative pass, while 9223372036854775808,
// -9223372036854775808 and a 20-digit integer are refused. 1e999999 passes, because an exponent
// moves the value out of the integer path.
TEST (StrictJson, AcceptsTheGrammarAndNothingElse)
{
    struct Case
    {
        const char* text;
        bool strict;
    };

    // Inside strings, a raw 0x7f byte passes, but a raw tab, newline or \001 is refused. Lone or
    // reversed surrogate escapes are refused, and a high surrogate passes only when a low one
    // follows it. The last three rows show that a bare scalar is accepted at the top level.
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

    // fromUTF8 turns each row into valid Unicode before the check, so these rows test only the
    // grammar and leave byte-level faults to the next test.
    for (const auto& c : cases)
        EXPECT_EQ (isStrictJson (juce::String::fromUTF8 (c.text)), c.strict) << c.text;
}

TEST (StrictJson, RefusesBytesThatAreNotUtf8)
{
    struct Case
    {
        const char* what;
        // A std::string rather than a C string, so the zero-byte case built with an explicit
        // length of 7 keeps the bytes after its \0.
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

    // Data and size go straight to the byte overload, so malformed sequences reach the checker
    // without any conversion repairing them first.
    for (const auto& c : cases)
        EXPECT_EQ (isStrictJson (c.bytes.data(), c.bytes.size()), c.strict) << c.what;
}

TEST (StrictJson, EveryAcceptedNumberHoldsWhatTheCLibraryReads)
{
    // JUCE's reader keeps an exponent in an int, an integer part in an int64 and 18 digits (a
    // fraction's leading zeros among them), and sends exponents beyond a double's range to zero or
    // infinity. Whatever it would misread is refused; the rest holds strtod's value.
    struct Case
    {
        const char* number;
        bool accepted;
    };

    const Case cases[] = {
        // Exponents that wrap JUCE's int.
        { "1e4294967297", false }, { "1e2147483648", false }, { "-1e4294967306", false }, { "1e-2147483649", false },
        { "1e1000000000", false },
        // Integer parts that wrap JUCE's int64, with a fraction or an exponent after them.
        { "12345678901234567890.5", false }, { "99999999999999999999e-10", false }, { "-9223372036854775808.0", false },
        // Digits JUCE drops, and exponents it cuts short.
        { "0.00000000000000000001", false }, { "9007199254740993.00000000000000001", false },
        { "1e-310", false }, { "4.9e-324", false }, { "0.00000000000000001e310", false },
        // Read alike.
        { "0.1", true }, { "-0.25", true }, { "1.5", true }, { "1e5", true }, { "2.5E-3", true }, { "1e308", true },
        { "-1e-300", true }, { "2.2250738585072014e-308", true }, { "1.7976931348623157e308", true },
        { "0.1000000000000001", true }, { "123456789012345678e-5", true }, { "9223372036854775807.5", true },
        { "1e00000000000000000000000000000000005", true }, { "1e-999", true }, { "-1e-999999999", true },
        { "0.000000000000000001", true }, { "0.10000000000000000000000000000", true },
        // Integers keep every digit in 64 bits.
        { "9223372036854775807", true }, { "-9223372036854775807", true }, { "9007199254740993", true },
    };

    for (const auto& c : cases)
    {
        // The brackets make every number a legal array element. A refused number then shows up as
        // a result that is not an array.
        const auto parsed = parseStrictJson ("[" + juce::String (c.number) + "]");
        EXPECT_EQ (parsed.isArray(), c.accepted) << c.number;

        if (! parsed.isArray())
            continue;

        const auto& read = parsed[0];

        // JUCE's type decides the comparison. A double is compared with strtod, and an int64 with
        // strtoll in base 10. So "9007199254740993", which is above 2^53, must keep every digit as
        // an integer rather than round as a double.
        if (read.isDouble())
            EXPECT_EQ (static_cast<double> (read), std::strtod (c.number, nullptr)) << c.number;
        else
            EXPECT_EQ (static_cast<juce::int64> (read), std::strtoll (c.number, nullptr, 10)) << c.number;
    }
}

TEST (StrictJson, GeneratedNumbersAreRefusedOrHoldWhatTheCLibraryReads)
{
    // Many digits, fractions led by zeros and exponents around a double's range, where JUCE's
    // reader and strtod part ways.
    juce::Random random (20261214);
    int accepted = 0;

    for (int i = 0; i < 20000; ++i)
    {
        auto digitRun = [&random] (int count)
        {
            juce::String run;

            for (int d = 0; d < count; ++d)
                run << juce::String::charToString ((juce::juce_wchar) ('0' + random.nextInt (10)));

            return run;
        };

        juce::String number (random.nextBool() ? "-" : "");
        // The first digit is 1 to 9, because the grammar refuses leading zeros. Then come 0 to 21
        // more digits, giving integer parts of up to 22 digits, past the int64 range.
        number << juce::String::charToString ((juce::juce_wchar) ('1' + random.nextInt (9))) << digitRun (random.nextInt (22));

        // An optional fraction has 0 to 19 zeros and then 1 to 22 digits, so the total often
        // crosses the 18 digits JUCE keeps.
        if (random.nextBool())
            number << "." << juce::String::repeatedString ("0", random.nextInt (20)) << digitRun (1 + random.nextInt (22));

        // The exponent is drawn from -345 up to, but not including, 330, which straddles the
        // limits of a double.
        if (random.nextBool())
            number << "e" << juce::String (random.nextInt ({ -345, 330 }));

        const auto parsed = parseStrictJson ("[" + number + "]");

        // Refused numbers are skipped. The test asks only that whatever is accepted reads exactly.
        if (! parsed.isArray())
            continue;

        ++accepted;
        const auto& read = parsed[0];

        if (read.isDouble())
            ASSERT_EQ (static_cast<double> (read), std::strtod (number.toRawUTF8(), nullptr)) << number;
        else
            ASSERT_EQ (static_cast<juce::int64> (read), std::strtoll (number.toRawUTF8(), nullptr, 10)) << number;
    }

    // At least a quarter of the generated numbers must be accepted, so a gate that refused
    // everything could not pass.
    EXPECT_GT (accepted, 5000);
}
