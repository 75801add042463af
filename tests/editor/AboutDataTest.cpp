/*
 * Tests the about card's data: where the user manual is looked for and which target the desktop is
 * asked to open, the embedded logos and SVG parsing, the about record's fields, and how the card
 * reads the shared update checker. ManualFolders gives each case a throwaway Documents and opt
 * pair, and FakeDesktopOpener records every target opened and answers from its list.
 * UpdateStatusTest points the process-wide checker at a signed local feed whose fetch waits on a
 * gate, so a check can be held inside its fetch. It returns the checker to unchecked with no
 * update afterwards, because the checker outlives the test.
 */
#include "editor/AboutData.h"
#include "online/EditorLink.h"
#include "online/Fetch.h"
#include "online/Job.h"
#include "online/UpdateChecker.h"
#include "tests/online/TestSigning.h"
#include "tests/platform/MessagePump.h"
#include "tests/platform/TemporaryUserFolders.h"
#include "tests/support/FakeDesktopOpener.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
// Each instance owns a folder under the system temp directory holding a Documents and an opt
// child. The folder and everything in it is deleted on destruction, so no case sees another's
// files.
struct ManualFolders
{
    ManualFolders()
    {
        // The random 64-bit hex suffix keeps two runs, or a leftover folder, from sharing one
        // root.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("brisal-manual-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        documents = root.getChildFile ("Documents");
        programs = root.getChildFile ("opt");
        documents.createDirectory();
        programs.createDirectory();
    }
    ~ManualFolders() { root.deleteRecursively(); }

    // Writes a file at the path manualFileUnder gives for the root and creates the folders in
    // between. The content only begins like a PDF, which is enough for the lookup to find an
    // existing file.
    static void putPdf (const juce::File& under)
    {
        auto pdf = tessara::ui::manualFileUnder (under);
        pdf.getParentDirectory().createDirectory();
        pdf.replaceWithText ("%PDF-1.4");
    }

    juce::File root, documents, programs;
};
} // namespace

TEST (AboutData, ManualIsTheFirstPdfTheDesktopOpensElseTheWebManual)
{
    struct Case
    {
        const char* what;
        bool inDocuments, inPrograms, folderInDocuments;
        std::vector<bool> answers;
        std::vector<int> expected; // 0 documents pdf, 1 programs pdf, 2 web manual
    };
    // Each answers entry is the opener's reply to one open, in order. In "both fail" the two false
    // replies carry the lookup on from the documents PDF to the programs PDF and then to the web
    // manual, so three opens are recorded. In "a folder named like the pdf" a directory at the
    // documents path is passed over, leaving the programs PDF.
    const Case cases[] = {
        { "documents only", true, false, false, {}, { 0 } },
        { "programs only", false, true, false, {}, { 1 } },
        { "both: documents first", true, true, false, {}, { 0 } },
        { "a folder named like the pdf", false, true, true, {}, { 1 } },
        { "none", false, false, false, {}, { 2 } },
        { "documents fails to open", true, true, false, { false }, { 0, 1 } },
        { "both fail", true, true, false, { false, false }, { 0, 1, 2 } },
        { "the only one fails", true, false, false, { false }, { 0, 2 } },
    };
    for (const auto& c : cases)
    {
        ManualFolders folders;
        if (c.inDocuments)
            ManualFolders::putPdf (folders.documents);
        if (c.inPrograms)
            ManualFolders::putPdf (folders.programs);
        if (c.folderInDocuments)
            tessara::ui::manualFileUnder (folders.documents).createDirectory();

        // The expected indices of a case pick from these three targets, so { 0, 1 } means the
        // documents PDF and then the programs PDF.
        const juce::String targets[] = { tessara::ui::manualFileUnder (folders.documents).getFullPathName(),
                                         tessara::ui::manualFileUnder (folders.programs).getFullPathName(),
                                         "https://vemodsp.com/brisal/manual" };
        juce::StringArray expected;
        for (int i : c.expected)
            expected.add (targets[i]);

        testsupport::FakeDesktopOpener opener (c.answers);
        tessara::ui::openUserManualFrom ({ folders.documents, folders.programs });
        // Messages are pumped before the recorded opens are read, so opens that run from the
        // message loop are counted too.
        pumpMessagesFor (20);
        EXPECT_EQ (opener.opened, expected) << c.what;
    }
}

