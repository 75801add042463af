// The panel's geometry from the layout document: size, parts, the control list and its hit-test
// order, section rectangles, the 1x / 2x choice, and handles hit by distance.
#include "PanelTestSupport.h"

using paneltest::PanelFixture;
using Kind = BrisalPanel::ControlKind;

namespace
{
// Writing the document to JSON text and parsing it again builds new objects, so edits to the copy
// leave panelLayout() untouched.
juce::var copyOf (const juce::var& document)
{
    return juce::JSON::parse (juce::JSON::toString (document));
}

juce::var parse (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}
} // namespace

// A two-number array is rounded (800.4 to 800, 400.6 to 401); a zero width, a third entry, a
// string entry, a missing key or text that is not JSON all fall back to 1000 by 510. Without an
// argument the bundled document gives 1092 by 525.
TEST (PanelLayout, SizeComesFromTheDocumentOrFallsBackTo1000By510)
{
    struct Case
    {
        const char* json;
        int width, height;
    };
    const Case cases[] = {
        { R"({"size": [1092, 525]})", 1092, 525 },
        { R"({"size": [800.4, 400.6]})", 800, 401 },
        { R"({"size": [0, 525]})", 1000, 510 },
        { R"({"size": [1092, 525, 3]})", 1000, 510 },
        { R"({"size": ["1092", 525]})", 1000, 510 },
        { R"({"screen": {}})", 1000, 510 },
        { "not json", 1000, 510 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        const auto size = panelSizeFromLayout (parse (c.json));
        EXPECT_EQ (size.width, c.width);
        EXPECT_EQ (size.height, c.height);
    }
    EXPECT_EQ (panelSizeFromLayout().width, 1092);
    EXPECT_EQ (panelSizeFromLayout().height, 525);
}

// The list order is also hit-test order: 9 knobs, 21 positions, 3 Q lamps, 3 toggles, 3 handles,
// 39 in all. Entry 19 is positions[10], "hpf0"; entry 24 is "hpf5", index 5.
TEST_F (PanelFixture, ControlsAreNineKnobs21Positions3LampsThreeTogglesAndThreeHandlesInThatOrder)
{
    const auto& controls = panel->getControls();
    ASSERT_EQ (controls.size(), 39u);

    const char* knobs[] = { "high_freq", "high_gain", "iron", "low_freq", "low_gain", "mid_freq", "mid_gain", "mix", "output" };
    for (size_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ (controls[i].kind, Kind::knob);
        EXPECT_EQ (controls[i].partName, knobs[i]);
        EXPECT_EQ (controls[i].parameterId, parameterForPart (knobs[i]));
    }
    const char* positions[] = { "step0", "step1", "range0", "range1", "stmode0", "stmode1", "stmode2",
                                "edit0", "edit1", "edit2", "hpf0", "hpf1", "hpf2", "hpf3", "hpf4", "hpf5",
                                "lpf0", "lpf1", "lpf2", "lpf3", "lpf4" };
    for (size_t i = 0; i < 21; ++i)
    {
        EXPECT_EQ (controls[9 + i].kind, Kind::switchPosition);
        EXPECT_EQ (controls[9 + i].partName, positions[i]);
    }
    EXPECT_EQ (controls[19].parameterId, "hpf");
    EXPECT_EQ (controls[24].index, 5);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (controls[30 + i].kind, Kind::midQLamp);
        EXPECT_EQ (controls[30 + i].index, (int) i);
    }
    EXPECT_EQ (controls[33].parameterId, "eqIn");
    EXPECT_EQ (controls[34].parameterId, "autoGain");
    EXPECT_EQ (controls[35].parameterId, "delta");
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (controls[36 + i].kind, Kind::bandHandle);
        EXPECT_EQ (controls[36 + i].band, (int) i);
        // Handles carry no hit box; they are hit by distance from their point.
        EXPECT_TRUE (controls[36 + i].hitArea.isEmpty());
    }
}

