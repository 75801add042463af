#include "online/SignedJson.h"

#include <cmath>

namespace vemo::online
{
    namespace
    {
        const juce::Identifier signatureMember ("sig");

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
                out << (std::isfinite (number) ? value.toString() : juce::String ("null"));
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

    bool exceedsJsonDepth (const juce::String& text, int maxDepth)
    {
        int depth = 0;
        juce::juce_wchar quote = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (quote != 0)
            {
                if (c == '\\')
                {
                    if (p.isEmpty())
                        break;

                    ++p;
                }
                else if (c == quote)
                {
                    quote = 0;
                }
            }
            else if (c == '"' || c == '\'')
            {
                quote = c; // JUCE's parser takes both quote characters
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > maxDepth)
                    return true;
            }
            else if ((c == ']' || c == '}') && depth > 0)
            {
                --depth;
            }
        }

        return false;
    }

    juce::var parseSignedJson (const juce::String& text, const juce::RSAKey& key)
    {
        if (exceedsJsonDepth (text, kMaxJsonDepth))
            return {};

        auto document = juce::JSON::parse (text);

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
        if (! document.isObject())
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
