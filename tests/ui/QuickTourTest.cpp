#include "tests/support/PixelProbe.h"
#include "tests/ui/UiEvents.h"
#include "ui/Fonts.h"
#include "ui/QuickTour.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kViewWidth = 1092;
constexpr int kViewHeight = 565;

// The editor's six steps over a view of the shipped size, highlights where the panel's sections lie.
std::vector<vemo::QuickTour::Step> sixSteps()
{
    return {
        { "The curve", "Drag a numbered handle (Shift fine, Ctrl one axis). Wheel: MID Q. Hold Alt to solo a band, right-click for more. Amber: MID / LEFT, blue: SIDE / RIGHT.", { 246, 92, 600, 260 } },
        { "Three bands", "FREQ and GAIN for LOW, MID and HIGH. Red dots mark the original console steps.", { 40, 380, 1012, 150 } },
        { "Stereo and edit", "ST, L/R or M/S: in L/R and M/S, EDIT picks the side the knobs show. A high shelf on SIDE adds air and width.", { 870, 100, 180, 240 } },
        { "STEP and RANGE", "ORIG snaps to the console steps, FINE is continuous. RANGE 5 dB gives fine control for mastering.", { 870, 100, 180, 240 } },
        { "Output", "IRON adds transformer colour, MIX blends in the dry signal, LEVEL sets the output. AUTO holds the loudness, DELTA plays only the change.", { 40, 100, 180, 240 } },
        { "Presets and A / B", juce::String::fromUTF8 ("Browse presets, compare two settings with A / B. The \xe2\x98\xb0 menu opens this tour again."), { 10, 9, 1072, 22 } },
    };
}

class Backdrop : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.fillAll (theme::tintedWindowBackground());
        g.setColour (theme::barTop());
        g.fillRect (0, 0, getWidth(), 40);
        for (int i = 0; i < 6; ++i)
        {
            g.setColour (juce::Colour::fromHSV ((float) i / 6.0f, 0.4f, 0.7f, 1.0f));
            g.fillRoundedRectangle ((float) (30 + i * 175), 120.0f, 150.0f, 380.0f, 8.0f);
        }
    }
};

struct TourOverView
{
    explicit TourOverView (std::vector<vemo::QuickTour::Step> steps = sixSteps())
    {
        view.setSize (kViewWidth, kViewHeight);
        tour = std::make_unique<vemo::QuickTour> ("BRISAL EQ", std::move (steps), [this] (bool finished) { done.push_back (finished); });
        tour->setBounds (view.getLocalBounds());
        view.addAndMakeVisible (*tour);
    }

    ~TourOverView() { view.removeChildComponent (tour.get()); }

    void key (int code, juce::ModifierKeys mods = {})
    {
        uitest::pressKey (*tour, code, mods);
        pumpMessagesFor (20); // NEXT is clicked asynchronously
    }

    Backdrop view;
    std::unique_ptr<vemo::QuickTour> tour;
    std::vector<bool> done;
};
} // namespace