// The boxes overlap from x 59 to 61: at 60 both hold the point and the earlier step0 wins; at 61
// step0's exclusive right edge leaves only step1.
TEST_F (PanelFixture, OverlappingLampsGiveThePressToTheEarlierControl)
{
    panel->parsePanelLayout (parse (R"({"parts": {
        "step0": {"kind": "lamp", "centre": [55, 15], "box": [50, 10, 61, 20]},
        "step1": {"kind": "lamp", "centre": [64, 15], "box": [59, 10, 70, 20]}}})"));
    panel->buildPanelControls();
    EXPECT_EQ (panel->controlAt ({ 60.0f, 15.0f }), indexOfPart ("step0"));
    EXPECT_EQ (panel->controlAt ({ 61.0f, 15.0f }), indexOfPart ("step1")); // right edges are exclusive
}

// The switch block, section 4, extends 6 px left of its parts when stmode0 exists and 50 px
// without it; the width grows by 4 px more than that left margin in both cases, so the right
// margin stays 4.
TEST_F (PanelFixture, SwitchBlockMarginIs6WithStmode0And50Without)
{
    const auto with = panel->sectionBounds (4);
    const auto u = panel->unionOfParts ({ "step", "range", "stmode", "edit" });
    EXPECT_EQ (with.getX(), juce::roundToInt (u.getX() - 6.0f));
    EXPECT_EQ (with.getWidth(), juce::roundToInt (u.getWidth() + 10.0f));

    auto document = copyOf (panelLayout());
    document["parts"].getDynamicObject()->removeProperty ("stmode0");
    panel->parsePanelLayout (document);
    const auto without = panel->sectionBounds (4);
    const auto u2 = panel->unionOfParts ({ "step", "range", "stmode", "edit" });
    EXPECT_EQ (without.getX(), juce::roundToInt (u2.getX() - 50.0f));
    EXPECT_EQ (without.getWidth(), juce::roundToInt (u2.getWidth() + 54.0f));
}

// The low section adds 14 px at each side, 57 above and 10 below; section 0 is the screen grown by
// 6; indices outside 0 to 5 give empty rectangles.
TEST_F (PanelFixture, SectionsFollowTheirPartsWithTheFixedMargins)
{
    const auto low = panel->unionOfParts ({ "low_freq", "low_gain", "hpf" });
    const auto expected = juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (low.getX() - 14), juce::roundToInt (low.getY() - 57),
                                                                    juce::roundToInt (low.getRight() + 14), juce::roundToInt (low.getBottom() + 10));
    EXPECT_EQ (panel->sectionBounds (1), expected);
    EXPECT_EQ (panel->sectionBounds (0), panel->getScreenRect().expanded (6.0f).toNearestInt());
    EXPECT_TRUE (panel->sectionBounds (6).isEmpty());
    EXPECT_TRUE (panel->sectionBounds (-1).isEmpty());

    const auto output = panel->sectionBounds (5);
    EXPECT_EQ (output.getY(), panel->partsBounds ({ "low_freq" }).getY());
    EXPECT_EQ (output.getBottom(), panel->partsBounds ({ "low_freq", "hpf" }).getBottom());

    // The tour hotspot takes its x and width from section 4, its top from section 1, and is 75 px
    // high.
    const auto tour = panel->tourHotspot();
    EXPECT_EQ (tour, juce::Rectangle<int> (panel->sectionBounds (4).getX(), panel->sectionBounds (1).getY(),
                                           panel->sectionBounds (4).getWidth(), 75));
}

