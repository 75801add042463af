/*
 * Tests the about card: its layout at 960 by 420, the Version and Updates rows, the check key's
 * states and callbacks, the manual and site keys, and how the card and its key look when painted,
 * alone and inside the glass overlay. CardInputs builds the AboutInfo the card takes, with lambdas
 * that capture the CardInputs itself, so each test reads and changes status, counters and the held
 * completion through it. No update check finishes on its own: the test keeps the completion the
 * card hands over and calls it later, after setting status, to play the result arriving.
 */
#include "LogoData.h"
#include "tests/support/FakeDesktopOpener.h"
#include "tests/support/PixelProbe.h"
#include "tests/ui/UiEvents.h"
#include "ui/AboutCard.h"
#include "ui/GlassOverlay.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
// Reads the named embedded SVG, parses it and builds a Drawable from it; a resource that does not
// parse gives null.
std::shared_ptr<juce::Drawable> logo (const char* name)
{
    int size = 0;
    auto* data = LogoData::getNamedResource (name, size);
    auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
    return xml != nullptr ? std::shared_ptr<juce::Drawable> (juce::Drawable::createFromSVG (*xml)) : nullptr;
}

// What the editor would hand over, with a status and a check the test controls.
struct CardInputs
{
    vemo::AboutUpdate status;
    int checksStarted = 0;
    int manualsOpened = 0;
    std::function<void (const juce::String&)> pendingCompletion;

    // The lambdas capture this, so a CardInputs must outlive every card built from it; with
    // withManualAction false openManual stays empty and the manual key has to fall back to its
    // address.
    vemo::AboutInfo info (bool withManualAction = true)
    {
        vemo::AboutInfo i;
        i.name = "BRISAL EQ";
        i.subtitle = "THREE BAND BROADCAST EQUALIZER";
        i.symbol = logo ("symbolreversed_svg");
        i.wordmark = logo ("wordmarkreversed_svg");
        i.makerLogo = logo ("vemohorizontalreversed_svg");
        i.version = "1.0.2";
        i.build = 44;
        i.manualUrl = "https://vemodsp.com/brisal/manual";
        i.siteUrl = "https://vemodsp.com";
        i.accent = theme::productAccent();
        // Read when the card asks, so setting status before calling the completion changes what
        // the row shows.
        i.updateStatus = [this] { return status; };
        if (withManualAction)
            i.openManual = [this] { ++manualsOpened; };
        // Keeps the completion instead of calling it, leaving the check running until the test
        // calls pendingCompletion.
        i.checkForUpdates = [this] (std::function<void (const juce::String&)> done)
        {
            ++checksStarted;
            pendingCompletion = std::move (done);
        };
        return i;
    }
};

juce::String middleDot()
{
    return juce::String::fromUTF8 ("\xc2\xb7");
}
} // namespace

TEST (AboutCard, LaysOutRowsKeysFooterAndLogoAtTheShippedSize)
{
    CardInputs in;
    vemo::AboutCard card (in.info());
    card.setSize (960, 420);
    // Brings the rows up to date before their positions are read.
    card.refreshRows();

    ASSERT_EQ (card.getRows().size(), 2u);
    EXPECT_EQ (card.rowsTop(), 117);
    EXPECT_EQ (card.getCheckKey().getY(), 217);
    EXPECT_EQ (card.getCheckKey().getX(), 380);
    EXPECT_EQ (card.getManualKey().getX(), card.getCheckKey().getRight() + 10);
    EXPECT_EQ (card.getSiteKey().getX(), card.getManualKey().getRight() + 10);
    EXPECT_EQ (card.getCheckKey().getHeight(), 36);
    EXPECT_EQ (card.getSiteKey().getButtonText(), "VEMODSP.COM");
    EXPECT_EQ (card.getCheckKey().getTooltip(), "Look for a newer version now");
    EXPECT_EQ (card.getManualKey().getTooltip(), "Open the user manual");

    // Footer rule at 324 and the maker's logo 22 high at 352 ending 36 inside the card, read from pixels.
    juce::Image image (juce::Image::ARGB, 960, 420, true);
    {
        juce::Graphics g (image);
        card.paint (g);
    }
    // Ink on row 324 and none on 323 puts the top of the footer rule exactly at 324.
    EXPECT_GT (image.getPixelAt (700, 324).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (700, 323).getAlpha(), 0);
    int logoTop = -1, logoBottom = -1, logoRight = -1;
    // Starting at y 330 skips the rule; alpha above 40 skips faint edge pixels, so the first inked
    // row is the logo's top, the last its bottom, and the largest x its right edge: 352..373 is 22
    // rows, and 923 is the last column before 960 - 36.
    for (int y = 330; y < 420; ++y)
        for (int x = 380; x < 960; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 40)
            {
                logoTop = logoTop < 0 ? y : logoTop;
                logoBottom = y;
                logoRight = juce::jmax (logoRight, x);
            }
    EXPECT_NEAR (logoTop, 352, 1);
    EXPECT_NEAR (logoBottom, 373, 1);
    EXPECT_NEAR (logoRight, 923, 1);
}

