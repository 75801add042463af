#include "platform/SafeXml.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <limits>

namespace tessara
{
namespace
{
class XmlScanner
{
public:
    XmlScanner (const char* textIn, size_t sizeIn, int maxDepthIn)
        : text (textIn), size (sizeIn), maxDepth (maxDepthIn)
    {
    }

    bool isSafe()
    {
        while (! atEnd())
        {
            const char c = text[pos];

            if (c == '&')
            {
                if (! skipReference())
                    return false;
            }
            else if (c == '<')
            {
                if (! skipMarkup())
                    return false;
            }
            else
            {
                ++pos;
            }
        }

        return true;
    }

private:
    bool atEnd() const noexcept { return pos >= size || text[pos] == 0; }
    char peek (size_t offset = 0) const noexcept { return pos + offset < size ? text[pos + offset] : 0; }

    bool startsWith (const char* literal) const noexcept
    {
        const auto n = std::strlen (literal);
        return pos + n <= size && std::memcmp (text + pos, literal, n) == 0;
    }

    bool matchesIgnoringCase (const char* literal, size_t n) const noexcept
    {
        if (pos + n > size)
            return false;

        for (size_t i = 0; i < n; ++i)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) text[pos + i])
                != (juce::juce_wchar) (unsigned char) literal[i])
                return false;

        return true;
    }

    bool skipPast (const char* terminator) noexcept
    {
        const auto n = std::strlen (terminator);

        for (; pos + n <= size && text[pos] != 0; ++pos)
        {
            if (std::memcmp (text + pos, terminator, n) == 0)
            {
                pos += n;
                return true;
            }
        }

        return false;
    }

    static bool isNameChar (char c) noexcept
    {
        // The ASCII part of the parser's identifier set; anything wider is refused rather than guessed.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == '_' || c == '-' || c == ':' || c == '.';
    }

    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void skipSpace() noexcept
    {
        while (! atEnd() && isSpace (text[pos]))
            ++pos;
    }

    bool skipName() noexcept
    {
        const auto start = pos;

        while (! atEnd() && isNameChar (text[pos]))
            ++pos;

        return pos > start;
    }

    bool skipDigits (int maxDigits, bool hex) noexcept
    {
        int count = 0;

        while (! atEnd() && (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[pos]) >= 0
                                 : (text[pos] >= '0' && text[pos] <= '9')))
        {
            ++pos;
            ++count;
        }

        return count >= 1 && count <= maxDigits;
    }

    // The parser jumps to the next ';' for a reference it does not know, which could land it
    // somewhere this scanner is not; so only references it consumes exactly are let through.
    bool skipReference() noexcept
    {
        ++pos;

        for (const char* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto n = std::strlen (named);

            if (matchesIgnoringCase (named, n))
            {
                pos += n;
                return true;
            }
        }

        if (peek() != '#')
            return false;

        ++pos;
        const bool hex = peek() == 'x' || peek() == 'X';

        if (hex)
            ++pos;

        if (! skipDigits (hex ? 8 : 12, hex) || peek() != ';')
            return false;

        ++pos;
        return true;
    }

    bool skipMarkup() noexcept
    {
        // Inside an element the parser skips a processing instruction as white space, then rolls
        // back to it when text follows, and loops for ever: only the prolog may hold one.
        // The parser looks for a terminator only after the whole opener, so "<!-->" does not
        // close its own comment: search from the same place, or the two would see different markup.
        if (startsWith ("<?"))
        {
            pos += 2;
            return depth == 0 && skipPast ("?>");
        }

        if (startsWith ("<!--"))
        {
            pos += 4;
            return skipPast ("-->");
        }

        if (startsWith ("<![CDATA["))
        {
            pos += 9;
            return skipPast ("]]>");
        }

        if (startsWith ("<!"))
            return false; // <!DOCTYPE and every other declaration

        if (startsWith ("</"))
        {
            if (--depth < 0)
                return false;

            return skipPast (">");
        }

        ++pos;

        if (! skipName())
            return false;

        for (;;)
        {
            skipSpace();

            if (peek() == '/' && peek (1) == '>')
            {
                pos += 2;
                return depth + 1 <= maxDepth;
            }

            if (peek() == '>')
            {
                ++pos;
                return ++depth <= maxDepth;
            }

            if (! skipName())
                return false;

            skipSpace();

            if (peek() != '=')
                return false;

            ++pos;
            skipSpace();

            if (! skipQuotedValue())
                return false;
        }
    }

    bool skipQuotedValue() noexcept
    {
        const char quote = peek();

        if (quote != '"' && quote != '\'')
            return false;

        ++pos;

        while (! atEnd())
        {
            const char c = text[pos];

            if (c == quote)
            {
                ++pos;
                return true;
            }

            if (c == '<')
                return false;

            if (c == '&')
            {
                if (! skipReference())
                    return false;
            }
            else
            {
                ++pos;
            }
        }

        return false;
    }

    const char* text;
    size_t size;
    int maxDepth;
    size_t pos = 0;
    int depth = 0;
};

// Well-formed UTF-8 as RFC 3629 defines it, up to the first zero byte. JUCE's own check lets overlong
// forms through, and its decoder then reads "\xc0\xbc" as '<': markup this scanner would never see.
bool isStrictUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    size_t i = 0;

    while (i < numBytes && bytes[i] != 0)
    {
        const unsigned char lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        int length = 0;
        unsigned char low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            if (lead == 0xe0)
                low = 0xa0;
            else if (lead == 0xed)
                high = 0x9f; // no surrogates
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f;
        }
        else
        {
            return false;
        }

        if (i + (size_t) length > numBytes)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k)
            if (bytes[i + (size_t) k] < 0x80 || bytes[i + (size_t) k] > 0xbf)
                return false;
        i += (size_t) length;
    }
    return true;
}
} // namespace

bool isSafeXmlText (const char* text, size_t numBytes, int maxDepth)
{
    if (text == nullptr)
        return false;

    if (! isStrictUtf8 (text, numBytes))
        return false;

    return XmlScanner (text, numBytes, maxDepth).isSafe();
}
} // namespace tessara
