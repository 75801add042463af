/*
 * Tests the glass overlay from its layout to its input handling. The overlay is put over a painted
 * view that stands in for the editor, and the tests check its quartered backdrop, where it places
 * the content panel and close key, and the two downscale and blur helpers behind the frosted look.
 * They also check which keys and clicks ask the owner to close it, and that it renders at 1x and
 * 2x. Most tests share OverlayOverView, which builds the overlay the way a caller would: make it,
 * size it to the view, then add it as a child.
 */
#include "tests/ui/UiEvents.h"
#include "ui/GlassOverlay.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
// Stands in for the editor's view: bands of colour and a few bright marks, so a misplaced backdrop shows.
class PaintedView : public juce::Component
{
public:
    // Fills the whole view with the window background, then draws eight tall bars. They have
    // stepped hues and are inset 60 pixels from the top and bottom. At 1000 pixels wide each bar
    // starts 125 pixels after the last and is 113 pixels wide, so strips of plain background show
    // between them.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (theme::tintedWindowBackground());
        for (int i = 0; i < 8; ++i)
        {
            g.setColour (juce::Colour::fromHSV ((float) i / 8.0f, 0.55f, 0.75f, 1.0f));
            // The bars begin at y = 60, so the top 60 rows hold only background. The dim check in
            // the render test samples that area.
            g.fillRect (juce::Rectangle<int> (i * getWidth() / 8, 60, getWidth() / 8 - 12, getHeight() - 120));
        }
        g.setColour (juce::Colours::white);
        g.setFont (40.0f);
        g.drawText ("EDITOR BENEATH", getLocalBounds(), juce::Justification::centred);
    }
};

// Placeholder content for the overlay's panel. It only draws a centred word in the theme's text
// colour.
class Content : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.setColour (theme::tintedText());
        g.drawText ("content", getLocalBounds(), juce::Justification::centred);
    }
};

// Shared fixture. It builds a view, a 960 × 420 overlay panel over it and a counter for close
// requests. The callback captures this, so the fixture must stay at one address for as long as the
// overlay can call back.
struct OverlayOverView
{
    explicit OverlayOverView (int w = 1000, int h = 550)
    {
        view.setSize (w, h);
        overlay = std::make_unique<vemo::GlassOverlay> (view, std::make_unique<Content>(), juce::Point<int> (960, 420),
                                                        [this] { ++closeRequests; });
        // The overlay is sized to cover the whole view before it is added. Clicks and the dim are
        // then checked in the view's own coordinates.
        overlay->setBounds (view.getLocalBounds());
        view.addAndMakeVisible (*overlay);
    }

    PaintedView view;
    std::unique_ptr<vemo::GlassOverlay> overlay;
    int closeRequests = 0;
};

// Builds a transparent software image with exactly one pixel set to a grey of the given value, and
// the alpha is set to that same value. The pixels then live in memory, so later reads see exactly
// what the helpers under test wrote.
juce::Image pixelImage (int w, int h, juce::Point<int> lit, juce::uint8 value)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    image.setPixelAt (lit.x, lit.y, juce::Colour (value, value, value, value));
    return image;
}
} // namespace

// Worked layout for the default 1000 × 550 view. The backdrop is a quarter size, 1000 / 4 = 250
// and 550 / 4 = 137 with integer division. The 960 × 420 panel is centred at ((1000 − 960) / 2,
// (550 − 420) / 2) = (20, 65). The 28-pixel close key sits 14 pixels in from the panel's top-right
// corner, at x = 980 − 14 − 28 = 938 and y = 65 + 14 = 79.
TEST (GlassOverlay, LaysOutContentAndCloseKeyAndQuartersTheBackdrop)
{
    OverlayOverView o;
    EXPECT_EQ (o.overlay->getBackdrop().getWidth(), 250);
    EXPECT_EQ (o.overlay->getBackdrop().getHeight(), 137);
    EXPECT_EQ (o.overlay->getContentBounds(), juce::Rectangle<int> (20, 65, 960, 420));
    EXPECT_EQ (o.overlay->getContent()->getBounds(), juce::Rectangle<int> (20, 65, 960, 420));
    EXPECT_EQ (o.overlay->getCloseButton().getBounds(), juce::Rectangle<int> (938, 79, 28, 28));
    EXPECT_EQ (o.overlay->getCloseButton().getTooltip(), "Close");
    EXPECT_EQ (o.overlay->getCloseButton().getName(), "close");
    EXPECT_TRUE (o.overlay->getWantsKeyboardFocus());
}

