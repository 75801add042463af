/*
 * Tests the vemo dialogs (update alert, yes/no question and message) and the isUsableDownloadLink
 * check. The DialogTest fixture sizes a 600x400 parent and puts it on the desktop. It finds each
 * opened dialog as the top modal AlertWindow after a short pump, answers it by key or click, and
 * closes any leftovers in TearDown. The fixture's opener member collects in opened the links the
 * dialogs hand over, which the tests compare against what they expect. The pixel test renders each
 * dialog at 1x and 2x and samples its panel, title band and button faces against theme colours.
 */
#include "tests/support/FakeDesktopOpener.h"
#include "tests/support/PixelProbe.h"
#include "tests/ui/UiEvents.h"
#include "ui/Dialogs.h"
#include "ui/MenuLook.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
class DialogTest : public ::testing::Test
{
protected:
    // The parent is sized before it goes on the desktop, so every dialog opens over a 600x400
    // component.
    void SetUp() override
    {
        parent.setSize (600, 400);
        window = std::make_unique<uitest::OnDesktop> (parent);
    }

    // A failed ASSERT returns early and can leave a dialog open, so dialogs are dismissed before
    // the parent window is released.
    void TearDown() override
    {
        uitest::dismissAllDialogs();
        window.reset();
    }

    // Gives the message loop 20 ms to bring the dialog up. Returns null if the top modal component
    // is not an AlertWindow.
    juce::AlertWindow* openDialog()
    {
        pumpMessagesFor (20);
        return dynamic_cast<juce::AlertWindow*> (uitest::topModal());
    }

    // Collects buttons in child order. LaterAndEscapeOpenNothing relies on this, taking index 1 as
    // the second key.
    static std::vector<juce::TextButton*> buttons (juce::AlertWindow& alert)
    {
        std::vector<juce::TextButton*> found;
        for (auto* child : alert.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
                found.push_back (b);
        return found;
    }

    static juce::StringArray buttonNames (juce::AlertWindow& alert)
    {
        juce::StringArray names;
        for (auto* b : buttons (alert))
            names.add (b->getButtonText());
        return names;
    }

    // Presses the key in the dialog's own window and lets the dialog close and call back.
    static void answer (juce::AlertWindow& alert, int keyCode)
    {
        uitest::pressKey (alert, keyCode);
        // 40 ms lets the dialog close and run its callback before the test checks topModal and the
        // call counts.
        pumpMessagesFor (40);
    }

    juce::Component parent;
    std::unique_ptr<uitest::OnDesktop> window;
    vemo::MenuLook look;
    testsupport::FakeDesktopOpener opener;
};
} // namespace