TEST (AboutCard, VersionRowShowsTheBuildOnlyWhenThereIsOne)
{
    CardInputs in;
    vemo::AboutCard shipped (in.info());
    EXPECT_EQ (shipped.getRows()[0].label, "Version");
    EXPECT_EQ (shipped.getRows()[0].value, "1.0.2 (build 44) " + middleDot() + " 64-bit");

    auto info = in.info();
    // A build of 0 drops the build part from the row.
    info.build = 0;
    vemo::AboutCard noBuild (std::move (info));
    EXPECT_EQ (noBuild.getRows()[0].value, "1.0.2 " + middleDot() + " 64-bit");
}

TEST (AboutCard, UpdatesRowFollowsTheStatusTheCheckAndItsMessage)
{
    struct Case
    {
        vemo::AboutUpdate status;
        const char* message;
        const char* row;
        bool highlight;
    };
    // The first field of each status picks the row text shown beside it; a non-empty message
    // replaces the text only when the status is the unchecked one, and an empty message leaves the
    // status text.
    const Case cases[] = {
        { { 0, {} }, "", "Not checked", false },
        { { 1, {} }, "", "Up to date", false },
        { { 2, "1.0.3" }, "", "Version 1.0.3 available", true },
        { { 3, {} }, "", "Could not check", false },
        { { 0, {} }, "Could not check for updates.", "Could not check for updates.", false },
        { { 1, {} }, "You're up to date.", "Up to date", false }, // a result beats the message
    };
    for (const auto& c : cases)
    {
        CardInputs in;
        vemo::AboutCard card (in.info());
        card.setSize (960, 420);
        // triggerClick acts through the message loop, so the pump below is what starts the check.
        card.getCheckKey().triggerClick();
        pumpMessagesFor (10);
        ASSERT_EQ (in.checksStarted, 1);
        EXPECT_EQ (card.getRows()[1].value, "Checking...");
        EXPECT_FALSE (card.getCheckKey().isEnabled());

        in.status = c.status;
        // Called straight from the test, so the row and key must have changed by the next line
        // without any pumping.
        in.pendingCompletion (c.message);
        EXPECT_EQ (card.getRows()[1].value, c.row) << c.row;
        EXPECT_EQ (card.getRows()[1].highlight, c.highlight) << c.row;
        EXPECT_TRUE (card.getCheckKey().isEnabled());
    }

    CardInputs none;
    auto info = none.info();
    // Without a status function the row falls back to the unchecked text.
    info.updateStatus = nullptr;
    vemo::AboutCard withoutStatus (std::move (info));
    EXPECT_EQ (withoutStatus.getRows()[1].value, "Not checked");
}

TEST (AboutCard, ASecondClickWhileCheckingDoesNothing)
{
    CardInputs in;
    vemo::AboutCard card (in.info());
    card.setSize (960, 420);
    uitest::OnDesktop window (card);
    // Two real clicks and a triggered one while the first check is pending; the count stays 1 and
    // the card stays checking since the completion is never called.
    uitest::click (card.getCheckKey(), { 20.0f, 18.0f });
    uitest::click (card.getCheckKey(), { 20.0f, 18.0f });
    card.getCheckKey().triggerClick(); // even past the disabled key
    pumpMessagesFor (10);
    EXPECT_EQ (in.checksStarted, 1);
    EXPECT_TRUE (card.isChecking());
}

TEST (AboutCard, ACompletionAfterTheCardIsGoneChangesNothing)
{
    CardInputs in;
    {
        auto card = std::make_unique<vemo::AboutCard> (in.info());
        card->getCheckKey().triggerClick();
        pumpMessagesFor (10);
        // The card is destroyed here with its check still pending.
        ASSERT_TRUE (in.pendingCompletion != nullptr);
    }
    in.pendingCompletion ("You're up to date."); // the card's memory is gone: must not be touched
    SUCCEED();
}

