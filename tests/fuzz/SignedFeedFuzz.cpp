// Feeds arbitrary bytes to the update feed's reader, as a hostile server or a broken proxy would:
// the strict JSON pass, JUCE's parser behind it, the canonical writer and the signature check.
#include "online/SignedJson.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);
    const auto isStrict = vemo::online::isStrictJson (bytes, size);

    // fetchUrl hands on UTF-8 text only; the pass must refuse whatever is not.
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
    {
        if (isStrict)
            __builtin_trap();

        return 0;
    }

    const auto text = juce::String::fromUTF8 (bytes, (int) size);

    // A 2048-bit modulus with exponent 3: the verifier accepts its size, and raising to 3 keeps
    // each input cheap. No input is expected to verify; the paths up to the comparison are fuzzed.
    static const juce::RSAKey key ("3," + juce::String::repeatedString ("f", 511) + "d");
    juce::ignoreUnused (vemo::online::parseSignedJson (text, key));

    const auto document = vemo::online::parseStrictJson (text);

    // Each number of an accepted array of numbers holds what the C library reads from its text.
    if (const auto* array = document.getArray(); array != nullptr && ! array->isEmpty())
    {
        const auto isNumber = [] (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); };

        if (std::all_of (array->begin(), array->end(), isNumber))
        {
            const auto inside = text.fromFirstOccurrenceOf ("[", false, false).upToLastOccurrenceOf ("]", false, false);
            const auto numbers = juce::StringArray::fromTokens (inside, ",", "");

            if (numbers.size() != array->size())
                __builtin_trap();

            for (int i = 0; i < numbers.size(); ++i)
            {
                const auto written = numbers[i].trim().toStdString();
                const auto& read = array->getReference (i);

                if (read.isDouble() ? static_cast<double> (read) != std::strtod (written.c_str(), nullptr)
                                    : static_cast<juce::int64> (read) != std::strtoll (written.c_str(), nullptr, 10))
                    __builtin_trap();
            }
        }
    }

    // The signed text is one line: every control character is escaped.
    const auto canonical = vemo::online::canonicalSignedText (document);

    for (auto p = canonical.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20)
            __builtin_trap();

    // Canonical text reads back as itself: the writer and the pass agree on the grammar. (JUCE's
    // parser decodes an escaped surrogate pair as two surrogates, which no UTF-8 may hold, so a
    // text holding one is not strict JSON any more.)
    if (canonical.isNotEmpty() && vemo::online::isStrictJson (canonical)
        && vemo::online::canonicalSignedText (vemo::online::parseStrictJson (canonical)) != canonical)
        __builtin_trap();

    return 0;
}
