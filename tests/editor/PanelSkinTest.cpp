// The faceplate as the skin renderer draws it from the embedded layout document: the printed scales
// are the engine's steps, every label lies inside the section the quick tour highlights, no two labels
// collide, and the stereo legend sits on the exact box the panel covers it with in L/R.
#include "SkinPainter.h"
#include "UiData.h"
#include "editor/BrisalPanel.h"
#include "engine/StepTables.h"

#include <gtest/gtest.h>

namespace
{
juce::String layoutText()
{
    int size = 0;
    auto* data = UiData::getNamedResource ("ui_layout_json", size);
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}

struct Faceplate : ::testing::Test
{
    Faceplate()
    {
        juce::String error;
        parsed = skin::SkinLayout::parse (layoutText(), error);
        EXPECT_TRUE (parsed.has_value()) << error;
        EXPECT_TRUE (fonts.load (juce::File (BRISAL_FONT_DIR), error)) << error;
        if (! parsed)
            return;
        painter = std::make_unique<skin::SkinPainter> (*parsed, fonts);
        juce::Image image (juce::Image::RGB, parsed->width, parsed->height, true);
        juce::Graphics g (image);
        painter->paintBackground (g);
    }

    std::optional<skin::SkinLayout> parsed;
    skin::SkinFonts fonts;
    std::unique_ptr<skin::SkinPainter> painter;
};

template <size_t N>
void expectFigures (const juce::StringArray& printed, const std::array<float, N>& steps, size_t first)
{
    ASSERT_EQ ((size_t) printed.size(), N - first);
    for (size_t i = first; i < N; ++i)
        EXPECT_FLOAT_EQ ((float) skin::figureToFrequency (printed[(int) (i - first)]), steps[i]) << printed[(int) (i - first)];
}
} // namespace

TEST (FaceplateScales, PrintedFrequenciesAreTheEnginesStepsAndFilterCorners)
{
    expectFigures (skin::knobScale ("low_freq").labels, brisal::lowFreqSteps, 0);
    expectFigures (skin::knobScale ("mid_freq").labels, brisal::midFreqSteps, 0);
    expectFigures (skin::knobScale ("high_freq").labels, brisal::highFreqSteps, 0);

    const auto hpf = skin::lampLegends ("hpf");
    const auto lpf = skin::lampLegends ("lpf");
    ASSERT_FALSE (hpf.isEmpty());
    ASSERT_FALSE (lpf.isEmpty());
    EXPECT_EQ (hpf[0], "OFF");
    EXPECT_EQ (lpf[0], "OFF");
    juce::StringArray hpfFigures (hpf), lpfFigures (lpf);
    hpfFigures.remove (0);
    lpfFigures.remove (0);
    expectFigures (hpfFigures, brisal::hpfFrequencies, 1);
    expectFigures (lpfFigures, brisal::lpfFrequencies, 1);

    // The marks spread the steps evenly over the travel, as the panel's stepped knob scale does.
    const auto mid = skin::knobScale ("mid_freq");
    for (int i = 0; i < mid.majors.size(); ++i)
        EXPECT_FLOAT_EQ (mid.majors[i], (float) i / 10.0f);
}

TEST_F (Faceplate, SectionsAreThePanelsOwnRectangles)
{
    ASSERT_TRUE (parsed.has_value());
    BrisalProcessor processor;
    BrisalPanel panel (processor);

    // Worked out by hand from the shipped document's boxes: the screen [58, 21, 1034, 159] grown by 6; a
    // band's knobs and switch lamps grown by 14 at the sides, 57 above and 10 below; the switch block's
    // lamps with 6 to the left ("stmode0" exists), 4 above, right and below; the output block from the
    // IRON, LEVEL, AUTO and DELTA boxes, as high as the low band.
    struct Case
    {
        int section;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { 0, { 52, 15, 988, 150 } },   // screen
        { 1, { 84, 200, 166, 286 } },  // low_freq, low_gain, hpf0..5: 98..236 × 257..476
        { 2, { 290, 200, 176, 286 } }, // mid_freq, mid_gain, mid_q0..2: 304..452 × 257..476
        { 3, { 506, 200, 166, 286 } }, // high_freq, high_gain, lpf0..4: 520..658 × 257..476
        { 4, { 712, 284, 132, 202 } }, // step, range, stmode, edit: 718..840 × 288..482
        { 5, { 883, 200, 193, 286 } }, // iron .. delta: 897..1062 wide; top and bottom of the low band
        { 6, {} },
        { -1, {} },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (panel.sectionBounds (c.section), c.expected) << "panel section " << c.section;
        EXPECT_EQ (parsed->sectionRect (c.section), c.expected) << "faceplate section " << c.section;
    }
}

