// Reads XML from outside the program (preset files, the settings file) without handing JUCE's
// recursive parser anything that can exhaust the stack: document type declarations, deep nesting,
// invalid UTF-8, NUL bytes and unfinished documents are refused before parsing.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vemo::xml
{
    // Element nesting deeper than this is refused. Our own documents nest at most two levels.
    inline constexpr int kMaxNestingDepth = 32;

    // Parses a whole UTF-8 document. With rootOnly, only the root's tag and attributes are read
    // (children are still checked for completeness and depth, never parsed). Null when refused.
    std::unique_ptr<juce::XmlElement> parseGuarded (const void* data, size_t numBytes, bool rootOnly);
}