// A document that is not an object leaves only the three handles, which need no parts, and empty
// sections and hotspot.
TEST_F (PanelFixture, AMissingOrBrokenDocumentLeavesOnlyTheHandles)
{
    panel->parsePanelLayout (parse ("[1, 2]"));
    panel->buildPanelControls();
    EXPECT_EQ (panel->getControls().size(), 3u);
    EXPECT_TRUE (panel->sectionBounds (1).isEmpty());
    EXPECT_TRUE (panel->tourHotspot().isEmpty());

    // A part without a box or centre is skipped rather than drawn at the origin.
    panel->parsePanelLayout (parse (R"({"parts": {"eqin": {"kind": "lamp", "box": [1, 2, 3, 4]}}})"));
    panel->buildPanelControls();
    EXPECT_EQ (panel->getControls().size(), 3u);
}

// Doubled images start only above a physical scale of 1.01: 1.01 stays 1x, 1.02 doubles.
TEST (PanelLayout, DoubleImagesFromAPhysicalScaleAbove101)
{
    struct Case
    {
        float scale;
        bool doubled;
    };
    for (auto c : { Case { 1.0f, false }, Case { 1.01f, false }, Case { 1.02f, true }, Case { 2.0f, true } })
    {
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (c.scale));
        EXPECT_EQ (BrisalPanel::wantsDoubleImages (g), c.doubled) << c.scale;
    }
}

// The 2x background is twice the 1x width; an unknown name gives an invalid image, asked twice so
// a second lookup of a miss stays invalid.
TEST_F (PanelFixture, SkinImagesAreFoundByNameAndMissesAreNull)
{
    const auto bg1 = panel->skinImage ("bg", false);
    const auto bg2 = panel->skinImage ("bg", true);
    ASSERT_TRUE (bg1.isValid());
    EXPECT_EQ (bg1.getWidth(), 1092);
    EXPECT_EQ (bg2.getWidth(), 2184);
    EXPECT_TRUE (panel->skinImage ("eqin_on", false).isValid());
    EXPECT_FALSE (panel->skinImage ("nothing", false).isValid());
    EXPECT_FALSE (panel->skinImage ("nothing", false).isValid());
}

// A handle is grabbed only closer than 9 px: 8.9 px grabs it, 9.0 px does not.
TEST_F (PanelFixture, AHandleIsGrabbedCloserThan9PxAndTheLowerBandWinsATie)
{
    const auto low = panel->handlePoint (0);
    EXPECT_EQ (panel->controlAt (low.translated (8.9f, 0.0f)), indexOfHandle (0));
    EXPECT_NE (panel->controlAt (low.translated (9.0f, 0.0f)), indexOfHandle (0));

    // A plot squeezed to 36 px puts the low (220 Hz) and mid (175 Hz) handles about a pixel apart.
    auto document = copyOf (panelLayout());
    auto* plot = document["screen"]["plot"].getArray();
    plot->set (1, 110);
    panel->parsePanelLayout (document);
    panel->buildPanelControls();
    set ("lowFreq", 220.0f);
    set ("midFreq", 175.0f);
    const auto between = (panel->handlePoint (0) + panel->handlePoint (1)) * 0.5f;
    EXPECT_LT (panel->handlePoint (0).getDistanceFrom (panel->handlePoint (1)), 4.0f);
    EXPECT_EQ (panel->controlAt (between), indexOfHandle (0));
}

// 20 Hz to 20 kHz map logarithmically onto x 74 to 910, so the midpoint 492 is their geometric
// mean, about 632 Hz; ±12 dB map to y 34 and 146, 56 px per 12 dB around 0 dB at y 90.
TEST_F (PanelFixture, AxesMapTheDocumentsFrequencyAndGainSpans)
{
    EXPECT_FLOAT_EQ (panel->frequencyToX (20.0), 74.0f);
    EXPECT_FLOAT_EQ (panel->frequencyToX (20000.0), 910.0f);
    EXPECT_NEAR (panel->xToFrequency (492.0), std::sqrt (20.0 * 20000.0), 1e-6);
    EXPECT_FLOAT_EQ (panel->gainToY (12.0), 34.0f);
    EXPECT_FLOAT_EQ (panel->gainToY (-12.0), 146.0f);
}