TEST_F (Faceplate, EveryLabelLiesInsideItsSection)
{
    ASSERT_TRUE (painter != nullptr);
    int inSections = 0;
    for (auto& mark : painter->textMarks())
    {
        if (mark.section < 0)
            continue;
        ++inSections;
        const auto section = parsed->sectionRect (mark.section).toFloat();
        EXPECT_TRUE (section.contains (mark.bounds)) << mark.text << " at " << mark.bounds.toString() << " outside section "
                                                     << mark.section << " " << section.toString();
    }
    EXPECT_GT (inSections, 80);
}

TEST_F (Faceplate, LabelsKeepClearOfEachOtherLampsAndKnobs)
{
    ASSERT_TRUE (painter != nullptr);
    const auto& marks = painter->textMarks();
    for (size_t i = 0; i < marks.size(); ++i)
        for (size_t j = i + 1; j < marks.size(); ++j)
            EXPECT_FALSE (marks[i].bounds.reduced (0.5f).intersects (marks[j].bounds.reduced (0.5f)))
                << marks[i].text << " " << marks[i].bounds.toString() << " / " << marks[j].text << " " << marks[j].bounds.toString();

    for (auto& mark : marks)
        for (auto& [name, part] : parsed->parts)
        {
            if (part.isLed())
                continue;
            if (part.isKnob())
            {
                // The skirt is the radius plus 2.
                const auto nearest = mark.bounds.getConstrainedPoint (part.centre);
                EXPECT_GT (nearest.getDistanceFrom (part.centre), part.radius + 4.0f) << mark.text << " on " << name;
            }
            else if (! part.box.contains (mark.bounds.getCentre())) // a key's own legend sits on it
            {
                EXPECT_FALSE (mark.bounds.reduced (0.5f).intersects (part.box)) << mark.text << " on " << name;
            }
        }
}

TEST_F (Faceplate, StereoLegendSitsOnTheCoverColourWithoutGridLines)
{
    ASSERT_TRUE (painter != nullptr);
    const auto box = painter->legendBox();
    const auto doc = juce::JSON::parse (layoutText());
    const float plotLeft = (float) doc["screen"]["plot"][0];
    EXPECT_EQ (box, juce::Rectangle<float> (plotLeft + 24.0f, (float) doc["screen"]["rect"][1] + 5.0f, 56.0f, 12.0f));

    // Drawn at 1x: the box's edges and the places where the 30 Hz line and the +12 dB line would cross it.
    juce::Image image (juce::Image::ARGB, parsed->width, parsed->height, true);
    {
        juce::Graphics g (image);
        painter->paintBackground (g);
    }
    const int x0 = (int) box.getX(), y0 = (int) box.getY(), x1 = (int) box.getRight() - 1, y1 = (int) box.getBottom() - 1;
    const int gridX = juce::roundToInt (parsed->frequencyToX (30.0) - 0.5f);
    const int gridY = juce::roundToInt (parsed->gainToY (12.0) - 0.5f);
    const juce::Point<int> samples[] = { { x0, y0 }, { x1, y0 }, { x0, y1 }, { x1, y1 }, { gridX, y0 }, { gridX, y1 }, { x0, gridY }, { x1, gridY } };
    for (auto p : samples)
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xff07090bu) << p.toString();
    // Just outside the box the +12 dB line carries on.
    EXPECT_NE (image.getPixelAt (x1 + 3, gridY).getARGB(), 0xff07090bu);
}