TEST (AboutCard, WithoutACheckCallbackTheKeyDoesNothing)
{
    CardInputs in;
    auto info = in.info();
    // With no check function, a click starts nothing and the row keeps its unchecked text.
    info.checkForUpdates = nullptr;
    vemo::AboutCard card (std::move (info));
    card.getCheckKey().triggerClick();
    pumpMessagesFor (10);
    EXPECT_FALSE (card.isChecking());
    EXPECT_EQ (card.getRows()[1].value, "Not checked");
}

TEST (AboutCard, ManualAndSiteKeysOpenThroughTheDesktopOpener)
{
    // The fake opener records in opened each address it is asked to open.
    testsupport::FakeDesktopOpener opener;
    CardInputs in;
    vemo::AboutCard withAction (in.info (true));
    // openManual is set, so the manual key calls it and only the site address reaches the opener.
    withAction.getManualKey().triggerClick();
    withAction.getSiteKey().triggerClick();
    pumpMessagesFor (10);
    EXPECT_EQ (in.manualsOpened, 1);
    EXPECT_EQ (opener.opened, juce::StringArray ("https://vemodsp.com"));

    // Without openManual the manual key sends the manual address to the opener instead.
    vemo::AboutCard webOnly (in.info (false));
    webOnly.getManualKey().triggerClick();
    pumpMessagesFor (10);
    EXPECT_EQ (opener.opened, juce::StringArray ("https://vemodsp.com", "https://vemodsp.com/brisal/manual"));

    auto info = in.info (false);
    // With neither an action nor an address, the manual key opens nothing and opened keeps its two
    // entries.
    info.manualUrl = {};
    vemo::AboutCard nothing (std::move (info));
    nothing.getManualKey().triggerClick();
    pumpMessagesFor (10);
    EXPECT_EQ (opener.opened.size(), 2);
}

TEST (AboutCard, CheckKeyCaptionIsDarkOnALightAccentAndWhiteOnADarkOne)
{
    struct Case
    {
        juce::Colour accent;
        bool darkText;
    };
    // The first accent is one the test expects dark text on, the product accent one it expects
    // white text on.
    for (const auto& c : { Case { juce::Colour (0xfff5deaeu), true }, Case { theme::productAccent(), false } })
    {
        CardInputs in;
        auto info = in.info();
        info.accent = c.accent;
        vemo::AboutCard card (std::move (info));
        card.setSize (960, 420);
        auto& key = card.getCheckKey();
        juce::Image image (juce::Image::ARGB, key.getWidth(), key.getHeight(), true);
        {
            juce::Graphics g (image);
            key.paintEntireComponent (g, true);
        }
        // The caption's most extreme pixel against the body's colour.
        float darkest = 1.0f, brightest = 0.0f;
        // The 8 and 10 pixel insets keep the key's rounded edges out of the scan, so the extremes
        // come from the caption and body.
        for (int y = 8; y < key.getHeight() - 8; ++y)
            for (int x = 10; x < key.getWidth() - 10; ++x)
            {
                const float b = image.getPixelAt (x, y).getPerceivedBrightness();
                darkest = juce::jmin (darkest, b);
                brightest = juce::jmax (brightest, b);
            }
        if (c.darkText)
            EXPECT_LT (darkest, 0.3f);
        else
            EXPECT_GT (brightest, 0.95f);
    }
}

