#include "online/StrictJson.h"

#include <cmath>
#include <cstring>
#include <locale.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace vemo::online
{
    namespace
    {
        // What the grammar allows at the next token.
        enum class Expect
        {
            value,          // a value: at the start, after a colon, after a comma in an array
            valueOrClose,   // just after '['
            name,           // after a comma in an object
            nameOrClose,    // just after '{'
            colon,          // after a member name
            separator       // after a value: ',' or the container's closing bracket, or the end
        };

        class Scanner
        {
        public:
            Scanner (const char* data, std::size_t size)
                : p (reinterpret_cast<const unsigned char*> (data)), end (p + size)
            {
            }

            bool isAtEnd() const { return p == end; }
            unsigned char peek() const { return *p; }
            void skip() { ++p; }

            void skipWhitespace()
            {
                while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
                    ++p;
            }

            bool literal (const char* word)
            {
                const auto length = std::strlen (word);

                if ((std::size_t) (end - p) < length || std::memcmp (p, word, length) != 0)
                    return false;

                p += length;
                return true;
            }

            // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?, and only what JUCE's reader takes
            // without overflow and reads as the C library does.
            bool number()
            {
                if (p != end && *p == '-')
                    ++p;

                const auto integerStart = p;

                if (p != end && *p == '0')
                    ++p;
                else if (! digits())
                    return false;

                const auto integerDigits = (std::size_t) (p - integerStart);
                bool isInteger = true;

                if (p != end && *p == '.')
                {
                    ++p;
                    isInteger = false;

                    if (! digits())
                        return false;
                }

                std::size_t exponentDigits = 0;

                if (p != end && (*p == 'e' || *p == 'E'))
                {
                    ++p;
                    isInteger = false;

                    if (p != end && (*p == '+' || *p == '-'))
                        ++p;

                    const auto exponentStart = p;

                    // JUCE skips the exponent's leading zeros before it starts counting.
                    while (p != end && *p == '0')
                        ++p;

                    const auto significantStart = p;
                    digits();

                    if (p == exponentStart)
                        return false;

                    exponentDigits = (std::size_t) (p - significantStart);
                }

                // JUCE's reader gathers the integer part into an int64 before it looks at what
                // follows, so this holds for every number, not just for integers.
                if (! fitsInt64 (integerStart, integerDigits))
                    return false;

                return isInteger || (exponentDigits <= kMaxExponentDigits && readsAsTheCLibraryDoes (integerStart, p));
            }

            // The opening quote is next. Escapes are the eight of the grammar and \u with four hex
            // digits, a surrogate only as a high one followed by an escaped low one.
            bool string()
            {
                ++p;

                while (p != end)
                {
                    const auto c = *p;

                    if (c == '"')
                    {
                        ++p;
                        return true;
                    }

                    if (c < 0x20)
                        return false;

                    if (c == '\\')
                    {
                        if (! escape())
                            return false;
                    }
                    else if (c < 0x80)
                    {
                        ++p;
                    }
                    else if (! utf8Sequence())
                    {
                        return false;
                    }
                }

                return false;
            }

        private:
            // JUCE keeps an exponent in an int, adding at most one for a 19-digit integer part:
            // nine significant digits never overflow it.
            static constexpr std::size_t kMaxExponentDigits = 9;

            // JUCE's reader (the one its JSON parser calls, after any minus sign) keeps 18 digits,
            // counting a fraction's leading zeros, and sends exponents beyond a double's range to
            // zero or infinity, so it may read a number otherwise than the C library does. Both
            // read the text here and the number passes when they agree.
            static bool readsAsTheCLibraryDoes (const unsigned char* first, const unsigned char* last)
            {
                const std::string text (first, last);
                auto juceText = juce::CharPointer_UTF8 (text.c_str());
                return juce::CharacterFunctions::readDoubleValue (juceText) == numberValueOfText (text.c_str());
            }

            static bool isDigit (unsigned char c) { return c >= '0' && c <= '9'; }

            bool digits()
            {
                const auto start = p;

                while (p != end && isDigit (*p))
                    ++p;

                return p != start;
            }

            static bool fitsInt64 (const unsigned char* first, std::size_t count)
            {
                static constexpr char largest[] = "9223372036854775807";
                constexpr auto largestDigits = sizeof (largest) - 1;

                return count < largestDigits
                    || (count == largestDigits && std::memcmp (first, largest, largestDigits) <= 0);
            }

            bool escape()
            {
                ++p;

                if (p == end)
                    return false;

                switch (*p)
                {
                    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                        ++p;
                        return true;

                    case 'u':
                    {
                        ++p;
                        int unit = 0;

                        if (! hexUnit (unit))
                            return false;

                        if (unit >= 0xdc00 && unit <= 0xdfff)
                            return false;

                        if (unit < 0xd800 || unit > 0xdbff)
                            return true;

                        int low = 0;

                        if (! literal ("\\u") || ! hexUnit (low))
                            return false;

                        return low >= 0xdc00 && low <= 0xdfff;
                    }

                    default:
                        return false;
                }
            }

            bool hexUnit (int& unit)
            {
                if (end - p < 4)
                    return false;

                for (int i = 0; i < 4; ++i)
                {
                    const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *p++);

                    if (digit < 0)
                        return false;

                    unit = unit * 16 + digit;
                }

                return true;
            }

            // One multi-byte character of well-formed UTF-8 (RFC 3629's table): the lead byte fixes
            // the length and the range of the second byte, which keeps out overlong forms,
            // surrogates and values above U+10FFFF.
            bool utf8Sequence()
            {
                const auto lead = *p;
                int continuation = 0;
                unsigned char low = 0x80, high = 0xbf;

                if (lead >= 0xc2 && lead <= 0xdf)       continuation = 1;
                else if (lead == 0xe0)                  { continuation = 2; low = 0xa0; }
                else if (lead == 0xed)                  { continuation = 2; high = 0x9f; }
                else if (lead >= 0xe1 && lead <= 0xef)  continuation = 2;
                else if (lead == 0xf0)                  { continuation = 3; low = 0x90; }
                else if (lead == 0xf4)                  { continuation = 3; high = 0x8f; }
                else if (lead >= 0xf1 && lead <= 0xf3)  continuation = 3;
                else                                    return false;

                if (end - p <= continuation)
                    return false;

                ++p;

                for (int i = 0; i < continuation; ++i, ++p)
                {
                    if (*p < low || *p > high)
                        return false;

                    low = 0x80;
                    high = 0xbf;
                }

                return true;
            }

            const unsigned char* p;
            const unsigned char* const end;
        };

        bool holdsOnlyFiniteNumbers (const juce::var& value)
        {
            if (value.isDouble())
                return std::isfinite (static_cast<double> (value));

            if (const auto* array = value.getArray())
            {
                for (const auto& element : *array)
                    if (! holdsOnlyFiniteNumbers (element))
                        return false;
            }
            else if (auto* object = value.getDynamicObject())
            {
                for (const auto& member : object->getProperties())
                    if (! holdsOnlyFiniteNumbers (member.value))
                        return false;
            }

            return true;
        }
    }

    double numberValueOfText (const char* text)
    {
        // The host may have set a locale whose decimal point is a comma.
        static const auto cLocale = newlocale (LC_ALL_MASK, "C", nullptr);
        return strtod_l (text, nullptr, cLocale);
    }

    bool isStrictJson (const char* data, std::size_t size, int maxDepth)
    {
        if (data == nullptr)
            return false;

        Scanner in (data, size);
        std::vector<char> open; // the closing bracket of each open container, innermost last
        auto expect = Expect::value;

        for (;;)
        {
            in.skipWhitespace();

            if (in.isAtEnd())
                return expect == Expect::separator && open.empty();

            const auto c = in.peek();

            switch (expect)
            {
                case Expect::valueOrClose:
                case Expect::value:
                    if (expect == Expect::valueOrClose && c == ']')
                    {
                        in.skip();
                        open.pop_back();
                        expect = Expect::separator;
                    }
                    else if (c == '{' || c == '[')
                    {
                        if ((int) open.size() >= maxDepth)
                            return false;

                        in.skip();
                        open.push_back (c == '{' ? '}' : ']');
                        expect = c == '{' ? Expect::nameOrClose : Expect::valueOrClose;
                    }
                    else
                    {
                        bool isValue = false;

                        if (c == '"')
                            isValue = in.string();
                        else if (c == '-' || (c >= '0' && c <= '9'))
                            isValue = in.number();
                        else
                            isValue = in.literal ("true") || in.literal ("false") || in.literal ("null");

                        if (! isValue)
                            return false;

                        expect = Expect::separator;
                    }
                    break;

                case Expect::nameOrClose:
                case Expect::name:
                    if (expect == Expect::nameOrClose && c == '}')
                    {
                        in.skip();
                        open.pop_back();
                        expect = Expect::separator;
                    }
                    else if (c == '"' && in.string())
                    {
                        expect = Expect::colon;
                    }
                    else
                    {
                        return false;
                    }
                    break;

                case Expect::colon:
                    if (c != ':')
                        return false;

                    in.skip();
                    expect = Expect::value;
                    break;

                case Expect::separator:
                    if (open.empty())
                        return false; // text after the document

                    if (c == ',')
                    {
                        in.skip();
                        expect = open.back() == '}' ? Expect::name : Expect::value;
                    }
                    else if (c == (unsigned char) open.back())
                    {
                        in.skip();
                        open.pop_back();
                    }
                    else
                    {
                        return false;
                    }
                    break;
            }
        }
    }

    bool isStrictJson (const juce::String& text, int maxDepth)
    {
        // A String may carry what no decoder would make of UTF-8 (an encoded surrogate, say):
        // its own bytes are checked, exactly those JUCE's parser reads.
        return isStrictJson (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxDepth);
    }

    juce::var parseStrictJson (const juce::String& text)
    {
        if (! isStrictJson (text))
            return {};

        auto document = juce::JSON::parse (text);
        return holdsOnlyFiniteNumbers (document) ? document : juce::var();
    }
}
