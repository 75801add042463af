// Checks the whole embedded skin group against what the panel relies on: the layout document's keys,
// part names, kinds, meters and thresholds, and every image it names at both scales.
#include "UiData.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
juce::var layoutDocument()
{
    int size = 0;
    auto* data = UiData::getNamedResource ("ui_layout_json", size);
    if (data == nullptr)
        return {};
    return juce::JSON::parse (juce::String::fromUTF8 (data, size));
}

// Layout boxes are stored as [left, top, right, bottom] and this turns them into x, y, width and
// height. For example, a box of [98, 257, 173, 332] gives (98, 257, 75, 75).
juce::Rectangle<float> rectOf (const juce::var& v)
{
    return { (float) v[0], (float) v[1], (float) v[2] - (float) v[0], (float) v[3] - (float) v[1] };
}

// File name without extension -> image, decoded once.
const std::map<juce::String, juce::Image>& skinImages()
{
    // The static lambda decodes the images only on the first call, and every test shares the same
    // map. Each key drops everything from the first dot, so "bg_1x.png" becomes "bg_1x".
    static const auto images = []
    {
        std::map<juce::String, juce::Image> out;
        for (int i = 0; i < UiData::namedResourceListSize; ++i)
        {
            const juce::String file (UiData::originalFilenames[i]);
            // Only PNG and JPEG entries are decoded, so the layout JSON is skipped here.
            if (! file.endsWith (".png") && ! file.endsWith (".jpg"))
                continue;
            int size = 0;
            auto* data = UiData::getNamedResource (UiData::namedResourceList[i], size);
            out[file.upToFirstOccurrenceOf (".", false, false)] = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        }
        return out;
    }();
    return images;
}

// Holds the expected shape of one part. Every part has a kind; level LEDs add a meter and a dB
// threshold, and width LEDs add an index, which stays -1 for every other part.
struct ExpectedPart
{
    juce::String kind;
    juce::String meter;
    float db = 0.0f;
    int index = -1;
};

std::map<juce::String, ExpectedPart> expectedParts()
{
    std::map<juce::String, ExpectedPart> parts;
    // The table holds 9 knobs, 10 named lamps, 6 stmode and edit lamps, 6 hpf lamps, 5 lpf lamps,
    // 96 level LEDs and 15 width LEDs. That is 147 in all, the count the parts test asserts.
    for (auto* k : { "low_freq", "low_gain", "mid_freq", "mid_gain", "high_freq", "high_gain", "iron", "mix", "output" })
        parts[k] = { "knob" };
    for (auto* k : { "eqin", "autogain", "delta", "step0", "step1", "range0", "range1", "mid_q0", "mid_q1", "mid_q2" })
        parts[k] = { "lamp" };
    for (int i = 0; i < 3; ++i)
        parts["stmode" + juce::String (i)] = parts["edit" + juce::String (i)] = { "lamp" };
    for (int i = 0; i < 6; ++i)
        parts["hpf" + juce::String (i)] = { "lamp" };
    for (int i = 0; i < 5; ++i)
        parts["lpf" + juce::String (i)] = { "lamp" };
    // There are 24 thresholds, one per LED index, from -48 dB at index 00 up to 0 dB at index 23.
    const float dbs[] = { -48, -42, -36, -30, -27, -24, -21, -18, -16, -14, -12, -10,
                          -9,  -8,  -7,  -6,  -5,  -4,  -3,  -2,  -1.5f, -1, -0.5f, 0 };
    for (auto* meter : { "in_l", "in_r", "out_l", "out_r" })
        for (int i = 0; i < 24; ++i)
            parts[juce::String (meter) + "_led" + juce::String (i).paddedLeft ('0', 2)] = { "led", meter, dbs[i] };
    for (int i = 0; i < 15; ++i)
        parts["width_led" + juce::String (i).paddedLeft ('0', 2)] = { "led", "width", 0.0f, i };
    return parts;
}
} // namespace