// The card in its overlay as the editor shows it, once per state of the Updates row, at 1x and 2x (the
// PNGs stay for a person to look at): the row's value is warm only for an available update, and the
// check key is at full accent except while a check runs (then at 0.4 of its alpha).
TEST (AboutCard, InItsOverlayTheUpdatesRowAndTheCheckKeyShowEachState)
{
    struct Case
    {
        const char* file;
        vemo::AboutUpdate status;
        bool checking;
        const char* message;
        bool valueIsHighlighted;
        bool keyIsEnabled;
    };
    const Case cases[] = {
        { "about-not-checked", { 0, {} }, false, nullptr, false, true },
        { "about-checking", { 0, {} }, true, nullptr, false, false },
        { "about-up-to-date", { 1, {} }, false, nullptr, false, true },
        { "about-update", { 2, "1.0.3" }, false, nullptr, true, true },
        { "about-failed", { 3, {} }, false, nullptr, false, true },
        { "about-message", { 0, {} }, true, "Could not check for updates. Check the connection and try again later.", false, true },
    };
    const juce::Colour accent = theme::productAccent();
    // The accent is set for the whole process and put back to the theme's default after the loop,
    // so later tests do not see it.
    vemo::setAccentColour (accent);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        // Ten coloured circles on the background give the glass something varied behind it: circle
        // i sits at x i * 130, y 100 + (i % 3) * 120, so circle 4 is at (520, 220).
        class View : public juce::Component
        {
            void paint (juce::Graphics& g) override
            {
                g.fillAll (theme::tintedWindowBackground());
                for (int i = 0; i < 10; ++i)
                {
                    g.setColour (juce::Colour::fromHSV ((float) i / 10.0f, 0.5f, 0.8f, 1.0f));
                    g.fillEllipse ((float) (i * 130), 100.0f + (float) (i % 3) * 120.0f, 110.0f, 110.0f);
                }
            }
        } view;
        view.setSize (1092, 565);
        CardInputs in;
        in.status = c.status;
        auto card = std::make_unique<vemo::AboutCard> (in.info());
        auto* cardPtr = card.get();
        // The overlay is 1092 / g = 1274 by 565 / g = 659.2, rounded to 659, and scaling it by g
        // brings it back to cover the 1092 by 565 view.
        const float g = 6.0f / 7.0f;
        vemo::GlassOverlay overlay (view, std::move (card), { 960, 420 }, [] {});
        overlay.setBounds (0, 0, juce::roundToInt (1092 / g), juce::roundToInt (565 / g));
        overlay.setTransform (juce::AffineTransform::scale (g));
        view.addAndMakeVisible (overlay);
        uitest::OnDesktop window (view);
        // The checking cases click without completing, so the key stays disabled; the message case
        // then completes with the message, which enables the key again and, with the unchecked
        // status, puts the message in the row.
        if (c.checking)
            uitest::click (cardPtr->getCheckKey(), { 30.0f, 18.0f });
        if (c.message != nullptr)
            in.pendingCompletion (c.message);
        // The pointer rests on the manual key, so the check key is drawn without hover.
        uitest::hover (cardPtr->getManualKey(), { 20.0f, 18.0f });

        // The overlay of 1274 x 659 centres the 960 x 420 card at (157, 119), and is scaled by 6/7.
        auto inView = [g] (float x, float y) { return juce::Point<float> ((157.0f + x) * g, (119.0f + y) * g); };
        for (float scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (scale);
            const auto image = uitest::render (view, scale);
            EXPECT_TRUE (uitest::savePng (image, juce::String (c.file) + "@" + juce::String ((int) scale) + "x.png"));

            // The Updates row is the second, y 153 .. 189; its value starts at x 565. Its lightest ink:
            const auto topLeft = inView (565.0f, 153.0f), bottomRight = inView (924.0f, 189.0f);
            // The value area converted to pixels of the render at this scale.
            const auto valueArea = pixels::area ({ topLeft, bottomRight }, scale);
            // Starts as transparent black, brightness 0, so any ink in the area replaces it.
            juce::Colour lightest;
            for (int y = valueArea.getY(); y < valueArea.getBottom(); ++y)
                for (int x = valueArea.getX(); x < valueArea.getRight(); ++x)
                    if (const auto px = image.getPixelAt (x, y); px.getPerceivedBrightness() > lightest.getPerceivedBrightness())
                        lightest = px;
            EXPECT_GT (lightest.getPerceivedBrightness(), 0.8f) << "the value is written";
            // Red minus blue: above 40 for the warm highlighted value, within 15 either way for a
            // neutral one.
            const int warmth = (int) lightest.getRed() - (int) lightest.getBlue();
            if (c.valueIsHighlighted)
                EXPECT_GT (warmth, 40) << lightest.toDisplayString (true);
            else
                EXPECT_LT (std::abs (warmth), 16) << lightest.toDisplayString (true);

            // The check key's body (x 380, y 217, 36 high) left of its caption, against the glass beside it.
            const auto body = pixels::at (image, scale, inView (385.0f, 235.0f));
            const auto glass = pixels::at (image, scale, inView (372.0f, 235.0f));
            if (c.keyIsEnabled)
                EXPECT_TRUE (pixels::near (body, accent, 6));
            else
                EXPECT_TRUE (pixels::near (body, pixels::over (accent.withAlpha (0.4f), glass), 12));
        }
        // Takes the overlay out of the view before the end of this pass destroys it.
        view.removeChildComponent (&overlay);
    }
    vemo::setAccentColour (theme::accent());
}
