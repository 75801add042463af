#include "TestSigning.h"

#include "online/UpdateChecker.h"

#include <gtest/gtest.h>

#include <cmath>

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
        { R"({"third": 0.3333333333333333, "twoThirds": 0.6666666666666666, "tenth": 0.1, "half": -0.5})",
          R"({"third": 0.333333333333333, "twoThirds": 0.666666666666667, "tenth": 0.1, "half": -0.5})" },
        { R"({"a": 0.12345678901234567, "b": 0.000012345678901234567, "c": 0.00001234, "d": 0.00001})",
          R"({"a": 0.123456789012346, "b": 0.000012345678901, "c": 0.00001234, "d": 1.0e-5})" },
        { R"({"a": 1.2345678901234567, "b": 123456.78901234567, "c": 1234567.8901234567, "d": 1e6, "e": 0.0})",
          R"({"a": 1.234567890123457, "b": 123456.7890123457, "c": 1.234567890123457e6, "d": 1.0e6, "e": 0.0})" },
        { R"({"tiny": -3.7e-27, "huge": 1e+40, "round": 0.9999999999999999})",
          R"({"tiny": -3.7e-27, "huge": 1.0e40, "round": 1.0})" },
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

TEST (CanonicalSignedText, NumbersKeepAtMostFifteenDecimalPlaces)
{
    struct Case
    {
        double value;
        const char* canonical;
    };

    const Case cases[] = {
        { 1.0 / 3.0, "0.333333333333333" },
        { -2.0 / 3.0, "-0.666666666666667" },
        { 1.0 / 7.0, "0.142857142857143" },
        { 0.001 / 3.0, "0.000333333333333" },
        { 10.0 / 3.0, "3.333333333333333" },
        { 1000.0 / 3.0, "333.3333333333333" },
        { 1.0e-6 / 3.0, "3.333333333333333e-7" },
        { 1.0e7 / 3.0, "3.333333333333333e6" },
    };

    for (const auto& c : cases)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("n", c.value);
        EXPECT_EQ (canonicalSignedText (juce::var (object)), "{\"n\": " + juce::String (c.canonical) + "}") << c.canonical;
    }
}

TEST (CanonicalSignedText, NumbersWithinTheCapKeepJucesForms)
{
    // Where JUCE's JSON writer keeps no more than 15 places (magnitudes of 1 and above, exponent
    // forms), the canonical text is its text: documents signed before the cap still verify.
    juce::Random random (20261214);
    int compared = 0;

    for (int i = 0; i < 20000; ++i)
    {
        const auto exponent = random.nextBool() ? random.nextInt ({ -7, 8 }) : random.nextInt ({ -300, 300 });
        const auto value = (random.nextDouble() + 0.1) * std::pow (10.0, exponent) * (random.nextBool() ? 1.0 : -1.0);

        if (std::abs (value) < 1.0 && std::abs (value) > 1.0e-5)
            continue;

        auto* object = new juce::DynamicObject();
        object->setProperty ("n", value);
        ASSERT_EQ (canonicalSignedText (juce::var (object)), "{\"n\": " + juce::JSON::toString (value) + "}") << value;
        ++compared;
    }

    EXPECT_GT (compared, 10000);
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
        // These three prove that such signatures are refused, not which check refuses them: the
        // verifier refuses a leading "-" and zero up front, JUCE's applyToValue clears any value
        // at or below zero behind that, and here both values at or above n are longer than the
        // modulus. AValueAtOrAboveTheModulusIsRefused reaches the check against n itself.
        { "negative signature", withSignature (feedBody, "-" + signature), false },
        { "sig of zero", withSignature (feedBody, "0"), false },
        { "s + n", withSignature (feedBody, plusN.toString (16)), false },
        { "s * n", withSignature (feedBody, timesN.toString (16)), false },
        { "no sig", feedBody, false },
        { "empty sig", withSignature (feedBody, ""), false },
        { "SIG is content, not the signature",
          feedBody.upToLastOccurrenceOf ("}", false, false) + ", \"SIG\": \"" + signature + "\"}", false },
        // The same value as the signature: only the length limit refuses it.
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

TEST (SignedJson, AValueAtOrAboveTheModulusIsRefused)
{
    // JUCE raises a value at or above n digit by digit in base n and puts the digits back in
    // reverse order, so 2·n raises as 2 does. A key made for one digest d lets such a value pass
    // the length limit: with n = 2^2049 − d and exponent 2049, 2 is a signature (2^2049 mod n = d),
    // and 2·n has as many hexadecimal digits as n.
    const auto digest = digestAsBigInteger (canonicalSignedText (juce::JSON::parse (feedBody)));
    juce::BigInteger modulus;
    modulus.setBit (2049);
    modulus -= digest;
    const juce::RSAKey key (juce::String::toHexString (2049) + "," + modulus.toString (16));

    ASSERT_TRUE (accepts (withSignature (feedBody, "2"), key));

    auto twiceModulus = modulus;
    twiceModulus <<= 1;
    ASSERT_EQ (twiceModulus.toString (16).length(), modulus.toString (16).length());

    auto raised = twiceModulus;
    ASSERT_TRUE (key.applyToValue (raised));
    ASSERT_EQ (raised, digest);

    EXPECT_FALSE (accepts (withSignature (feedBody, twiceModulus.toString (16)), key));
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

    EXPECT_TRUE (isStrictJson (nestedTo (kMaxJsonDepth)));
    EXPECT_FALSE (isStrictJson (nestedTo (kMaxJsonDepth + 1)));
    EXPECT_TRUE (accepts (signedText (nestedTo (kMaxJsonDepth).dropLastCharacters (1) + ", \"product\": \"BRISAL\"}")));
    EXPECT_FALSE (accepts (signedText (nestedTo (kMaxJsonDepth + 1).dropLastCharacters (1) + ", \"product\": \"BRISAL\"}")));

    // Brackets inside strings (escaped quotes included) are text, not nesting.
    const auto inStrings = "{\"a\": \"" + juce::String::repeatedString ("[", 100) + "\\\"[[\", \"b\": \"[[[\\\"[[\"}";
    EXPECT_TRUE (isStrictJson (inStrings));
}

TEST (SignedJson, AQuoteWhereADigitBelongsCannotHideNesting)
{
    // JUCE's number reader takes the character after "-" for a digit whatever it is, so "-\""
    // reads as a number to it while a scan that believed a string had begun stopped counting.
    const auto bomb = "[-\"1," + juce::String::repeatedString ("[", 200000);
    ASSERT_LT (bomb.getNumBytesAsUTF8(), (size_t) 256 * 1024);

    EXPECT_FALSE (isStrictJson (bomb));
    EXPECT_TRUE (parseStrictJson (bomb).isVoid());
    EXPECT_TRUE (parseSignedJson (bomb, testKeys().publicKey).isVoid());
    EXPECT_TRUE (parseSignedJson ("{\"a\": " + bomb, testKeys().publicKey).isVoid());
}

TEST (SignedJson, MalformedNumbersAndStringsAreRefusedEvenWhenSigned)
{
    // Each value is signed as JUCE's parser reads it; the document itself is not JSON.
    const char* values[] = {
        R"(-")", "-", "01", "1.", ".5", "1e", "+1", "- 1", R"("\ud800")", R"("\udc00x")", "'text'", "\"\\a\"",
        "18446744073709551616",
    };

    for (const auto* value : values)
    {
        const auto text = "{\"product\": \"BRISAL\", \"v\": " + juce::String (value) + "}";
        const auto signature = signatureFor (juce::JSON::parse (text), testKeys().privateKey);
        EXPECT_FALSE (accepts (withSignature (text, signature))) << value;
    }

    // A raw control character inside a string.
    const auto raw = juce::String ("{\"product\": \"BRISAL\", \"v\": \"a") + juce::String::charToString (1) + "b\"}";
    EXPECT_FALSE (accepts (withSignature (raw, signatureFor (juce::JSON::parse (raw), testKeys().privateKey))));

    // The valid documents of these tests still verify.
    EXPECT_TRUE (accepts (signedText (R"({"product": "BRISAL", "n": [0, -0, 1.5e+3, 2.5E-3], "s": "\u00e9\ud83d\ude00\/"})")));
}

