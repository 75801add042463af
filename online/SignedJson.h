// Signed JSON documents: the update feed is trusted only when its "sig" member is the maker's raw
// RSA signature of the SHA-256 digest of the document's canonical one-line text without "sig".
#pragma once

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

namespace vemo::online
{
    // The parsed document when it is an object whose signature verifies with key, otherwise void.
    // Text nested deeper than kMaxJsonDepth is refused before parsing.
    juce::var parseSignedJson (const juce::String& text, const juce::RSAKey& key);

    // True when the member "sig" (hexadecimal) raised through key equals the digest of the
    // document's canonical text. Keys under kMinModulusBits or with an exponent below 3, and
    // signatures outside 0 < s < n or longer than the modulus, are refused.
    bool verifySignature (const juce::var& document, const juce::RSAKey& key);

    // The signed text: the top-level members except "sig", in stored order, written on one line as
    // {"a": 1, "b": [1, 2]}. Strings escape \b \t \n \f \r " \ and the other control characters as
    // \u00xx; everything else, non-ASCII included, is written as raw UTF-8. Numbers use JUCE's
    // forms (1.0, 1.5, 1e+06); a number that is not finite is null. "" for a non-object.
    juce::String canonicalSignedText (const juce::var& document);

    // SHA-256 of the text's UTF-8 bytes, read as an unsigned integer with the first byte least
    // significant.
    juce::BigInteger digestAsBigInteger (const juce::String& text);

    // True when arrays and objects nest deeper than maxDepth (text inside strings is skipped).
    // JUCE's parser recurses once per level, so outside text is checked with this first.
    bool exceedsJsonDepth (const juce::String& text, int maxDepth);

    inline constexpr int kMaxJsonDepth = 64;
    inline constexpr int kMinModulusBits = 2048;
}
