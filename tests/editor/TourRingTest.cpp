// The quick tour's ring round each step's highlight, read off the rendered editor at 1x and 2x: on
// every side the accent ring is there and ends inside the window, so none of it is cut off at an edge.
#include "tests/editor/EditorFixture.h"
#include "tests/editor/PointerDriver.h"
#include "tests/support/PixelProbe.h"
#include "ui/QuickTour.h"
#include "ui/Theme.h"

using editortest::EditorFixture;

namespace
{
struct TourRingTest : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        markTourSeen();
    }
};

bool isRing (juce::Colour c)
{
    return pixels::rgbDistance (c, vemo::accentColour()) < 45.0f;
}

// Along one side of the ring (from `from` to `to`, image pixels, on the ring's line) at a few points: the
// ring's colour within two layout pixels across the line, and a pixel that is no longer the ring before
// the image ends, going outwards (`out`, one image pixel).
juce::String checkSide (const juce::Image& image, float scale, juce::Point<float> from, juce::Point<float> to, juce::Point<int> out)
{
    constexpr int kSamples = 9;
    for (int i = 0; i < kSamples; ++i)
    {
        const auto p = from + (to - from) * ((float) i / (float) (kSamples - 1));
        const juce::Point<int> centre ((int) std::floor (p.x), (int) std::floor (p.y));
        const int across = (int) std::ceil (2.0f * scale);

        std::optional<juce::Point<int>> ring;
        for (int d = -across; d <= across && ! ring; ++d)
            if (const auto q = centre + out * d; image.getBounds().contains (q) && isRing (image.getPixelAt (q.x, q.y)))
                ring = q;
        if (! ring)
            return "no ring at " + centre.toString();

        auto q = *ring;
        while (image.getBounds().contains (q) && isRing (image.getPixelAt (q.x, q.y)))
            q += out;
        if (! image.getBounds().contains (q))
            return "the ring runs into the window's edge at " + ring->toString();
    }
    return {};
}
} // namespace

TEST_F (TourRingTest, EveryStepsRingIsDrawnWholeInsideTheWindow)
{
    auto editor = open();
    pointer::OnDesktop shown (*editor);
    editor->showQuickTour (true);
    auto* tour = dynamic_cast<vemo::QuickTour*> (editor->getTour());
    ASSERT_NE (tour, nullptr);

    for (int step = 0; step < tour->getNumSteps(); ++step)
    {
        tour->goToStep (step);
        const auto ring = editor->getLocalArea (tour, tour->highlightBounds());
        if (ring.isEmpty())
            continue;
        constexpr float kStraight = 14.0f; // past the rounded corners

        for (float scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE ("step " + std::to_string (step + 1) + " at " + std::to_string ((int) scale) + "x");
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
            if (step == tour->getNumSteps() - 1)
                pointer::savePng (image, "tour-ring-step-" + juce::String (step + 1) + "-" + juce::String ((int) scale) + "x.png");
            const auto r = ring * scale;
            const float k = kStraight * scale;
            EXPECT_EQ (checkSide (image, scale, { r.getX() + k, r.getY() }, { r.getRight() - k, r.getY() }, { 0, -1 }), "") << "top";
            EXPECT_EQ (checkSide (image, scale, { r.getX() + k, r.getBottom() }, { r.getRight() - k, r.getBottom() }, { 0, 1 }), "") << "bottom";
            EXPECT_EQ (checkSide (image, scale, { r.getX(), r.getY() + k }, { r.getX(), r.getBottom() - k }, { -1, 0 }), "") << "left";
            EXPECT_EQ (checkSide (image, scale, { r.getRight(), r.getY() + k }, { r.getRight(), r.getBottom() - k }, { 1, 0 }), "") << "right";
        }
    }
}
