/*
 * Decides whether bytes from outside the program may reach juce::XmlDocument at all. parseGuarded
 * runs cheap byte checks first (null, empty, NUL bytes, a leading byte-order mark), then UTF-8
 * validity, a case-insensitive search for a document type declaration, the structural scan and the
 * shared isSafeXmlText check, and parses only text that passes every one. The scan keeps just a
 * position, a nesting depth and whether the root has closed, so it allocates nothing and never
 * recurses.
 */
#include "platform/GuardedXml.h"

#include "platform/SafeXml.h"

#include <cstring>
#include <string_view>

namespace vemo::xml
{
    namespace
    {
        bool startsWith (std::string_view text, size_t pos, std::string_view prefix)
        {
            // A remainder shorter than the prefix compares unequal, so no length check is needed
            // while pos lies inside the text.
            return text.compare (pos, prefix.size(), prefix) == 0;
        }

        bool containsIgnoringAsciiCase (std::string_view text, std::string_view needle)
        {
            if (needle.size() > text.size())
                return false;

            for (size_t i = 0; i + needle.size() <= text.size(); ++i)
            {
                size_t k = 0;

                // Bytes are cast to unsigned char before std::tolower, so bytes above 127 from
                // multi-byte UTF-8 sequences never count as ASCII letters.
                while (k < needle.size()
                       && std::tolower ((unsigned char) text[i + k]) == std::tolower ((unsigned char) needle[k]))
                    ++k;

                if (k == needle.size())
                    return true;
            }

            return false;
        }

        // Walks the markup without building anything: the document must hold exactly one root element,
        // closed before the text ends and nested no deeper than the limit; only white space, comments
        // and processing instructions may stand around it.
        bool isCompleteAndShallow (std::string_view text)
        {
            size_t pos = 0;
            int depth = 0;
            bool rootClosed = false;

            // Moves pos just past the terminator; a missing terminator means an unfinished
            // comment, section or instruction, which the caller refuses.
            auto skipPast = [&] (std::string_view terminator)
            {
                const auto end = text.find (terminator, pos);

                if (end == std::string_view::npos)
                    return false;

                pos = end + terminator.size();
                return true;
            };

            while (pos < text.size())
            {
                if (text[pos] != '<')
                {
                    // Text outside the root element is not allowed; white space is.
                    if (depth == 0 && ! std::isspace ((unsigned char) text[pos]))
                        return false;

                    ++pos;
                    continue;
                }

                if (startsWith (text, pos, "<!--"))
                {
                    pos += 4;

                    if (! skipPast ("-->"))
                        return false;
                }
                else if (startsWith (text, pos, "<![CDATA["))
                {
                    // Character data counts only inside an element; before or after the root it is
                    // refused like any other text.
                    if (depth == 0 || ! skipPast ("]]>"))
                        return false;
                }
                else if (startsWith (text, pos, "<?"))
                {
                    if (! skipPast ("?>"))
                        return false;
                }
                else if (startsWith (text, pos, "<!") || rootClosed)
                {
                    return false;
                }
                else if (startsWith (text, pos, "</"))
                {
                    // Closing tags are counted, not matched by name: each lowers the depth by one,
                    // and reaching zero closes the root.
                    if (depth == 0 || ! skipPast (">"))
                        return false;

                    if (--depth == 0)
                        rootClosed = true;
                }
                else
                {
                    // An opening tag: find its end outside quoted attribute values.
                    char quote = 0;
                    size_t end = pos + 1;

                    for (; end < text.size(); ++end)
                    {
                        const char c = text[end];

                        if (quote != 0)
                        {
                            if (c == quote)
                                quote = 0;
                        }
                        else if (c == '"' || c == '\'')
                        {
                            quote = c;
                        }
                        else if (c == '>')
                        {
                            break;
                        }
                    }

                    if (end >= text.size())
                        return false;

                    // A slash right before the bracket marks a self-closing tag, which opens no
                    // level; at depth 0 it is the whole root, as in <a/>.
                    const bool selfClosing = text[end - 1] == '/';
                    pos = end + 1;

                    if (selfClosing)
                    {
                        if (depth == 0)
                            rootClosed = true;
                    }
                    else if (++depth > kMaxNestingDepth)
                    {
                        return false;
                    }
                }
            }

            // Empty or white-space-only text never closes a root and is refused.
            return rootClosed;
        }
    }

    std::unique_ptr<juce::XmlElement> parseGuarded (const void* data, size_t numBytes, bool rootOnly)
    {
        if (data == nullptr || numBytes == 0)
            return {};

        auto* bytes = static_cast<const char*> (data);

        if (std::memchr (bytes, 0, numBytes) != nullptr)
            return {};

        // A leading UTF-8 byte-order mark is dropped so the scan does not count it as text outside
        // the root.
        if (numBytes >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0)
        {
            bytes += 3;
            numBytes -= 3;
        }

        const std::string_view text (bytes, numBytes);

        // The shared pre-parse check also refuses what makes the parser loop (a processing
        // instruction inside an element) and entity references it would not read exactly.
        if (! juce::CharPointer_UTF8::isValidString (bytes, (int) numBytes)
            || containsIgnoringAsciiCase (text, "<!DOCTYPE")
            || ! isCompleteAndShallow (text)
            || ! tessara::isSafeXmlText (bytes, numBytes, kMaxNestingDepth))
            return {};

        juce::XmlDocument document (juce::String::fromUTF8 (bytes, (int) numBytes));
        return document.getDocumentElement (rootOnly);
    }
}
