#include "online/SignedJson.h"

#include <cmath>

namespace vemo::online
{
    namespace
    {
        const juce::Identifier signatureMember ("sig");

        constexpr int kMaxDecimalPlaces = 15;

        void writeString (juce::MemoryOutputStream& out, const juce::String& text)
        {
            out << '"';

            for (auto p = text.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();

                switch (c)
                {
                    case '\b': out << "\\b"; break;
                    case '\t': out << "\\t"; break;
                    case '\n': out << "\\n"; break;
                    case '\f': out << "\\f"; break;
                    case '\r': out << "\\r"; break;
                    case '"':  out << "\\\""; break;
                    case '\\': out << "\\\\"; break;

                    default:
                        if (c < 0x20)
                            out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                        else
                            out.appendUTF8Char (c);
                        break;
                }
            }

            out << '"';
        }

        // Trailing zeros of the fraction go, keeping one digit after the point; the exponent
        // loses its plus sign and leading zeros, and goes when it is zero ("1.500e+00" is 1.5).
        juce::String shortened (const juce::String& number)
        {
            auto mantissa = number.upToFirstOccurrenceOf ("e", false, false);
            const auto exponent = number.fromFirstOccurrenceOf ("e", false, false);

            if (mantissa.containsChar ('.'))
            {
                mantissa = mantissa.trimCharactersAtEnd ("0");

                if (mantissa.endsWithChar ('.'))
                    mantissa << '0';
            }

            const auto exponentDigits = exponent.trimCharactersAtStart ("+-").trimCharactersAtStart ("0");

            if (exponentDigits.isEmpty())
                return mantissa;

            return mantissa + "e" + (exponent.startsWithChar ('-') ? "-" : "") + exponentDigits;
        }

        // JUCE's double serialisation (as its JSON writer uses it) held to kMaxDecimalPlaces:
        // integral values keep one decimal, large and tiny magnitudes take exponent notation,
        // the rest as many places as a double's precision gives, never more than the cap.
        juce::String canonicalNumber (double number)
        {
            const auto magnitude = std::abs (number);

            if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
                return shortened (juce::String (number, kMaxDecimalPlaces, true));

            if ((double) (int) number == number)
                return juce::String (number, 1);

            // One place fewer for each digit before the point from the second on.
            int places = kMaxDecimalPlaces;

            for (double digitLimit = 10.0; magnitude >= digitLimit; digitLimit *= 10.0)
                --places;

            return shortened (juce::String (number, places));
        }

        // True when every number in value reads back from its canonical text as itself. The
        // canonical text keeps at most 15 decimals, so 0.1 and 0.1000000000000001 write alike:
        // a signature of that text covers only the number it reads as.
        bool numbersReadBackFromCanonicalText (const juce::var& value)
        {
            if (value.isDouble())
            {
                const auto number = static_cast<double> (value);
                return std::isfinite (number) && numberValueOfText (canonicalNumber (number).toRawUTF8()) == number;
            }

            if (const auto* array = value.getArray())
            {
                for (const auto& element : *array)
                    if (! numbersReadBackFromCanonicalText (element))
                        return false;
            }
            else if (auto* object = value.getDynamicObject())
            {
                for (const auto& member : object->getProperties())
                    if (! numbersReadBackFromCanonicalText (member.value))
                        return false;
            }

            return true;
        }

        void writeValue (juce::MemoryOutputStream& out, const juce::var& value);

        void writeMembers (juce::MemoryOutputStream& out, const juce::NamedValueSet& members, bool skipSignature)
        {
            out << '{';
            bool first = true;

            for (const auto& member : members)
            {
                if (skipSignature && member.name == signatureMember)
                    continue;

                if (! first)
                    out << ", ";

                first = false;
                writeString (out, member.name.toString());
                out << ": ";
                writeValue (out, member.value);
            }

            out << '}';
        }

        void writeValue (juce::MemoryOutputStream& out, const juce::var& value)
        {
            if (auto* object = value.getDynamicObject())
            {
                writeMembers (out, object->getProperties(), false);
            }
            else if (auto* array = value.getArray())
            {
                out << '[';

                for (int i = 0; i < array->size(); ++i)
                {
                    if (i > 0)
                        out << ", ";

                    writeValue (out, array->getReference (i));
                }

                out << ']';
            }
            else if (value.isString())
            {
                writeString (out, value.toString());
            }
            else if (value.isBool())
            {
                out << (static_cast<bool> (value) ? "true" : "false");
            }
            else if (value.isInt() || value.isInt64())
            {
                out << juce::String (static_cast<juce::int64> (value));
            }
            else if (value.isDouble())
            {
                const auto number = static_cast<double> (value);
                out << (std::isfinite (number) ? canonicalNumber (number) : juce::String ("null"));
            }
            else
            {
                out << "null";
            }
        }

        struct PublicKeyParts
        {
            juce::BigInteger exponent, modulus;
        };

        PublicKeyParts partsOf (const juce::RSAKey& key)
        {
            // RSAKey keeps its parts private; its text form is "exponent,modulus" in hexadecimal.
            const auto text = key.toString();
            PublicKeyParts parts;
            parts.exponent.parseString (text.upToFirstOccurrenceOf (",", false, false), 16);
            parts.modulus.parseString (text.fromFirstOccurrenceOf (",", false, false), 16);
            return parts;
        }
    }

    juce::var parseSignedJson (const juce::String& text, const juce::RSAKey& key)
    {
        // Strict JSON only, and no number outside a double's range: the canonical writer turns
        // every non-finite number into null, so 1e999 would take the place of a signed null.
        auto document = parseStrictJson (text);

        if (document.isObject() && verifySignature (document, key))
            return document;

        return {};
    }

    juce::String canonicalSignedText (const juce::var& document)
    {
        auto* object = document.getDynamicObject();

        if (object == nullptr)
            return {};

        juce::MemoryOutputStream out;
        writeMembers (out, object->getProperties(), true);
        return out.toUTF8();
    }

    juce::BigInteger digestAsBigInteger (const juce::String& text)
    {
        const juce::SHA256 digest (text.toUTF8());
        juce::BigInteger value;
        value.loadFromMemoryBlock (digest.getRawData());
        return value;
    }

    bool verifySignature (const juce::var& document, const juce::RSAKey& key)
    {
        if (! document.isObject() || ! numbersReadBackFromCanonicalText (document))
            return false;

        const auto signatureText = document.getProperty (signatureMember, {}).toString().trimStart();

        if (signatureText.isEmpty() || signatureText.startsWithChar ('-'))
            return false;

        const auto parts = partsOf (key);

        if (parts.exponent < juce::BigInteger (3) || parts.modulus.getHighestBit() + 1 < kMinModulusBits)
            return false;

        // A signature is below the modulus, so it has at most as many digits; a longer text would
        // only cost parsing time (JUCE's hexadecimal parser is quadratic).
        const auto modulusDigits = parts.modulus.getHighestBit() / 4 + 1;

        if (signatureText.length() > modulusDigits)
            return false;

        juce::BigInteger signature;
        signature.parseString (signatureText, 16);

        // RSAKey raises values at or above the modulus digit by digit in base n (so s·n would act
        // as s) and asserts on zero: only 0 < s < n is a signature.
        if (signature <= juce::BigInteger (0) || signature >= parts.modulus)
            return false;

        if (! key.applyToValue (signature))
            return false;

        return signature == digestAsBigInteger (canonicalSignedText (document));
    }
}
