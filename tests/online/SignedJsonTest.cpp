#include "TestSigning.h"

#include "online/UpdateChecker.h"

#include <gtest/gtest.h>

using namespace vemo::online;

namespace
{
    const juce::String feedBody = R"({"product": "BRISAL", "latest": "1.0.3", "notes": ["a", "b"], "n": 1.5})";

    juce::String signatureOf (const juce::String& text)
    {
        return signatureFor (juce::JSON::parse (text), testKeys().privateKey);
    }

    bool accepts (const juce::String& text, const juce::RSAKey& key = testKeys().publicKey)
    {
        return parseSignedJson (text, key).isObject();
    }
}

TEST (CanonicalSignedText, MatchesHandWrittenForms)
{
    struct Case
    {
        const char* json;
        const char* canonical;
    };

    const Case cases[] = {
        { R"({"b": 1, "a": [1, 2], "sig": "ab"})", R"({"b": 1, "a": [1, 2]})" },
        { R"({  "sig" : "ab" ,"x":true,"y":false,"z":null })", R"({"x": true, "y": false, "z": null})" },
        { R"({"SIG": "kept", "o": {"sig": "nested stays"}})", R"({"SIG": "kept", "o": {"sig": "nested stays"}})" },
        { R"({"e": {}, "a": [], "n": [[1], {"k": [true]}]})", R"({"e": {}, "a": [], "n": [[1], {"k": [true]}]})" },
        { R"({"s": "q\"b\\s/t\tn\nr\rf\fb\b"})", R"({"s": "q\"b\\s/t\tn\nr\rf\fb\b"})" },
        { R"({"s": "\/"})", R"({"s": "/"})" },
        { R"({"bell": "\u0007", "unit": "\u001f", "del": "\u007f"})", "{\"bell\": \"\\u0007\", \"unit\": \"\\u001f\", \"del\": \"\x7f\"}" },
        { R"({"name": "caf\u00e9", "raw": "é"})", "{\"name\": \"caf\xc3\xa9\", \"raw\": \"\xc3\xa9\"}" },
        { R"({"a": 1.0, "b": 1.50, "c": -3, "d": 0})", R"({"a": 1.0, "b": 1.5, "c": -3, "d": 0})" },
        { R"({"big": 1e7, "small": 0.000001, "e": 2.5E3, "long": 12345678901})", R"({"big": 1.0e7, "small": 1.0e-6, "e": 2500.0, "long": 12345678901})" },
    };

    for (const auto& c : cases)
    {
        const auto document = juce::JSON::parse (juce::String::fromUTF8 (c.json));
        ASSERT_TRUE (document.isObject()) << c.json;
        EXPECT_EQ (canonicalSignedText (document), juce::String::fromUTF8 (c.canonical)) << c.json;
    }
}

