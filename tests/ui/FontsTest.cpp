/*
 * Tests the FontData resource table generated from the font files, and the vemo helpers that build
 * typefaces and fonts from it. Lookups take resource names only and report a size of 0 on a miss.
 * The seven faces are reached by index 0 to 6, each built once and shared. makeFont sets height
 * and tracking, and falls back to a usable font for an unknown index.
 */
#include "ui/Fonts.h"

#include "FontData.h"

#include <gtest/gtest.h>

TEST (FontData, LookupAnswersOnlyResourceNames)
{
    struct Case
    {
        const char* name;
    };
    // Misses include a null name, an empty name, and an original file name; the lookup answers
    // only the resource name.
    const Case misses[] = { { nullptr }, { "" }, { "BarlowCondensed-SemiBold.ttf" }, { "bg_1x.jpg" }, { "nothing" } };
    for (const auto& c : misses)
    {
        // size starts at 123 so the check below proves that a miss resets it to 0.
        int size = 123;
        EXPECT_EQ (FontData::getNamedResource (c.name, size), nullptr) << (c.name ? c.name : "(null)");
        EXPECT_EQ (size, 0);
    }
}

TEST (FontData, ResourceNameGivesTheFileBytesAndOriginalName)
{
    int size = 0;
    auto* data = FontData::getNamedResource ("BarlowCondensedSemiBold_ttf", size);
    ASSERT_NE (data, nullptr);

    juce::MemoryBlock file;
    // The font file is read from resources/fonts, two directories above the test data directory,
    // and compared byte for byte with the table entry.
    ASSERT_TRUE (juce::File (BRISAL_TEST_DATA_DIR).getParentDirectory().getParentDirectory()
                     .getChildFile ("resources/fonts/BarlowCondensed-SemiBold.ttf").loadFileAsData (file));
    ASSERT_EQ ((size_t) size, file.getSize());
    EXPECT_EQ (std::memcmp (data, file.getData(), file.getSize()), 0);
    EXPECT_STREQ (FontData::getNamedResourceOriginalFilename ("BarlowCondensedSemiBold_ttf"), "BarlowCondensed-SemiBold.ttf");
    EXPECT_EQ (FontData::getNamedResourceOriginalFilename ("nothing"), nullptr);
    // Seven entries, matching the indices 0 to 6 tested below.
    EXPECT_EQ (FontData::namedResourceListSize, 7);
}

TEST (Fonts, EveryFaceLoadsWithItsFamilyAndStyle)
{
    struct Case
    {
        int index;
        const char* family;
        const char* style;
    };
    const Case cases[] = {
        { 0, "Barlow Condensed", "Regular" }, { 1, "Barlow Condensed", "SemiBold" }, { 2, "Barlow Condensed", "Bold" },
        { 3, "Barlow Condensed", "Black" },   { 4, "Barlow", "Regular" },            { 5, "Barlow", "SemiBold" },
        { 6, "Barlow", "Bold" },
    };
    for (const auto& c : cases)
    {
        auto face = vemo::embeddedTypeface (c.index);
        ASSERT_NE (face, nullptr) << c.index;
        EXPECT_EQ (face->getName(), c.family) << c.index;
        EXPECT_EQ (face->getStyle(), c.style) << c.index;
    }
}

TEST (Fonts, TableIsBuiltOnce)
{
    // Two calls return the same pointer, so the typeface is not rebuilt on each call.
    EXPECT_EQ (vemo::embeddedTypeface (2).get(), vemo::embeddedTypeface (2).get());
}

TEST (Fonts, MakeFontSetsHeightAndTracking)
{
    const auto menu = vemo::makeFont (2, 11.5f, 0.12f);
    EXPECT_EQ (menu.getTypefacePtr().get(), vemo::embeddedTypeface (2).get());
    EXPECT_FLOAT_EQ (menu.getHeight(), 11.5f);
    // Tracking is a fraction of the height: 0.12 × 11.5 = 1.38 px per character.
    EXPECT_NEAR (menu.getExtraKerningFactor() * menu.getHeight(), 1.38f, 1.0e-4f);

    const auto body = vemo::makeFont (4, 13.0f, 0.0f);
    EXPECT_EQ (body.getTypefacePtr().get(), vemo::embeddedTypeface (4).get());
    EXPECT_FLOAT_EQ (body.getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (body.getExtraKerningFactor(), 0.0f);

    // A wider tracking widens a text by tracking x height per character.
    const auto plain = vemo::makeFont (2, 20.0f, 0.0f).getStringWidthFloat ("ABCD");
    const auto tracked = vemo::makeFont (2, 20.0f, 0.1f).getStringWidthFloat ("ABCD");
    // 0.1 × 20 = 2 px per character, so four characters add 8 px.
    EXPECT_NEAR (tracked - plain, 4 * 2.0f, 0.05f);
}

TEST (Fonts, MissingFaceGivesAUsableFontInsteadOfACrash)
{
    EXPECT_EQ (vemo::loadEmbeddedTypeface ("Missing-Face.ttf"), nullptr);
    // Indices outside 0 to 6 give null rather than reading past the table.
    EXPECT_EQ (vemo::embeddedTypeface (-1), nullptr);
    EXPECT_EQ (vemo::embeddedTypeface (7), nullptr);

    // Index 42 has no face, yet the font keeps its height of 12 and measures text with a positive
    // width.
    const auto font = vemo::makeFont (42, 12.0f, 0.1f);
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_GT (font.getStringWidthFloat ("LEVEL"), 0.0f);
}