// A parent of zero size yields no backdrop. The overlay must still paint its panel, and the same
// no-image result comes from makeFrostedBackdrop when it is given an empty image.
TEST (GlassOverlay, ZeroSizeParentGivesNoBackdropAndStillPaints)
{
    juce::Component empty;
    // The close callback is empty here, so this also covers an overlay that has nothing to call.
    vemo::GlassOverlay overlay (empty, std::make_unique<Content>(), { 100, 50 }, {});
    EXPECT_FALSE (overlay.getBackdrop().isValid());
    overlay.setSize (300, 200);
    juce::Image image (juce::Image::ARGB, 300, 200, true);
    juce::Graphics g (image);
    overlay.paintEntireComponent (g, true);
    EXPECT_GT (image.getPixelAt (150, 100).getAlpha(), 0x59); // the panel lies over the dimming
    EXPECT_EQ (vemo::makeFrostedBackdrop ({}).isValid(), false);
}

// The source, 1001 × 553, halves twice to exactly 250 × 138: 1001 → 500 → 250 and 553 → 276 → 138.
// Each halving drops the odd last row or column.
TEST (GlassOverlay, DownscaleHalvesTwiceWithoutResampling)
{
    // A pattern that any resampling filter would smear: single pixels of distinct values.
    juce::Image source (juce::Image::ARGB, 1001, 553, true, juce::SoftwareImageType());
    // A fixed seed keeps the random pattern, and so every expected value, the same on every run.
    juce::Random random (7);
    for (int y = 0; y < 553; ++y)
        for (int x = 0; x < 1001; ++x)
        {
            const auto v = (juce::uint8) random.nextInt (256);
            source.setPixelAt (x, y, juce::Colour (v, v, v, (juce::uint8) 255));
        }

    const auto small = vemo::downscaleImage (source, 250, 138);
    ASSERT_EQ (small.getWidth(), 250);
    ASSERT_EQ (small.getHeight(), 138);

    // Expected: two rounds of rounded 2 × 2 means, computed here by hand.
    auto mean = [] (int a, int b, int c, int d) { return (a + b + c + d + 2) >> 2; };
    auto level1 = [&] (int x, int y)
    {
        auto at = [&] (int px, int py) { return (int) source.getPixelAt (px, py).getRed(); };
        return mean (at (2 * x, 2 * y), at (2 * x + 1, 2 * y), at (2 * x, 2 * y + 1), at (2 * x + 1, 2 * y + 1));
    };
    // Samples both corners and two inner points. For (249, 137), the expected value reads source
    // pixels 996..999 across and 548..551 down, so the last source column (1000) and last row
    // (552) never count.
    for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (249, 137), juce::Point<int> (123, 77), juce::Point<int> (17, 100) })
    {
        const int expected = mean (level1 (2 * p.x, 2 * p.y), level1 (2 * p.x + 1, 2 * p.y), level1 (2 * p.x, 2 * p.y + 1),
                                   level1 (2 * p.x + 1, 2 * p.y + 1));
        EXPECT_EQ ((int) small.getPixelAt (p.x, p.y).getRed(), expected) << p.toString();
    }

    // Not a multiple of two away: the last step resamples, and the result still has the size asked for.
    EXPECT_EQ (vemo::downscaleImage (source, 300, 100).getBounds(), juce::Rectangle<int> (0, 0, 300, 100));
    // A zero target width gives an invalid image, not a crash or a 1-pixel result.
    EXPECT_FALSE (vemo::downscaleImage (source, 0, 10).isValid());
}

// Downscaling to the source's own size must still give separate pixel data. Blurring the result is
// used to prove this: if the two shared pixels, the lone 255 pixel in the source would be spread
// out and drop below 255.
TEST (GlassOverlay, DownscaleToTheSameSizeNeverSharesTheSource)
{
    auto source = pixelImage (20, 20, { 3, 3 }, 255);
    auto copy = vemo::downscaleImage (source, 20, 20);
    vemo::blurPass (copy);
    EXPECT_EQ (source.getPixelAt (3, 3).getAlpha(), 255);
}

// blurPass blurs rows and then columns with nine taps each, four on either side. A lone pixel of
// 255 becomes 255 / 9 = 28 across its row and then 28 / 9 = 3 down each column, filling a 9 × 9
// square with integer truncation at each step.
TEST (GlassOverlay, BlurSpreadsOnePixelIntoAnEvenSquareWithClampedEdges)
{
    auto image = pixelImage (30, 30, { 15, 15 }, 255);
    vemo::blurPass (image);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
        {
            const bool inSquare = std::abs (x - 15) <= 4 && std::abs (y - 15) <= 4;
            // 255 / 9 = 28 along the row, 28 / 9 = 3 down the column.
            ASSERT_EQ ((int) image.getPixelAt (x, y).getAlpha(), inSquare ? 3 : 0) << x << "," << y;
        }

    // At the corner the edge pixel stands in for the missing ones: five of the nine taps see it.
    auto corner = pixelImage (30, 30, { 0, 0 }, 255);
    // Corner trace. At (0, 0) the row taps from −4 to 4 clamp to the edge, so five of them read
    // the lit pixel: 255 × 5 / 9 = 141, then 141 × 5 / 9 = 78 down the column. At (0, 4) the
    // column sees the 141 once, giving 15. At (4, 0) the row sees it once (28), then the column
    // five times, giving 15. At (5, 0) the row window starts at 1, so nothing is lit.
    vemo::blurPass (corner);
    const int row = 255 * 5 / 9;           // 141
    EXPECT_EQ ((int) corner.getPixelAt (0, 0).getAlpha(), row * 5 / 9);
    EXPECT_EQ ((int) corner.getPixelAt (0, 4).getAlpha(), row / 9);
    EXPECT_EQ ((int) corner.getPixelAt (4, 0).getAlpha(), 255 / 9 * 5 / 9);
    EXPECT_EQ ((int) corner.getPixelAt (4, 4).getAlpha(), 255 / 9 / 9);
    EXPECT_EQ ((int) corner.getPixelAt (5, 0).getAlpha(), 0);
}