TEST (AboutData, ManualLooksInTheDocumentsFolderThenOpt)
{
    // The order is part of the rule: the Documents folder is searched before /opt, and under each
    // root the manual sits two folders down.
    const auto roots = tessara::ui::defaultManualRoots();
    ASSERT_EQ (roots.size(), 2);
    EXPECT_EQ (roots[0], juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_EQ (roots[1], juce::File ("/opt"));
    EXPECT_EQ (tessara::ui::manualFileUnder (juce::File ("/opt")).getFullPathName(), "/opt/Vemo DSP/BRISAL/BRISAL-User-Manual.pdf");
}

TEST (AboutData, LogosLoadAndBrokenSvgGivesNothing)
{
    for (auto* name : { "symbolreversed_svg", "wordmarkreversed_svg", "vemohorizontalreversed_svg" })
        EXPECT_NE (tessara::ui::loadEmbeddedSvg (name), nullptr) << name;
    // An unknown resource name and a null name both give nullptr, as does SVG text that is cut off
    // or is not XML at all.
    EXPECT_EQ (tessara::ui::loadEmbeddedSvg ("nosuchlogo_svg"), nullptr);
    EXPECT_EQ (tessara::ui::loadEmbeddedSvg (nullptr), nullptr);
    EXPECT_EQ (tessara::ui::drawableFromSvgText ("<svg xmlns='http://www.w3.org/2000/svg'><path d='M0 0"), nullptr);
    EXPECT_EQ (tessara::ui::drawableFromSvgText ("not svg at all"), nullptr);
}

TEST (AboutData, RecordDescribesTheProductAndTakesTheAccentOfTheMoment)
{
    // The accent is set only around the call and put back right after it. The record must still
    // hold the product accent, so it keeps the colour current when aboutInfo ran.
    vemo::setAccentColour (theme::productAccent());
    const auto info = tessara::ui::aboutInfo();
    vemo::setAccentColour (theme::accent());

    EXPECT_EQ (info.name, "BRISAL EQ");
    EXPECT_EQ (info.subtitle, "THREE BAND BROADCAST EQUALIZER");
    EXPECT_EQ (info.version, "1.0.2");
    EXPECT_EQ (info.build, 44);
    EXPECT_TRUE (info.siteUrl.startsWith ("https://"));
    EXPECT_EQ (info.manualUrl, info.siteUrl + "/brisal/manual");
    EXPECT_EQ (info.accent, juce::Colour (0xffc2412du));
    EXPECT_NE (info.symbol, nullptr);
    EXPECT_NE (info.wordmark, nullptr);
    EXPECT_NE (info.makerLogo, nullptr);
    EXPECT_TRUE (info.updateStatus != nullptr);
    EXPECT_TRUE (info.openManual != nullptr);
    // aboutInfo leaves the check action empty; the editor wires it in, as the last test here does.
    EXPECT_TRUE (info.checkForUpdates == nullptr);
}

namespace
{
class UpdateStatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        checker.feedKey = testKeys().publicKey;
        // Every fetch waits up to five seconds on the gate and then returns whatever serve last
        // stored, read under the lock, so the text comes from the test's thread.
        checker.fetch = [this] (const juce::URL&, const juce::String&, int)
        {
            gate.wait (5000);
            const juce::ScopedLock sl (lock);
            return served;
        };
        // A first check against the current version primes the checker. Its state and auto-check
        // flag are then reset so each test starts as never checked.
        serve (feed (R"("latest": "1.0.2")"));
        checker.checkFeed (true);
        checker.state = vemo::online::updateState::notChecked;
        checker.autoCheckStarted = false;
    }

    void TearDown() override
    {
        // Opening the gate first lets a job held in its fetch return, so shutdownJobs does not
        // wait out the five seconds.
        gate.signal();
        vemo::online::shutdownJobs();
        pumpMessagesFor (20);
        // The process's checker outlives the test: leave it without an update and unchecked.
        serve (feed (R"("latest": "1.0.2")"));
        checker.checkFeed (true);
        checker.fetch = vemo::online::fetchUrl;
        checker.state = vemo::online::updateState::notChecked;
    }

    // Stores the feed text and opens the gate, so a fetch already waiting also returns the new
    // text.
    void serve (const juce::String& text)
    {
        const juce::ScopedLock sl (lock);
        served = text;
        gate.signal();
    }

    // Wraps the given members in a product object and signs it with the test keys, which match the
    // feedKey set in SetUp.
    static juce::String feed (const juce::String& members)
    {
        return signedText ("{\"product\": \"BRISAL\", " + members + "}");
    }

    TemporaryUserFolders folders;
    vemo::online::UpdateChecker& checker = vemo::online::UpdateChecker::instance();
    juce::CriticalSection lock;
    juce::String served;
    // Manual reset: once signalled it stays open for every later fetch until a test calls reset.
    juce::WaitableEvent gate { true };
};
} // namespace

