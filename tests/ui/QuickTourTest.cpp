#include "tests/ui/UiEvents.h"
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

TEST (QuickTour, RendersEachStepAtOneAndTwoTimes)
{
    vemo::setAccentColour (theme::productAccent());
    TourOverView t;
    uitest::OnDesktop window (t.view);
    uitest::focus (*t.tour);
    for (int step = 0; step < 6; ++step)
    {
        ASSERT_EQ (t.tour->getCurrentStep(), step);
        uitest::hover (t.tour->getNextButton(), { 30.0f, 13.0f });
        for (float scale : { 1.0f, 2.0f })
            EXPECT_TRUE (uitest::savePng (uitest::render (t.view, scale),
                                          "tour-step" + juce::String (step + 1) + "@" + juce::String ((int) scale) + "x.png"));
        t.key (juce::KeyPress::rightKey);
    }
    vemo::setAccentColour (theme::accent());
}

TEST (QuickTour, LongTitleAndTextAreCutNotSqueezed)
{
    vemo::setAccentColour (theme::productAccent());
    TourOverView t ({ { "A title far too long for the card to hold in one line of type",
                        "One two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
                        "seventeen eighteen nineteen twenty twenty-one twenty-two twenty-three twenty-four twenty-five "
                        "twenty-six twenty-seven twenty-eight twenty-nine thirty thirty-one thirty-two.",
                        { 100, 60, 300, 120 } } });
    for (float scale : { 1.0f, 2.0f })
        EXPECT_TRUE (uitest::savePng (uitest::render (t.view, scale), "tour-long-text@" + juce::String ((int) scale) + "x.png"));
    vemo::setAccentColour (theme::accent());
}