// Only a plain Escape, a click on the dim outside the panel and the close key should call the
// close callback, each exactly once. Escape with Shift or Ctrl, other keys and clicks inside the
// panel must not.
TEST (GlassOverlay, EscapeAndOutsideClicksAskToCloseModifiedEscapeAndPanelClicksDoNot)
{
    OverlayOverView o;
    uitest::OnDesktop window (o.view);
    uitest::focus (*o.overlay);

    struct Case
    {
        const char* what;
        std::function<void()> act;
        int closes;
    };
    // The panel covers x 20..980 and y 65..485. So (500, 300) lies inside it, while (5, 5) and
    // (500, 500) lie on the dim around it.
    const Case cases[] = {
        { "shift+escape", [&] { uitest::pressKey (*o.overlay, juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier); }, 0 },
        { "ctrl+escape", [&] { uitest::pressKey (*o.overlay, juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier); }, 0 },
        { "other key", [&] { uitest::pressKey (*o.overlay, juce::KeyPress::returnKey); }, 0 },
        { "click on the panel", [&] { uitest::click (*o.overlay, { 500.0f, 300.0f }); }, 0 },
        { "click on the dim", [&] { uitest::click (*o.overlay, { 5.0f, 5.0f }); }, 1 },
        { "click below the panel", [&] { uitest::click (*o.overlay, { 500.0f, 500.0f }); }, 1 },
        { "escape", [&] { EXPECT_TRUE (uitest::pressKey (*o.overlay, juce::KeyPress::escapeKey)); }, 1 },
        { "close key", [&] { uitest::click (o.overlay->getCloseButton(), { 14.0f, 14.0f }); }, 1 },
    };
    for (const auto& c : cases)
    {
        // The counter is reset and focus restored before each case, so that a case which moved
        // focus or closed cannot affect the next one.
        o.closeRequests = 0;
        uitest::focus (*o.overlay);
        c.act();
        // Messages are pumped so that a close request posted asynchronously is counted before the
        // check.
        pumpMessagesFor (10);
        EXPECT_EQ (o.closeRequests, c.closes) << c.what;
    }
}

// With no close callback, keyPressed returns false for Escape. The key is then left unused for the
// parent to handle. Clicks on the dim and the close key must be harmless.
TEST (GlassOverlay, WithoutACloseCallbackEscapeIsNotUsed)
{
    PaintedView view;
    view.setSize (400, 300);
    vemo::GlassOverlay overlay (view, std::make_unique<Content>(), { 200, 100 }, {});
    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    overlay.setBounds (view.getLocalBounds());
    view.addAndMakeVisible (overlay);
    uitest::OnDesktop window (view);
    uitest::click (overlay, { 2.0f, 2.0f }); // no callback: nothing to call, nothing breaks
    uitest::click (overlay.getCloseButton(), { 14.0f, 14.0f });
    // The overlay is detached from the view by hand before the locals are destroyed.
    view.removeChildComponent (&overlay);
}

// Renders the whole view with the overlay at 1x and 2x and saves both images. It checks that the
// dim makes the corner darker than the plain window background painted there.
TEST (GlassOverlay, RendersOverAPaintedViewAtOneAndTwoTimes)
{
    OverlayOverView o;
    uitest::OnDesktop window (o.view);
    // Hovering the close key first means the saved images show it in its hover state.
    uitest::hover (o.overlay->getCloseButton(), { 14.0f, 14.0f });
    for (float scale : { 1.0f, 2.0f })
    {
        const auto image = uitest::render (o.view, scale);
        ASSERT_TRUE (uitest::savePng (image, "overlay-over-view@" + juce::String ((int) scale) + "x.png"));
        // The dim darkens the view outside the panel.
        const auto dimmed = image.getPixelAt ((int) (3 * scale), (int) (3 * scale));
        EXPECT_LT (dimmed.getBrightness(), theme::tintedWindowBackground().getBrightness());
    }
}