TEST_F (UpdateStatusTest, ReadsTheCheckerInTheCardsTerms)
{
    // The card's states run as 0 never checked, 3 when the fetch brings back empty text, 2 with
    // the version when a newer release is listed, and 1 when the listed version equals the running
    // one.
    auto status = tessara::ui::aboutUpdateStatus();
    EXPECT_EQ (status.state, 0);
    EXPECT_TRUE (status.version.isEmpty());

    serve ("");
    checker.checkFeed (true);
    EXPECT_EQ (tessara::ui::aboutUpdateStatus().state, 3);

    serve (feed (R"("latest": "1.0.3")"));
    checker.checkFeed (true);
    status = tessara::ui::aboutUpdateStatus();
    EXPECT_EQ (status.state, 2);
    EXPECT_EQ (status.version, "1.0.3");

    serve (feed (R"("latest": "1.0.2")"));
    checker.checkFeed (true);
    EXPECT_EQ (tessara::ui::aboutUpdateStatus().state, 1);
}

// The card wired as the editor wires it: the completion waits for the link's text result.
TEST_F (UpdateStatusTest, ACardCheckRefusedWhileAnotherRunsEndsWithThatChecksResult)
{
    vemo::online::EditorLink link;
    std::function<void (const juce::String&)> pendingStatus;
    link.onMessage = [&] (const juce::String& text)
    {
        // std::exchange empties the pending callback as it takes it, so only the first message
        // after a card check reaches the card.
        if (auto deliver = std::exchange (pendingStatus, nullptr))
            deliver (text);
    };

    auto info = tessara::ui::aboutInfo();
    info.checkForUpdates = [&] (std::function<void (const juce::String&)> done)
    {
        pendingStatus = std::move (done);
        link.checkNow();
    };
    vemo::AboutCard card (std::move (info));
    card.setSize (960, 420);

    serve (feed (R"("latest": "1.0.2")"));
    gate.reset(); // the running check waits in its fetch
    checker.checkNow();
    pumpMessagesFor (20);

    // The click comes while the held check runs. The card shows it is checking, and the link
    // reports the running check as the manual one instead of starting another.
    card.getCheckKey().triggerClick();
    pumpMessagesFor (20);
    EXPECT_EQ (card.getRows()[1].value, "Checking...");
    EXPECT_TRUE (link.manualCheck); // refused: the running check counts as the manual one

    // Opening the gate ends the held fetch; the loop then gives the result up to about three
    // seconds to reach the card through the link.
    gate.signal();
    for (int i = 0; i < 300 && card.isChecking(); ++i)
        pumpMessagesFor (10);
    EXPECT_FALSE (card.isChecking());
    EXPECT_EQ (card.getRows()[1].value, "Up to date");
    EXPECT_TRUE (card.getCheckKey().isEnabled());
}
