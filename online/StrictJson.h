// Strict JSON for text from outside. JUCE's parser takes more than JSON (single quotes, "- 1", a
// quote where a digit belongs, text after the document) and recurses once per level of nesting,
// so outside text reaches it only after this one iterative pass has accepted all of it.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace vemo::online
{
    inline constexpr int kMaxJsonDepth = 64;

    // True when the bytes are exactly one JSON text in the grammar of RFC 8259 (white space only
    // space, tab, line feed and carriage return), well-formed UTF-8 (no overlong forms, no encoded
    // surrogates, nothing above U+10FFFF), with every \u escape of a surrogate paired, arrays and
    // objects nested at most maxDepth deep, every integer part within 64 bits (JUCE's parser
    // wraps larger ones), every exponent within nine significant digits (JUCE keeps it in an int),
    // and every number with a fraction or an exponent one that JUCE's parser reads as
    // numberValueOfText does.
    bool isStrictJson (const char* data, std::size_t size, int maxDepth = kMaxJsonDepth);
    bool isStrictJson (const juce::String& text, int maxDepth = kMaxJsonDepth);

    // The value the C library reads from a JSON number's text (strtod in the "C" locale, whatever
    // locale the host has set).
    double numberValueOfText (const char* text);

    // JUCE's parse of text when it is strict JSON and every number in it is finite (JUCE reads
    // 1e999 as infinity); otherwise void.
    juce::var parseStrictJson (const juce::String& text);
}