TEST (QuickTour, WalksSixStepsWithKeysAndFinishesOnceWithDone)
{
    TourOverView t;
    uitest::OnDesktop window (t.view);
    uitest::focus (*t.tour);

    EXPECT_EQ (t.tour->headerText(), juce::String::fromUTF8 ("QUICK TOUR \xc2\xb7 1 / 6"));
    EXPECT_FALSE (t.tour->getBackButton().isEnabled());
    EXPECT_EQ (t.tour->getNextButton().getButtonText(), "NEXT");

    t.key (juce::KeyPress::leftKey); // already at the first step
    EXPECT_EQ (t.tour->getCurrentStep(), 0);
    t.key (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier);
    t.key (juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (t.tour->getCurrentStep(), 0);
    EXPECT_TRUE (t.done.empty());

    t.key (juce::KeyPress::rightKey);
    EXPECT_EQ (t.tour->getCurrentStep(), 1);
    EXPECT_TRUE (t.tour->getBackButton().isEnabled());
    t.key (juce::KeyPress::leftKey);
    EXPECT_EQ (t.tour->getCurrentStep(), 0);

    for (int i = 0; i < 5; ++i)
        t.key (juce::KeyPress::returnKey);
    EXPECT_EQ (t.tour->getCurrentStep(), 5);
    EXPECT_EQ (t.tour->headerText(), juce::String::fromUTF8 ("QUICK TOUR \xc2\xb7 6 / 6"));
    EXPECT_EQ (t.tour->getNextButton().getButtonText(), "DONE");
    EXPECT_TRUE (t.done.empty());

    uitest::click (t.tour->getNextButton(), { 20.0f, 13.0f });
    pumpMessagesFor (20);
    EXPECT_EQ (t.done, std::vector<bool> { true });
}

TEST (QuickTour, EscapeAndSkipEndTheTourUnfinished)
{
    TourOverView t;
    uitest::OnDesktop window (t.view);
    uitest::focus (*t.tour);
    t.key (juce::KeyPress::escapeKey);
    EXPECT_EQ (t.done, std::vector<bool> { false });

    uitest::click (t.tour->getSkipButton(), { 20.0f, 13.0f });
    EXPECT_EQ (t.done, (std::vector<bool> { false, false }));
}

TEST (QuickTour, AClickOnTheDimAdvancesAClickInTheHighlightOrOnTheCardDoesNot)
{
    TourOverView t;
    uitest::OnDesktop window (t.view);
    const auto hl = t.tour->highlightBounds();
    const auto card = t.tour->getCardBounds().toFloat();

    uitest::click (*t.tour, hl.getCentre());
    uitest::click (*t.tour, { card.getX() + 30.0f, card.getY() + 40.0f });
    pumpMessagesFor (20);
    EXPECT_EQ (t.tour->getCurrentStep(), 0);

    uitest::click (*t.tour, { 5.0f, (float) kViewHeight - 5.0f });
    pumpMessagesFor (20);
    EXPECT_EQ (t.tour->getCurrentStep(), 1);
}

TEST (QuickTour, HighlightIsTheStepAreaGrownByEight)
{
    TourOverView t;
    EXPECT_EQ (t.tour->highlightBounds(), juce::Rectangle<float> (238, 84, 616, 276));
    TourOverView none ({ { "A", "no highlight", {} }, { "B", "zero height", { 10, 10, 50, 0 } } });
    EXPECT_TRUE (none.tour->highlightBounds().isEmpty());
    none.tour->goToStep (1);
    EXPECT_TRUE (none.tour->highlightBounds().isEmpty());
}

TEST (QuickTour, CardSitsBesideTheHighlightInsideTheViewWithItsPointerOnTheCard)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> highlight;
        juce::Rectangle<int> card;
        bool below;
        std::optional<float> tip;
    };
    // View 1092 × 565: aw = 1068, ah = 541.
    const Case cases[] = {
        // Bottom 420 + 8: no room below, so above: y = 412 - 183 = 229; centred on x 546.
        { "near the bottom", { 446, 420, 200, 100 }, { 370, 229, 352, 168 }, false, 546.0f },
        // Top bar row: below at 39 + 15 = 54.
        { "near the top", { 10, 9, 1072, 22 }, { 370, 54, 352, 168 }, true, 546.0f },
        // Centre at x 20: the card stops at 12, the pointer at 12 + 28.
        { "left of card x + 28", { 10, 100, 20, 20 }, { 12, 143, 352, 168 }, true, 40.0f },
        // Far right: the card stops at aw - 340 = 728, the tip at its right end less 28.
        { "far right", { 1070, 100, 10, 20 }, { 728, 143, 352, 168 }, true, 1052.0f },
        { "empty", {}, { 370, 198, 352, 168 }, true, std::nullopt },
    };
    for (const auto& c : cases)
    {
        TourOverView t ({ { "Step", "Text", c.highlight } });
        EXPECT_EQ (t.tour->getCardBounds(), c.card) << c.what;
        EXPECT_EQ (t.tour->isCardBelow(), c.below) << c.what;
        EXPECT_EQ (t.tour->pointerTipX(), c.tip) << c.what;
        EXPECT_EQ (t.tour->getNextButton().getBounds(), juce::Rectangle<int> (c.card.getX() + 260, c.card.getY() + 128, 74, 26)) << c.what;
    }
}

TEST (QuickTour, WithoutStepsShowsACentredCardAndDone)
{
    TourOverView t (std::vector<vemo::QuickTour::Step> {});
    EXPECT_EQ (t.tour->getNextButton().getButtonText(), "DONE");
    EXPECT_EQ (t.tour->getCardBounds(), juce::Rectangle<int> (370, 198, 352, 168));
    t.tour->getNextButton().triggerClick();
    pumpMessagesFor (20);
    EXPECT_EQ (t.done, std::vector<bool> { true });
    juce::Image image (juce::Image::ARGB, kViewWidth, kViewHeight, true);
    juce::Graphics g (image);
    t.view.paintEntireComponent (g, true);
}

