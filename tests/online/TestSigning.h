// A throwaway RSA pair for the online tests (2048 bits, made once per test process; JUCE's key
// maker is fine for that) and a signer that signs exactly as the maker's server does.
#pragma once

#include "online/SignedJson.h"

struct TestKeys
{
    juce::RSAKey publicKey, privateKey;
};

inline const TestKeys& testKeys()
{
    static const TestKeys keys = []
    {
        TestKeys made;
        juce::RSAKey::createKeyPair (made.publicKey, made.privateKey, 2048);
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