TEST (UiDataContract, GroupHoldsTheLayoutAnd314ImagesWithoutHyphens)
{
    // The expected 315 entries are 312 PNG files, 2 JPEG files and the layout JSON.
    EXPECT_EQ (UiData::namedResourceListSize, 315);
    int png = 0, jpg = 0, json = 0;
    for (int i = 0; i < UiData::namedResourceListSize; ++i)
    {
        const juce::String file (UiData::originalFilenames[i]);
        EXPECT_FALSE (file.containsChar ('-')) << file;
        // The resource symbol must equal the file name with dots turned into underscores, which is
        // how layoutDocument can look up "ui_layout_json".
        EXPECT_EQ (juce::String (UiData::namedResourceList[i]), file.replaceCharacter ('.', '_')) << file;
        png += file.endsWith (".png");
        jpg += file.endsWith (".jpg");
        json += file == "ui_layout.json";
    }
    EXPECT_EQ (png, 312);
    EXPECT_EQ (jpg, 2);
    EXPECT_EQ (json, 1);
}

TEST (UiDataContract, LayoutDocumentHasTheScreenTheEditorDrawsOn)
{
    const auto doc = layoutDocument();
    ASSERT_TRUE (doc.isObject());
    EXPECT_EQ ((int) doc["size"][0], 1092);
    EXPECT_EQ ((int) doc["size"][1], 525);
    const auto screen = doc["screen"];
    // The expected rectangle means the JSON stores right 1034 and bottom 159.
    EXPECT_EQ (rectOf (screen["rect"]), juce::Rectangle<float> (58, 21, 976, 138));
    EXPECT_EQ ((double) screen["plot"][0], 74.0);
    EXPECT_EQ ((double) screen["plot"][1], 910.0);
    EXPECT_EQ ((double) screen["f"][0], 20.0);
    EXPECT_EQ ((double) screen["f"][1], 20000.0);
    EXPECT_EQ ((double) screen["db"], 12.0);
    EXPECT_EQ ((double) screen["dbPx"], 56.0);
    EXPECT_EQ ((double) screen["mid"], 90.0);
}

TEST (UiDataContract, PartsHaveTheFixedNamesKindsMetersAndThresholds)
{
    const auto doc = layoutDocument();
    auto* parts = doc["parts"].getDynamicObject();
    ASSERT_NE (parts, nullptr);
    const auto expected = expectedParts();
    // This checks the hand-built table first, so a slip in expectedParts fails here rather than
    // looking like a layout fault.
    ASSERT_EQ (expected.size(), 147u);
    // Equal counts, together with each expected name being found below, mean the document holds no
    // extra parts.
    EXPECT_EQ ((size_t) parts->getProperties().size(), expected.size());

    for (auto& [name, want] : expected)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (parts->hasProperty (name));
        const auto part = parts->getProperty (name);
        EXPECT_EQ (part["kind"].toString(), want.kind);
        EXPECT_TRUE (part["box"].isArray() && part["box"].size() == 4);
        EXPECT_TRUE (part["centre"].isArray() && part["centre"].size() == 2);
        if (want.kind == "knob")
        {
            EXPECT_EQ ((int) part["frames"], 128);
            // The iron, mix and output knobs have radius 23, while the six EQ knobs have radius
            // 29.
            const float radius = name == "iron" || name == "mix" || name == "output" ? 23.0f : 29.0f;
            EXPECT_EQ ((float) part["radius"], radius);
        }
        if (want.kind == "led")
        {
            EXPECT_EQ (part["meter"].toString(), want.meter);
            // Width LEDs are checked by their position "i", and level LEDs by their dB threshold.
            if (want.meter == "width")
                EXPECT_EQ ((int) part["i"], want.index);
            else
                EXPECT_FLOAT_EQ ((float) part["db"], want.db);
        }
    }
}

TEST (UiDataContract, GivenExamplePartsSitWhereTheEditorExpectsThem)
{
    const auto parts = layoutDocument()["parts"];
    EXPECT_EQ (rectOf (parts["low_freq"]["box"]), juce::Rectangle<float> (98, 257, 75, 75));
    // The shadow box is larger than the knob's box and extends beyond it on every side.
    EXPECT_EQ (rectOf (parts["low_freq"]["shadowBox"]), juce::Rectangle<float> (31, 218, 166, 166));
    EXPECT_EQ (rectOf (parts["eqin"]["box"]), juce::Rectangle<float> (30, 280, 28, 28));
    EXPECT_EQ (rectOf (parts["in_l_led01"]["box"]), juce::Rectangle<float> (922, 111, 10, 6));
    EXPECT_EQ ((double) parts["in_l_led01"]["centre"][1], 114.25);
}