// Each step's picture at 1x and 2x (kept for a person to look at): the highlight is a clear hole ringed in
// the accent, everything else is dimmed, and the progress pill of this step is the long accent one.
TEST (QuickTour, EachStepShowsItsHoleRingedInTheAccentTheRestDimmedAndItsOwnPillLit)
{
    const juce::Colour accent = theme::productAccent();
    vemo::setAccentColour (accent);
    TourOverView t;
    uitest::OnDesktop window (t.view);
    uitest::focus (*t.tour);

    // The points lie on the backdrop's light shapes (150 x 380 at x 30 + 175 i, y 120) or its bar (y < 40),
    // where dimming shows most.
    struct Expected
    {
        juce::Rectangle<float> hole; // the step's highlight grown by 8, inside the view
        juce::Point<int> card;       // laid out by the card rule in a 1092 x 565 view
        juce::Point<float> clear;    // inside the hole
        juce::Point<float> dimmed;   // far from the hole, its glow, the card and its shadow
    };
    const Expected expected[] = {
        { { 238, 84, 616, 276 }, { 370, 375 }, { 450, 222 }, { 100, 450 } },
        { { 32, 372, 1028, 166 }, { 370, 189 }, { 100, 450 }, { 100, 250 } },
        { { 862, 92, 196, 256 }, { 728, 363 }, { 980, 222 }, { 100, 450 } },
        { { 862, 92, 196, 256 }, { 728, 363 }, { 980, 222 }, { 100, 450 } },
        { { 32, 92, 196, 256 }, { 12, 363 }, { 100, 222 }, { 800, 300 } },
        // (10, 9, 1072, 22) grown by 8 would reach the view's top edge: kept 4 inside it, the ring shows whole.
        { { 4, 4, 1084, 35 }, { 370, 54 }, { 546, 20 }, { 100, 450 } },
    };

    t.tour->setVisible (false);
    const juce::Image backdrop[] = { uitest::render (t.view, 1.0f), uitest::render (t.view, 2.0f) };
    t.tour->setVisible (true);
    const auto dim = theme::tintedMenuBackground().withAlpha ((juce::uint8) 0xb2);

    for (int step = 0; step < 6; ++step)
    {
        SCOPED_TRACE (step + 1);
        ASSERT_EQ (t.tour->getCurrentStep(), step);
        uitest::hover (t.tour->getNextButton(), { 30.0f, 13.0f });
        const auto& e = expected[step];
        for (float scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (scale);
            const auto image = uitest::render (t.view, scale);
            EXPECT_TRUE (uitest::savePng (image, "tour-step" + juce::String (step + 1) + "@" + juce::String ((int) scale) + "x.png"));
            const auto& under = backdrop[scale > 1.5f ? 1 : 0];

            EXPECT_TRUE (pixels::near (pixels::at (image, scale, e.clear), pixels::at (under, scale, e.clear), 3)) << "the hole is clear";
            EXPECT_TRUE (pixels::near (pixels::at (image, scale, e.dimmed), pixels::over (dim, pixels::at (under, scale, e.dimmed)), 3));
            // The 2-pixel ring runs along the hole's edge (x - 1 .. x + 1).
            EXPECT_TRUE (pixels::near (pixels::at (image, scale, { e.hole.getX() - 0.5f, e.hole.getCentreY() }), accent, 8)) << "the ring";

            // Pills from x card + 18 at y card + 138, 6 high: earlier ones 6 wide, this one 16, 5 apart.
            const float pillX = (float) e.card.x + 18.0f + 11.0f * (float) step, pillY = (float) e.card.y + 141.0f;
            EXPECT_TRUE (pixels::near (pixels::at (image, scale, { pillX + 8.0f, pillY }), accent, 6)) << "this step's pill";
            if (step > 0 && step < 5)
            {
                const auto earlier = pixels::at (image, scale, { pillX - 8.0f, pillY });
                const auto later = pixels::at (image, scale, { pillX + 24.0f, pillY });
                EXPECT_TRUE (pixels::far (earlier, accent, 60));
                EXPECT_GT (earlier.getPerceivedBrightness(), later.getPerceivedBrightness() + 0.1f) << "done steps are brighter";
            }
        }
        t.key (juce::KeyPress::rightKey);
    }
    vemo::setAccentColour (theme::accent());
}

