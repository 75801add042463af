// A throwaway RSA pair for the online tests (2048 bits, made once per build of the tests; JUCE's
// key maker is fine for that) and a signer that signs exactly as the maker's server does.
#pragma once

#include "online/SignedJson.h"

struct TestKeys
{
    juce::RSAKey publicKey, privateKey;
};

inline int modulusBits (const juce::RSAKey& key)
{
    juce::BigInteger modulus;
    modulus.parseString (key.toString().fromFirstOccurrenceOf (",", false, false), 16);
    return modulus.getHighestBit() + 1;
}

// JUCE multiplies two 1024-bit primes, which gives a 2047-bit modulus about half the time: such a
// key is under the minimum the verifier accepts, so make another.
inline TestKeys makeTestKeys (int bits)
{
    TestKeys made;

    do
        juce::RSAKey::createKeyPair (made.publicKey, made.privateKey, bits);
    while (modulusBits (made.publicKey) < bits);

    return made;
}

// Making a pair takes seconds, and CTest runs every test in a process of its own: the first
// process of a build keeps its pair in the temporary folder for the others.
inline const TestKeys& testKeys()
{
    static const TestKeys keys = []
    {
        const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        const auto cache = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("brisal-online-test-keys-"
                                              + juce::String (executable.getLastModificationTime().toMilliseconds())
                                              + ".txt");
        const auto lines = juce::StringArray::fromLines (cache.loadFileAsString());

        if (lines.size() >= 2)
        {
            const TestKeys cached { juce::RSAKey (lines[0]), juce::RSAKey (lines[1]) };
            juce::BigInteger probe (12345), expected (12345);
            cached.privateKey.applyToValue (probe);
            cached.publicKey.applyToValue (probe);

            if (probe == expected && modulusBits (cached.publicKey) >= 2048)
                return cached;
        }

        const auto made = makeTestKeys (2048);
        juce::TemporaryFile temporary (cache);
        temporary.getFile().replaceWithText (made.publicKey.toString() + "\n" + made.privateKey.toString() + "\n");
        temporary.overwriteTargetFileWithTemporary();
        return made;
    }();
    return keys;
}

// The "sig" text for a document: its canonical text's digest raised with the private key.
inline juce::String signatureFor (const juce::var& document, const juce::RSAKey& privateKey)
{
    auto value = vemo::online::digestAsBigInteger (vemo::online::canonicalSignedText (document));
    privateKey.applyToValue (value);
    return value.toString (16);
}

// jsonObjectText with a "sig" member appended before its closing brace.
inline juce::String withSignature (const juce::String& jsonObjectText, const juce::String& signature)
{
    const auto close = jsonObjectText.lastIndexOfChar ('}');
    const auto body = jsonObjectText.substring (0, close).trimEnd();
    const auto separator = body.endsWithChar ('{') ? "" : ", ";
    return body + separator + "\"sig\": \"" + signature + "\"}";
}

inline juce::String signedText (const juce::String& jsonObjectText, const juce::RSAKey& privateKey = testKeys().privateKey)
{
    return withSignature (jsonObjectText, signatureFor (juce::JSON::parse (jsonObjectText), privateKey));
}