TEST (UiDataContract, EveryLedSitsInsideTheMeterArea)
{
    const auto doc = layoutDocument();
    const auto screen = rectOf (doc["screen"]["rect"]);
    const float plotRight = (float) doc["screen"]["plot"][1];
    // The meter area is the strip of the screen right of the plot: x from 910 to 1034 and y from
    // 21 to 159.
    const juce::Rectangle<float> meterArea (plotRight, screen.getY(), screen.getRight() - plotRight, screen.getHeight());
    for (auto& prop : doc["parts"].getDynamicObject()->getProperties())
        if (prop.value["kind"] == "led")
            EXPECT_TRUE (meterArea.contains (rectOf (prop.value["box"]))) << prop.name.toString();
}

TEST (UiDataContract, EveryImageExistsAtBothScalesAndTwiceTheSizeAt2x)
{
    const auto doc = layoutDocument();
    const auto& images = skinImages();
    // Besides the layout there are 314 images: 312 PNG and 2 JPEG files, each stem at _1x and _2x.
    EXPECT_EQ (images.size(), 314u);

    // An ASSERT inside the lambda returns only from the lambda. A missing image therefore skips
    // the size checks for that stem, but the loop over parts goes on.
    auto check = [&images] (const juce::String& stem, int width, int height)
    {
        SCOPED_TRACE (stem);
        auto one = images.find (stem + "_1x"), two = images.find (stem + "_2x");
        ASSERT_NE (one, images.end());
        ASSERT_NE (two, images.end());
        ASSERT_TRUE (one->second.isValid());
        ASSERT_TRUE (two->second.isValid());
        EXPECT_EQ (one->second.getWidth(), width);
        EXPECT_EQ (one->second.getHeight(), height);
        EXPECT_EQ (two->second.getWidth(), 2 * width);
        EXPECT_EQ (two->second.getHeight(), 2 * height);
    };

    check ("bg", 1092, 525);
    for (auto& prop : doc["parts"].getDynamicObject()->getProperties())
    {
        const auto name = prop.name.toString();
        const auto box = rectOf (prop.value["box"]);
        if (prop.value["kind"] == "knob")
        {
            // A knob image is a vertical strip of its frames. The 75x75 low_freq box with 128
            // frames gives 75 x 9600, which is checked directly below.
            check (name, juce::roundToInt (box.getWidth()), juce::roundToInt (box.getHeight()) * (int) prop.value["frames"]);
            const auto shadow = rectOf (prop.value["shadowBox"]);
            check (name + "_shadow", juce::roundToInt (shadow.getWidth()), juce::roundToInt (shadow.getHeight()));
        }
        else
        {
            // Every lamp and LED has a lit image "<name>_on" that is the size of its box.
            check (name + "_on", juce::roundToInt (box.getWidth()), juce::roundToInt (box.getHeight()));
        }
    }
    EXPECT_EQ (images.at ("low_freq_1x").getWidth(), 75);
    EXPECT_EQ (images.at ("low_freq_1x").getHeight(), 9600);
}

TEST (UiDataContract, LitImagesShowSomethingAndKnobFramesDiffer)
{
    const auto& images = skinImages();
    for (auto& [stem, image] : images)
    {
        // The test for "_on_" picks out the lit images at both scales, such as "eqin_on_1x".
        if (! stem.contains ("_on_"))
            continue;
        bool hasInk = false;
        for (int y = 0; y < image.getHeight() && ! hasInk; ++y)
            for (int x = 0; x < image.getWidth() && ! hasInk; ++x)
                hasInk = image.getPixelAt (x, y).getAlpha() > 200;
        EXPECT_TRUE (hasInk) << stem;
    }

    // The pointer turns: the first and the last frame of a strip are not the same picture.
    const auto& strip = images.at ("mid_gain_1x");
    // The strip holds 128 frames of equal height stacked from the top.
    const int frameHeight = strip.getHeight() / 128;
    int differing = 0;
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < strip.getWidth(); ++x)
            differing += strip.getPixelAt (x, y) != strip.getPixelAt (x, y + 127 * frameHeight);
    EXPECT_GT (differing, 50);
}
