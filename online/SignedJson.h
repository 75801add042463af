// Signed JSON documents: the update feed is trusted only when its "sig" member is the maker's raw
// RSA signature of the SHA-256 digest of the document's canonical one-line text without "sig".
#pragma once

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

#include "online/StrictJson.h"

namespace vemo::online
{
    // The parsed document when it is an object whose signature verifies with key, otherwise void.
    // Only strict JSON nested at most kMaxJsonDepth deep, with every number finite, is parsed.
    juce::var parseSignedJson (const juce::String& text, const juce::RSAKey& key);

    // True when the member "sig" (hexadecimal) raised through key equals the digest of the
    // document's canonical text, and every number in the document reads back from that text as
    // itself (numberValueOfText): no two documents of different values that verify share a
    // canonical text. Keys under kMinModulusBits or with an exponent below 3, and signatures
    // outside 0 < s < n or longer than the modulus, are refused.
    bool verifySignature (const juce::var& document, const juce::RSAKey& key);

    // The signed text: the top-level members except "sig", in stored order, written on one line as
    // {"a": 1, "b": [1, 2]}. Strings escape \b \t \n \f \r " \ and the other control characters as
    // \u00xx; everything else, non-ASCII included, is written as raw UTF-8. Numbers use JUCE's
    // forms (1.0, 1.5, 1.0e6) with at most 15 decimal places (1/3 is 0.333333333333333); a number
    // that is not finite is null. "" for a non-object.
    juce::String canonicalSignedText (const juce::var& document);

    // SHA-256 of the text's UTF-8 bytes, read as an unsigned integer with the first byte least
    // significant.
    juce::BigInteger digestAsBigInteger (const juce::String& text);

    inline constexpr int kMinModulusBits = 2048;
}