TEST (UpdateAlertLink, OnlyHttpsWithSomethingAfterTheSchemeIsUsable)
{
    struct Case
    {
        const char* link;
        bool usable;
    };
    // The scheme is matched without regard to case and must be followed by something. Plain http,
    // ftp, an empty string, a bare scheme and a leading space are refused.
    const Case cases[] = {
        { "https://vemodsp.example/get", true },  { "HTTPS://vemodsp.example/get", true },
        { "HtTpS://x", true },                     { "http://vemodsp.example/get", false },
        { "https://", false },                     { "", false },
        { "ftp://vemodsp.example/get", false },    { " https://vemodsp.example", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vemo::isUsableDownloadLink (c.link), c.usable) << c.link;
}

TEST_F (DialogTest, UpdateAlertOffersDownloadOnlyForAUsableLink)
{
    struct Case
    {
        const char* link;
        juce::StringArray buttons;
    };
    // An unusable link leaves only LATER, so nothing can be opened from it.
    const Case cases[] = {
        { "HTTPS://vemodsp.example/brisal.tar.gz", { "DOWNLOAD", "LATER" } },
        { "http://vemodsp.example/brisal.tar.gz", { "LATER" } },
        { "https://", { "LATER" } },
        { "", { "LATER" } },
    };
    for (const auto& c : cases)
    {
        vemo::showUpdateAlert (&parent, &look, "Update available", "BRISAL 1.0.3 is available.", c.link);
        auto* alert = openDialog();
        ASSERT_NE (alert, nullptr) << c.link;
        EXPECT_EQ (alert->getName(), "Update available");
        EXPECT_EQ (buttonNames (*alert), c.buttons) << c.link;
        EXPECT_EQ (&alert->getLookAndFeel(), &look);
        answer (*alert, juce::KeyPress::escapeKey);
        EXPECT_EQ (uitest::topModal(), nullptr) << c.link;
    }
    // Each case is closed with Escape, so the opener must have received nothing.
    EXPECT_TRUE (opener.opened.isEmpty());
}

TEST_F (DialogTest, ReturnOnDownloadOpensExactlyTheLinkCapturedWhenTheAlertWasBuilt)
{
    // The link carries shell syntax; it must reach the opener exactly as written.
    juce::String link = "https://vemodsp.example/brisal-1.0.3.tar.gz?a=$(id)&b=`id`";
    vemo::showUpdateAlert (&parent, &look, "Update available", "BRISAL 1.0.3 is available.", link);
    link = "https://elsewhere.example/"; // a later change of the caller's data reaches no open alert
    auto* alert = openDialog();
    ASSERT_NE (alert, nullptr);
    answer (*alert, juce::KeyPress::returnKey);
    EXPECT_EQ (uitest::topModal(), nullptr);
    // The opener gets the text passed when the alert was built, not the reassigned value.
    EXPECT_EQ (opener.opened, juce::StringArray ("https://vemodsp.example/brisal-1.0.3.tar.gz?a=$(id)&b=`id`"));
}

TEST_F (DialogTest, LaterAndEscapeOpenNothing)
{
    for (int way = 0; way < 2; ++way)
    {
        vemo::showUpdateAlert (&parent, &look, "Update available", "BRISAL 1.0.3 is available.", "https://vemodsp.example/get");
        auto* alert = openDialog();
        ASSERT_NE (alert, nullptr);
        if (way == 0)
        {
            ASSERT_EQ (buttons (*alert).size(), 2u);
            // Index 1 is LATER. The click point (10, 10) lies inside the button, in its own
            // coordinates.
            uitest::click (*buttons (*alert)[1], { 10.0f, 10.0f });
            pumpMessagesFor (40);
        }
        else
        {
            answer (*alert, juce::KeyPress::escapeKey);
        }
        EXPECT_EQ (uitest::topModal(), nullptr);
    }
    EXPECT_TRUE (opener.opened.isEmpty());
}

TEST_F (DialogTest, AskYesNoCallsYesOnceOnReturnAndNeverOnEscape)
{
    struct Case
    {
        int key;
        int calls;
    };
    // Return must call the yes callback exactly once. Escape must close the dialog without calling
    // it.
    for (const auto& c : { Case { juce::KeyPress::returnKey, 1 }, Case { juce::KeyPress::escapeKey, 0 } })
    {
        int calls = 0;
        vemo::askYesNo (&parent, &look, "Delete preset", "Move \"Warm\" to the trash?", "DELETE", "CANCEL", [&calls] { ++calls; });
        auto* alert = openDialog();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (buttonNames (*alert), juce::StringArray ("DELETE", "CANCEL"));
        answer (*alert, c.key);
        EXPECT_EQ (uitest::topModal(), nullptr);
        EXPECT_EQ (calls, c.calls);
    }

    // A null look-and-feel and an empty callback: Return still closes the dialog.
    vemo::askYesNo (&parent, nullptr, "Question", "No callback given.", "YES", "NO", {});
    auto* alert = openDialog();
    ASSERT_NE (alert, nullptr);
    answer (*alert, juce::KeyPress::returnKey); // an empty callback is never called
    EXPECT_EQ (uitest::topModal(), nullptr);
}

TEST_F (DialogTest, MessageClosesOnReturnAndOnEscape)
{
    for (int key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        vemo::showMessage (&parent, &look, "BRISAL EQ", "You're up to date.");
        auto* alert = openDialog();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (buttonNames (*alert), juce::StringArray ("OK"));
        answer (*alert, key);
        EXPECT_EQ (uitest::topModal(), nullptr);
    }
}

// Each dialog at 1x and 2x (the PNGs stay for a person to look at): the kit's dark glass panel, not
// JUCE's own grey box, with its title written light, and only the answering key in the accent colour.
TEST_F (DialogTest, EachDialogIsTheKitsGlassPanelWithOnlyItsAnswerKeyInTheAccent)
{
    struct Key
    {
        const char* name;
        bool accent;
    };
    struct Case
    {
        const char* file;
        std::function<void()> open;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        { "dialog-update", [&] { vemo::showUpdateAlert (&parent, &look, "Update available",
                                                        juce::String::fromUTF8 ("BRISAL 1.0.3 (2026-12-01) is available.\n\xc2\xb7 Faster oversampling\n\xc2\xb7 Fixes for preset recall"),
                                                        "https://vemodsp.example/get"); },
          { { "DOWNLOAD", true }, { "LATER", false } } },
        { "dialog-update-nolink", [&] { vemo::showUpdateAlert (&parent, &look, "Update available", "BRISAL 1.0.3 is available.", ""); },
          { { "LATER", false } } },
        { "dialog-yesno", [&] { vemo::askYesNo (&parent, &look, "Delete preset", "Move \"Warm Vocal\" to the trash?", "DELETE", "CANCEL", {}); },
          { { "DELETE", true }, { "CANCEL", false } } },
        { "dialog-message", [&] { vemo::showMessage (&parent, &look, "BRISAL EQ", "You're up to date: BRISAL 1.0.2 is the latest version."); },
          { { "OK", false } } },
    };
    // The panel's body low in the box: the window background (alpha 0xe6) over the menus' base.
    const auto base = theme::tintedMenuBackground();
    // The expected panel colour is the window background at alpha 0xe6, composited over the menu
    // base.
    const auto body = pixels::over (theme::tintedWindowBackground().withAlpha ((juce::uint8) 0xe6), base);
    const auto accent = vemo::accentColour();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        c.open();
        auto* alert = openDialog();
        ASSERT_NE (alert, nullptr);
        for (float scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (scale);
            const auto image = uitest::render (*alert, scale);
            EXPECT_TRUE (uitest::savePng (image, juce::String (c.file) + "@" + juce::String ((int) scale) + "x.png"));
            const auto h = (float) alert->getHeight();

            // Samples 12 px from the left and 8 px above the bottom, composites the sample over
            // the base, and allows a difference of up to 14.
            EXPECT_TRUE (pixels::near (pixels::over (pixels::at (image, scale, { 12.0f, h - 8.0f }), base), body, 14)) << "the glass panel";

            float lightest = 0.0f;
            // The top 50 logical pixels, scaled into image pixels. The brightest pixel there must
            // exceed 0.85 perceived brightness.
            const auto titleArea = pixels::area ({ 0.0f, 0.0f, (float) alert->getWidth(), 50.0f }, scale);
            for (int y = titleArea.getY(); y < titleArea.getBottom(); ++y)
                for (int x = titleArea.getX(); x < titleArea.getRight(); ++x)
                    lightest = juce::jmax (lightest, image.getPixelAt (x, y).getPerceivedBrightness());
            EXPECT_GT (lightest, 0.85f) << "the title is written light";

            const auto keys = buttons (*alert);
            ASSERT_EQ (keys.size(), c.keys.size());
            for (const auto& k : c.keys)
            {
                const auto it = std::find_if (keys.begin(), keys.end(), [&k] (auto* b) { return b->getButtonText() == k.name; });
                ASSERT_NE (it, keys.end()) << k.name;
                const auto b = (*it)->getBounds().toFloat();
                // Samples 6 px inside the button's left edge at its vertical centre. An accent key
                // must lie within 8 of the accent colour; any other key must lie at least 80 away
                // from it.
                const auto face = pixels::at (image, scale, { b.getX() + 6.0f, b.getCentreY() });
                if (k.accent)
                    EXPECT_TRUE (pixels::near (face, accent, 8)) << k.name;
                else
                    EXPECT_TRUE (pixels::far (face, accent, 80)) << k.name;
            }
        }
        // Escape closes each dialog before the next case opens its own.
        answer (*alert, juce::KeyPress::escapeKey);
    }
}

// The parent is never put on the desktop. It is deleted while its dialog is open, and the dialog
// must then close without calling back.
TEST_F (DialogTest, ADialogWhoseParentIsDeletedClosesUnanswered)
{
    auto owner = std::make_unique<juce::Component>();
    owner->setSize (300, 200);
    int calls = 0;
    vemo::askYesNo (owner.get(), &look, "Delete preset", "Move \"Warm\" to the trash?", "DELETE", "CANCEL", [&calls] { ++calls; });
    ASSERT_NE (openDialog(), nullptr);

    owner.reset();
    // A look-and-feel change before the dialog is gone must not reach the deleted parent.
    juce::LookAndFeel_V4 other;
    // Setting a default look-and-feel and resetting it sends look-and-feel changes while the
    // dialog may still exist.
    juce::LookAndFeel::setDefaultLookAndFeel (&other);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    pumpMessagesFor (40);
    EXPECT_EQ (uitest::topModal(), nullptr);
    EXPECT_EQ (calls, 0);
}