// A title and a text too long for the card: the title is cut with an ellipsis inside the card's text
// width, the text after its third line, its ellipsis drawn at the font's own spacing (not squeezed).
TEST (QuickTour, LongTitleAndTextAreCutWithAnEllipsisNotSqueezed)
{
    vemo::setAccentColour (theme::productAccent());
    TourOverView t ({ { "A title far too long for the card to hold in one line of type",
                        "One two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
                        "seventeen eighteen nineteen twenty twenty-one twenty-two twenty-three twenty-four twenty-five "
                        "twenty-six twenty-seven twenty-eight twenty-nine thirty thirty-one thirty-two.",
                        { 100, 60, 300, 120 } } });
    // Highlight (92, 52, 316, 136) leaves room below: the card sits at (74, 203); its text starts at x 92,
    // 316 wide: title (y 235, 26 high, 22 px type), text lines from y 265 on a pitch of 16.8 (14 px type).
    const float left = 92.0f, right = 92.0f + 316.0f;
    for (float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = uitest::render (t.view, scale);
        EXPECT_TRUE (uitest::savePng (image, "tour-long-text@" + juce::String ((int) scale) + "x.png"));

        const auto title = pixels::inkRuns (image, pixels::area ({ left - 4.0f, 235.0f, 316.0f + 30.0f, 26.0f }, scale), pixels::brighterThan (0.6f));
        ASSERT_FALSE (title.empty());
        EXPECT_TRUE (pixels::endsInEllipsis (title, 22.0f * scale)) << "title";
        EXPECT_LE ((float) title.back().right, right * scale + 1.0f);
        EXPECT_GT ((float) title.back().right, (right - 30.0f) * scale) << "the title is cut at the width, not short of it";

        const auto third = pixels::inkRuns (image, pixels::area ({ left - 4.0f, 265.0f + 2.0f * 16.8f, 316.0f + 30.0f, 15.0f }, scale),
                                            pixels::brighterThan (0.5f));
        ASSERT_FALSE (third.empty());
        EXPECT_TRUE (pixels::endsInEllipsis (third, 14.0f * scale)) << "third line";
        EXPECT_LE ((float) third.back().right, right * scale + 1.0f);

        // The ellipsis as the text font draws it on its own.
        juce::Image alone (juce::Image::ARGB, juce::roundToInt (40 * scale), juce::roundToInt (20 * scale), true);
        {
            juce::Graphics g (alone);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.setColour (juce::Colours::white);
            g.setFont (vemo::makeFont (4, 14.0f, 0.0f));
            g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")), juce::Rectangle<float> (4.0f, 0.0f, 36.0f, 20.0f),
                        juce::Justification::centredLeft, false);
        }
        const auto natural = pixels::inkRuns (alone, alone.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 128; });
        ASSERT_EQ (natural.size(), 3u);
        EXPECT_NEAR (pixels::ellipsisPitch (third), pixels::ellipsisPitch (natural), 0.6f * scale) << "not squeezed";

        // The first line starts with these words at the font's own width, as they are drawn on their own.
        const juce::String opening ("One two three four five six seven eight");
        juce::Image openingAlone (juce::Image::ARGB, juce::roundToInt (340 * scale), juce::roundToInt (20 * scale), true);
        {
            juce::Graphics g (openingAlone);
            g.fillAll (juce::Colours::black);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.setColour (juce::Colours::white);
            g.setFont (vemo::makeFont (4, 14.0f, 0.0f));
            g.drawText (opening, juce::Rectangle<float> (4.0f, 0.0f, 336.0f, 20.0f), juce::Justification::centredLeft, false);
        }
        const auto naturalRuns = pixels::inkRuns (openingAlone, openingAlone.getBounds(), pixels::brighterThan (0.5f));
        const auto first = pixels::inkRuns (image, pixels::area ({ left - 4.0f, 265.0f, 316.0f + 30.0f, 15.0f }, scale), pixels::brighterThan (0.5f));
        ASSERT_GT (naturalRuns.size(), 10u);
        ASSERT_GT (first.size(), naturalRuns.size());
        const auto k = naturalRuns.size() - 1;
        EXPECT_NEAR ((float) (first[k].right - first.front().left), (float) (naturalRuns[k].right - naturalRuns.front().left), 1.5f * scale)
            << "not squeezed";

        const auto belowThird = pixels::inkRuns (image, pixels::area ({ left, 265.0f + 2.0f * 16.8f + 15.0f, 316.0f, 10.0f }, scale),
                                                 pixels::brighterThan (0.5f));
        EXPECT_TRUE (belowThird.empty()) << "nothing after the third line";
    }
    vemo::setAccentColour (theme::accent());
}
