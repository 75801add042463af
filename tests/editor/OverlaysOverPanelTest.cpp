// The quick tour and the about card over a live control panel, as the editor shows them: the tour's six
// steps pointing at the panel's own sections, the about card in its glass overlay at the editor's scale.
// Renders go to tests/ui-renders for a person to look at.
#include "editor/AboutData.h"
#include "editor/BrisalPanel.h"
#include "tests/ui/UiEvents.h"
#include "ui/GlassOverlay.h"
#include "ui/QuickTour.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
// The panel sits below a strip of this height, so each panel rectangle is shifted down by it to
// give view coordinates.
constexpr int kTopBarHeight = 40;

// The editor's view: a top-bar strip and the live panel under it.
class LiveView : public juce::Component
{
public:
    // The view is the panel's layout size plus the strip: the panel starts at y = 40 and the view
    // is 40 pixels taller than the panel.
    LiveView() : panel (processor)
    {
        const auto size = panelSizeFromLayout();
        addAndMakeVisible (panel);
        panel.setBounds (0, kTopBarHeight, size.width, size.height);
        setSize (size.width, size.height + kTopBarHeight);
    }

    void paint (juce::Graphics& g) override
    {
        // A vertical gradient from barTop at y = 0 to barBottom at the strip's lower edge. Both
        // points share x = 0, so the colour changes only with height.
        g.setGradientFill (juce::ColourGradient (theme::barTop(), 0, 0, theme::barBottom(), 0, (float) kTopBarHeight, false));
        g.fillRect (0, 0, getWidth(), kTopBarHeight);
    }

    // Builds the tour's six steps, each with a title, text and an area in view coordinates. The
    // third and fourth steps both point at section 4.
    std::vector<vemo::QuickTour::Step> tourSteps() const
    {
        auto section = [this] (int n) { return panel.sectionBounds (n).translated (0, kTopBarHeight); };
        // The union is the smallest rectangle holding both the LOW group and the HIGH group, so
        // anything laid out between them is inside it too.
        const auto bands = panel.partsBounds ({ "low_freq", "low_gain", "low_ms", "hpf" }).translated (0, kTopBarHeight)
                               .getUnion (panel.partsBounds ({ "high_freq", "high_gain", "high_ms", "lpf" }).translated (0, kTopBarHeight));
        // The last step's area is a fixed strip inside the top bar: 10 pixels in from each side,
        // running from y = 9 to y = 31, which is under the 40-pixel strip.
        return {
            { "The curve", "Drag a numbered handle (Shift fine, Ctrl one axis). Wheel: MID Q. Hold Alt to solo a band, right-click for more. Amber: MID / LEFT, blue: SIDE / RIGHT.", section (0) },
            { "Three bands", "FREQ and GAIN for LOW, MID and HIGH. Red dots mark the original console steps.", bands },
            { "Stereo and edit", "ST, L/R or M/S: in L/R and M/S, EDIT picks the side the knobs show. A high shelf on SIDE adds air and width.", section (4) },
            { "STEP and RANGE", "ORIG snaps to the console steps, FINE is continuous. RANGE 5 dB gives fine control for mastering.", section (4) },
            { "Output", "IRON adds transformer colour, MIX blends in the dry signal, LEVEL sets the output. AUTO holds the loudness, DELTA plays only the change.", section (5) },
            { "Presets and A / B", juce::String::fromUTF8 ("Browse presets, compare two settings with A / B. The \xe2\x98\xb0 menu opens this tour again."),
              { 10, 9, getWidth() - 20, 22 } },
        };
    }

    // Declared before `panel`. Members are built in declaration order, so the processor exists
    // before the panel's constructor receives it.
    BrisalProcessor processor;
    BrisalPanel panel;
};
} // namespace

TEST (OverlaysOverPanel, TourWalksTheSixStepsOverTheLivePanel)
{
    vemo::setAccentColour (theme::productAccent());
    LiveView view;
    int finished = 0;
    // Counts only calls made with done set, so an early close would leave `finished` at 0.
    vemo::QuickTour tour ("BRISAL EQ", view.tourSteps(), [&] (bool done) { finished += done ? 1 : 0; });
    tour.setBounds (view.getLocalBounds());
    view.addAndMakeVisible (tour);
    uitest::OnDesktop window (view);
    // Focus lets the tour receive the right-arrow key presses below.
    uitest::focus (tour);

    for (int step = 0; step < 6; ++step)
    {
        ASSERT_EQ (tour.getCurrentStep(), step);
        const auto card = tour.getCardBounds();
        // The card must lie at least 12 pixels inside the view and must not cover the part it
        // highlights.
        EXPECT_TRUE (view.getLocalBounds().reduced (12).contains (card)) << step;
        EXPECT_FALSE (card.toFloat().intersects (tour.highlightBounds())) << step;
        for (float scale : { 1.0f, 2.0f })
            EXPECT_TRUE (uitest::savePng (uitest::render (view, scale),
                                          "panel-tour-step" + juce::String (step + 1) + "@" + juce::String ((int) scale) + "x.png"));
        // Moves on one step; after the sixth step, this press finishes the tour.
        uitest::pressKey (tour, juce::KeyPress::rightKey);
        pumpMessagesFor (20);
    }
    EXPECT_EQ (finished, 1);
    view.removeChildComponent (&tour);
    // Puts back the default accent, so later tests do not draw with the product's accent.
    vemo::setAccentColour (theme::accent());
}

TEST (OverlaysOverPanel, AboutCardInItsOverlayAtTheEditorsScale)
{
    vemo::setAccentColour (theme::productAccent());
    LiveView view;
    const float W = (float) view.getWidth(), H = (float) view.getHeight();
    // The largest scale at which a 960 by 420 card fits with 12 pixels to spare on each side,
    // capped at 6/7.
    const float g = juce::jmin (6.0f / 7.0f, (W - 24.0f) / 960.0f, (H - 24.0f) / 420.0f);

    auto card = std::make_unique<vemo::AboutCard> (tessara::ui::aboutInfo());
    int closes = 0;
    vemo::GlassOverlay overlay (view, std::move (card), { 960, 420 }, [&] { ++closes; });
    // Laid out at the unscaled size W/g by H/g. The transform then scales it by g so that it
    // covers the view exactly.
    overlay.setBounds (0, 0, juce::roundToInt (W / g), juce::roundToInt (H / g));
    overlay.setTransform (juce::AffineTransform::scale (g));
    view.addAndMakeVisible (overlay);
    uitest::OnDesktop window (view);

    // If g is at its 6/7 cap, this size means a view of about 1092 by 565, since 1274 × 6/7 =
    // 1092.
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 1274, 659));
    uitest::hover (overlay.getCloseButton(), { 14.0f, 14.0f });
    for (float scale : { 1.0f, 2.0f })
        EXPECT_TRUE (uitest::savePng (uitest::render (view, scale), "panel-about@" + juce::String ((int) scale) + "x.png"));

    // The point is in the overlay's own units, so it lands at (30g, 30g) in the view.
    uitest::click (overlay, { 30.0f, 30.0f }); // on the dim, through the scaled overlay
    EXPECT_EQ (closes, 1);
    view.removeChildComponent (&overlay);
    vemo::setAccentColour (theme::accent());
}