TEST (CanonicalSignedText, NonObjectsAndNonFiniteNumbers)
{
    EXPECT_EQ (canonicalSignedText (juce::JSON::parse ("[1, 2]")), "");
    EXPECT_EQ (canonicalSignedText (juce::var ("text")), "");
    EXPECT_EQ (canonicalSignedText (juce::var()), "");

    auto* object = new juce::DynamicObject();
    object->setProperty ("inf", std::numeric_limits<double>::infinity());
    object->setProperty ("nan", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (canonicalSignedText (juce::var (object)), R"({"inf": null, "nan": null})");
}

TEST (DigestAsBigInteger, ReadsTheSha256BytesLittleEndian)
{
    // SHA-256 of "abc" is ba7816bf...f20015ad; read with the first byte least significant.
    const auto digest = digestAsBigInteger ("abc");
    EXPECT_EQ (digest.toString (16), "ad1500f261ff10b49c7a1796a36103b02322ae5dde404141eacf018fbf1678ba");

    // Non-ASCII is hashed as its UTF-8 bytes.
    const char utf8[] = "caf\xc3\xa9";
    juce::BigInteger fromBytes;
    fromBytes.loadFromMemoryBlock (juce::SHA256 (utf8, sizeof (utf8) - 1).getRawData());
    EXPECT_EQ (digestAsBigInteger (juce::String::fromUTF8 (utf8)), fromBytes);
    EXPECT_NE (digestAsBigInteger (juce::String::fromUTF8 ("caf\xc3\xa9")), digestAsBigInteger ("caf\\u00e9"));
}

TEST (SignedJson, SignaturesAndTheirEdges)
{
    const auto& keys = testKeys();
    const auto signature = signatureOf (feedBody);
    const auto good = withSignature (feedBody, signature);

    juce::BigInteger s, n;
    s.parseString (signature, 16);
    n.parseString (keys.publicKey.toString().fromFirstOccurrenceOf (",", false, false), 16);

    auto plusN = s;
    plusN += n;
    auto timesN = s;
    timesN *= n;

    struct Case
    {
        const char* what;
        juce::String text;
        bool accepted;
    };

    const Case cases[] = {
        { "as signed", good, true },
        { "other white space and line breaks",
          "{\n  \"product\" : \"BRISAL\",\n\t\"latest\":\"1.0.3\", \"notes\" : [ \"a\",\"b\" ],\"n\":1.50,\r\n \"sig\": \"" + signature + "\"\n}", true },
        { "sig moved to the front", "{\"sig\": \"" + signature + "\", " + feedBody.substring (1), true },
        { "members re-ordered", withSignature (R"({"latest": "1.0.3", "product": "BRISAL", "notes": ["a", "b"], "n": 1.5})", signature), false },
        { "a value changed", withSignature (R"({"product": "BRISAL", "latest": "1.0.4", "notes": ["a", "b"], "n": 1.5})", signature), false },
        { "a member added", withSignature (R"({"product": "BRISAL", "latest": "1.0.3", "notes": ["a", "b"], "n": 1.5, "x": 1})", signature), false },
        { "upper-case signature", withSignature (feedBody, signature.toUpperCase()), true },
        { "leading spaces", withSignature (feedBody, "   " + signature), true },
        { "negative signature", withSignature (feedBody, "-" + signature), false },
        { "no sig", feedBody, false },
        { "empty sig", withSignature (feedBody, ""), false },
        { "SIG is content, not the signature",
          feedBody.upToLastOccurrenceOf ("}", false, false) + ", \"SIG\": \"" + signature + "\"}", false },
        { "sig of zero", withSignature (feedBody, "0"), false },
        { "s + n", withSignature (feedBody, plusN.toString (16)), false },
        { "s * n", withSignature (feedBody, timesN.toString (16)), false },
        { "100,000 leading zeros", withSignature (feedBody, juce::String::repeatedString ("0", 100000) + signature), false },
        { "not hexadecimal", withSignature (feedBody, "zz"), false },
        { "an array", "[" + good + "]", false },
        { "a string", "\"" + good.replace ("\"", "\\\"") + "\"", false },
        { "not JSON", good.dropLastCharacters (1), false },
        { "empty text", "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (accepts (c.text), c.accepted) << c.what;
}

TEST (SignedJson, WeakOrEmptyKeysAcceptNothing)
{
    const auto signature = signatureOf (feedBody);
    const auto good = withSignature (feedBody, signature);
    ASSERT_TRUE (accepts (good));

    // Exponent 1 would make the digest itself a valid signature.
    const auto modulus = testKeys().publicKey.toString().fromFirstOccurrenceOf (",", false, false);
    const auto digestHex = digestAsBigInteger (canonicalSignedText (juce::JSON::parse (feedBody))).toString (16);
    EXPECT_FALSE (accepts (withSignature (feedBody, digestHex), juce::RSAKey ("1," + modulus)));

    EXPECT_FALSE (accepts (good, juce::RSAKey()));
    EXPECT_FALSE (accepts (good, juce::RSAKey ("0,0")));

    // A correctly signing key of 1024 bits is too short to trust.
    juce::RSAKey shortPublic, shortPrivate;
    juce::RSAKey::createKeyPair (shortPublic, shortPrivate, 1024);
    const auto shortSigned = signedText (feedBody, shortPrivate);
    EXPECT_FALSE (accepts (shortSigned, shortPublic));
}

TEST (SignedJson, NonAsciiIsSignedAsRawUtf8)
{
    const auto body = juce::String::fromUTF8 (R"({"product": "BRISAL", "notes": ["caf\u00e9", "Ümlaut"]})");
    EXPECT_TRUE (accepts (signedText (body)));

    // A signer that hashed the escaped form made a different digest.
    const auto escapedCanonical = juce::String (R"({"product": "BRISAL", "notes": ["caf\u00e9", "\u00dcmlaut"]})");
    auto wrong = digestAsBigInteger (escapedCanonical);
    testKeys().privateKey.applyToValue (wrong);
    EXPECT_FALSE (accepts (withSignature (body, wrong.toString (16))));
}

TEST (SignedJson, DeepNestingIsRefusedBeforeParsing)
{
    // 100,000 levels would overflow the stack inside JUCE's recursive parser.
    const auto nested = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    EXPECT_FALSE (accepts (nested));
    EXPECT_FALSE (accepts ("{\"a\": " + nested + "}"));

    auto nestedTo = [] (int depth)
    {
        return "{\"a\": " + juce::String::repeatedString ("[", depth - 1) + juce::String::repeatedString ("]", depth - 1) + "}";
    };

    EXPECT_FALSE (exceedsJsonDepth (nestedTo (kMaxJsonDepth), kMaxJsonDepth));
    EXPECT_TRUE (exceedsJsonDepth (nestedTo (kMaxJsonDepth + 1), kMaxJsonDepth));
    EXPECT_TRUE (accepts (signedText (nestedTo (kMaxJsonDepth).dropLastCharacters (1) + ", \"product\": \"BRISAL\"}")));

    // Brackets inside strings (either quote, escaped quotes included) are text, not nesting.
    const auto inStrings = "{\"a\": \"" + juce::String::repeatedString ("[", 100) + "\\\"[[\", \"b\": '[[[\\'[['}";
    EXPECT_FALSE (exceedsJsonDepth (inStrings, kMaxJsonDepth));
}

TEST (SignedJson, TheBuiltInKeyVerifiesAFeedSignedWithTheProductKey)
{
    // Signed once with the private half of the product key, which is kept off this code base.
    const auto text = juce::File (BRISAL_TEST_DATA_DIR "/online/product-key-feed.json").loadFileAsString();
    const juce::RSAKey productKey { juce::String (kFeedPublicKey) };

    juce::BigInteger modulus;
    modulus.parseString (productKey.toString().fromFirstOccurrenceOf (",", false, false), 16);
    EXPECT_EQ (modulus.getHighestBit() + 1, 3072);

    const auto feed = parseSignedJson (text, productKey);
    ASSERT_TRUE (feed.isObject());
    EXPECT_EQ (feed.getProperty ("latest", {}).toString(), "1.0.2");

    EXPECT_FALSE (accepts (text.replace ("1.0.2", "1.0.3"), productKey));
    EXPECT_FALSE (accepts (text, testKeys().publicKey));
}
