// Feeds arbitrary text to the update feed's reader, as a hostile server or a broken proxy would:
// the nesting guard, JUCE's parser behind it, the canonical writer and the signature check.
#include "online/SignedJson.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // fetchUrl hands on UTF-8 text only.
    if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), (int) size))
        return 0;

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    // A 2048-bit modulus with exponent 3: the verifier accepts its size, and raising to 3 keeps
    // each input cheap. No input is expected to verify; the paths up to the comparison are fuzzed.
    static const juce::RSAKey key ("3," + juce::String::repeatedString ("f", 511) + "d");
    juce::ignoreUnused (vemo::online::parseSignedJson (text, key));

    if (vemo::online::exceedsJsonDepth (text, vemo::online::kMaxJsonDepth))
        return 0;

    // The signed text is one line: every control character is escaped.
    const auto canonical = vemo::online::canonicalSignedText (juce::JSON::parse (text));

    for (auto p = canonical.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20)
            __builtin_trap();

    return 0;
}
