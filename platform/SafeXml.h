// A pre-parse check for XML from outside (host state, files): JUCE's parser recurses once per
// nesting level and expands DTD entities without bound, so text it cannot take safely is refused
// before it ever reaches the parser.
#pragma once

#include <cstddef>

namespace tessara
{
/** True when the UTF-8 text is well-formed enough that JUCE's XmlDocument parses it in bounded
    depth: no DTD or other declarations, element nesting no deeper than maxDepth, only the five
    predefined and numeric character references, quoted attribute values. The check is stricter
    than XML itself, never looser than the parser, so that both see the same structure. */
bool isSafeXmlText (const char* text, size_t numBytes, int maxDepth);
} // namespace tessara