TEST (SignedJson, ANumberBeyondADoubleIsRefused)
{
    // The canonical writer writes a non-finite number as null, and JUCE reads 1e999 as infinity:
    // signed with null, the document must not verify with 1e999 in its place.
    const auto original = signedText (R"({"product": "BRISAL", "latest": "1.0.3", "critical": null, "released": null})");
    ASSERT_TRUE (accepts (original));

    for (const auto& changed : { original.replaceFirstOccurrenceOf ("null", "1e999"),
                                 original.replaceFirstOccurrenceOf ("null", "-1e999"),
                                 original.replace ("null", "1E+400"),
                                 original.replace ("null", "[1e309]") })
    {
        EXPECT_FALSE (accepts (changed)) << changed;
        EXPECT_TRUE (parseStrictJson (changed).isVoid()) << changed;
    }

    // Tiny numbers that round to zero are finite.
    EXPECT_TRUE (parseStrictJson ("[1e-999]").isArray());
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

TEST (SignedJson, AChangedNumberDoesNotKeepItsSignature)
{
    // The canonical text keeps at most 15 decimals, so each pair below writes alike there and
    // shares one signature. A document verifies only when its numbers are what that text reads
    // as: of two documents with different values at most one verifies, and a number the text
    // cannot hold is refused even as signed.
    struct Case
    {
        const char* signedNumber;
        const char* servedNumber;
        bool signedVerifies, servedVerifies;
    };

    const Case cases[] = {
        { "0.1", "0.1000000000000001", true, false },
        { "0.1000000000000001", "0.1", false, true },
        { "0.00001234567890123", "0.00001234567890149", false, false },
        // Written "1.234567890123457e6", which reads as the double nearest ...69.
        { "1234567.8901234569", "1234567.8901234567", true, false },
        { "1234567.8901234567", "1234567.8901234569", false, true },
        // Other forms of the very same double.
        { "1.5", "1.50", true, true },
        { "0.1", "0.1000000000000000055511151231257827", true, true },
        { "100000.0", "1e5", true, true },
        { "2500.0", "2.5E3", true, true },
        { "0.000012345678901", "1.2345678901e-5", true, true },
    };

    const auto body = [] (const char* number)
    {
        return R"({"product": "BRISAL", "latest": "1.0.3", "n": [)" + juce::String (number) + "]}";
    };

    for (const auto& c : cases)
    {
        const auto original = signedText (body (c.signedNumber));
        const auto served = original.replace (body (c.signedNumber).dropLastCharacters (1),
                                              body (c.servedNumber).dropLastCharacters (1));
        ASSERT_NE (served, original) << c.servedNumber;
        ASSERT_EQ (canonicalSignedText (juce::JSON::parse (served)), canonicalSignedText (juce::JSON::parse (original)))
            << c.servedNumber;

        EXPECT_EQ (accepts (original), c.signedVerifies) << c.signedNumber << " as signed";
        EXPECT_EQ (accepts (served), c.servedVerifies) << c.signedNumber << " served as " << c.servedNumber;
    }
}
