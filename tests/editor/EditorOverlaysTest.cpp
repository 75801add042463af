// What the editor shows over its view: the glass overlay's scale and size, which content closes which,
// content deleted only after the callback that asked for it has returned, the about card's manual check,
// the six tour steps, the first-run tour (also when the host attaches the window late), and the timer
// and change messages.
#include "tests/editor/EditorFixture.h"
#include "tests/support/PeerInput.h"
#include "ui/AboutCard.h"
#include "ui/GlassOverlay.h"
#include "ui/PresetBrowser.h"
#include "ui/QuickTour.h"

using editortest::EditorFixture;

namespace
{
struct EditorOverlaysTest : EditorFixture
{
    // The feed answers (with nothing) only when the test lets it, so a check started meanwhile keeps
    // whatever waits for it waiting. The feed is let go when the test ends, whatever happened.
    std::shared_ptr<juce::WaitableEvent> holdTheFeed()
    {
        auto answer = std::make_shared<juce::WaitableEvent> (true);
        checker.fetch = [answer] (const juce::URL&, const juce::String&, int)
        {
            answer->wait (5000);
            return juce::String();
        };
        heldFeed = answer;
        return answer;
    }

    void TearDown() override
    {
        if (heldFeed != nullptr)
            heldFeed->signal();
        EditorFixture::TearDown();
    }

    std::shared_ptr<juce::WaitableEvent> heldFeed;
};

void drainMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// What the view shows, bottom to top, leaving out the editor's tooltip window, which lies over all of it.
juce::Array<juce::Component*> viewContent (BrisalEditor& editor)
{
    juce::Array<juce::Component*> content;
    for (auto* child : editor.getView().getChildren())
        if (child != editor.getTooltipWindow())
            content.add (child);
    return content;
}

// Counts how often a corner of the panel is painted.
struct PaintProbe : juce::Component
{
    PaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};
} // namespace

TEST_F (EditorOverlaysTest, TheAboutCardIsDrawnAtSixSeventhsOverTheWholeView)
{
    markTourSeen();
    auto editor = open();
    editor->showAbout();

    auto* overlay = dynamic_cast<vemo::GlassOverlay*> (editor->getOverlay());
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getContent(), editor->getAboutCard());
    EXPECT_NE (dynamic_cast<vemo::AboutCard*> (editor->getAboutCard()), nullptr);
    EXPECT_EQ (overlay->getParentComponent(), &editor->getView());
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 1274, 659));

    const auto g = 6.0f / 7.0f;
    const auto t = overlay->getTransform();
    EXPECT_FLOAT_EQ (t.mat00, g);
    EXPECT_FLOAT_EQ (t.mat11, g);
    EXPECT_EQ (t.mat01, 0.0f);
    EXPECT_EQ (t.mat02, 0.0f);
    EXPECT_EQ (viewContent (*editor).getLast(), overlay);
}

TEST_F (EditorOverlaysTest, EachContentClosesTheOthersAndTheAboutCardOpensOnce)
{
    markTourSeen();
    auto editor = open();

    editor->showAbout();
    auto* card = editor->getAboutCard();
    editor->showAbout();
    EXPECT_EQ (editor->getAboutCard(), card);
    EXPECT_EQ (viewContent (*editor).size(), 3);

    editor->showQuickTour (true);
    EXPECT_EQ (editor->getOverlay(), nullptr);
    EXPECT_EQ (editor->getAboutCard(), nullptr);
    ASSERT_NE (editor->getTour(), nullptr);

    auto* tour = editor->getTour();
    editor->showQuickTour (true);
    EXPECT_EQ (editor->getTour(), tour);

    editor->showAbout();
    EXPECT_EQ (editor->getTour(), nullptr);
    EXPECT_NE (editor->getAboutCard(), nullptr);
    EXPECT_EQ (viewContent (*editor).size(), 3);

    editor->closeOverlay();
    EXPECT_EQ (editor->getOverlay(), nullptr);
    EXPECT_EQ (editor->getAboutCard(), nullptr);
    EXPECT_EQ (viewContent (*editor).size(), 2);
}

TEST_F (EditorOverlaysTest, ContentIsDeletedOnlyAfterItsOwnCallbackReturned)
{
    markTourSeen();
    auto editor = open();
    peerinput::ShownOnDesktop shown (*editor);

    // The overlay's close key and Escape ask from inside the overlay's own code.
    editor->showAbout();
    auto* overlay = dynamic_cast<vemo::GlassOverlay*> (editor->getOverlay());
    ASSERT_NE (overlay, nullptr);
    overlay->getCloseButton().triggerClick();
    drainMessages();
    pumpMessagesFor (20);
    EXPECT_EQ (editor->getOverlay(), nullptr);

    editor->showAbout();
    overlay = dynamic_cast<vemo::GlassOverlay*> (editor->getOverlay());
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (editor->getOverlay(), overlay) << "still there while its own call runs";
    pumpMessagesFor (20);
    EXPECT_EQ (editor->getOverlay(), nullptr);

    // The tour's SKIP and its Escape key.
    editor->showQuickTour (true);
    auto* tour = dynamic_cast<vemo::QuickTour*> (editor->getTour());
    ASSERT_NE (tour, nullptr);
    EXPECT_TRUE (tour->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (editor->getTour(), tour);
    pumpMessagesFor (20);
    EXPECT_EQ (editor->getTour(), nullptr);

    // A close asked for by an editor that is gone before the loop turns does nothing.
    editor->showAbout();
    dynamic_cast<vemo::GlassOverlay*> (editor->getOverlay())->getCloseButton().triggerClick();
    editor.reset();
    pumpMessagesFor (20);
}

TEST_F (EditorOverlaysTest, AManualCheckFromTheCardGoesToTheCardOrAfterItClosedToTheMessageBox)
{
    // The card stays in its checking state until the test lets the feed answer.
    const auto answer = holdTheFeed();

    markTourSeen();
    auto editor = open();
    peerinput::ShownOnDesktop shown (*editor);

    editor->showAbout();
    auto* card = dynamic_cast<vemo::AboutCard*> (editor->getAboutCard());
    ASSERT_NE (card, nullptr);
    card->getCheckKey().triggerClick();
    pumpMessagesFor (10);
    EXPECT_TRUE (card->isChecking());

    // The result reaches the open card through the editor's pending status.
    answer->signal();
    for (int i = 0; i < 100 && card->isChecking(); ++i)
        pumpMessagesFor (10);
    EXPECT_FALSE (card->isChecking());
    answer->reset();

    // Closing the card drops the waiting status: a late result no longer reaches the deleted card (the
    // editor's message box takes it).
    card->getCheckKey().triggerClick();
    pumpMessagesFor (10);
    EXPECT_TRUE (card->isChecking());
    editor->closeOverlay();
    const auto dialogsBefore = juce::ModalComponentManager::getInstance()->getNumModalComponents();
    answer->signal();
    pumpMessagesFor (100);
    EXPECT_EQ (editor->getAboutCard(), nullptr);
    EXPECT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), dialogsBefore);
}

TEST_F (EditorOverlaysTest, AnUpdateFoundForAWaitingCardReachesItAsTheVersionAvailableText)
{
    // While the feed is held the checker has no result of its own, so the card's Updates row shows the
    // text it is handed.
    holdTheFeed();
    checker.state = vemo::online::updateState::notChecked;

    markTourSeen();
    auto editor = open();
    peerinput::ShownOnDesktop shown (*editor);
    editor->showAbout();
    auto* card = dynamic_cast<vemo::AboutCard*> (editor->getAboutCard());
    ASSERT_NE (card, nullptr);
    card->getCheckKey().triggerClick();
    pumpMessagesFor (10);
    ASSERT_TRUE (card->isChecking());

    const auto dialogsBefore = juce::ModalComponentManager::getInstance()->getNumModalComponents();
    vemo::online::UpdateInfo info;
    info.latest = "1.0.3";
    editor->notifyUpdateAvailable (info);

    EXPECT_FALSE (card->isChecking());
    ASSERT_EQ (card->getRows().size(), 2u);
    EXPECT_EQ (card->getRows()[1].label, "Updates");
    EXPECT_EQ (card->getRows()[1].value, "Version 1.0.3 is available.");
    EXPECT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), dialogsBefore) << "the update alert opens too";

    // The waiting status is used once: a second notice only opens its alert.
    info.latest = "1.0.4";
    editor->notifyUpdateAvailable (info);
    EXPECT_EQ (card->getRows()[1].value, "Version 1.0.3 is available.");
}

TEST_F (EditorOverlaysTest, TheSixTourStepsComeFromTheShippedLayout)
{
    markTourSeen();
    auto editor = open();

    // The highlights in view coordinates (the panel 40 below the top bar), worked out by hand from the
    // shipped layout: the screen [58, 21, 1034, 159] grown by 6; the low and high bands' knobs and filter
    // lamps (98..236 and 520..658 wide, 257..476 high) with room for their lettering, 14 at the sides,
    // 57 above and 10 below, joined; the switch block's lamps (718..840 × 288..482) with 6 to the left
    // and 4 elsewhere; the output block (897..1062 wide) as high as a band; the top bar's key row.
    struct Case
    {
        const char* title;
        const char* text;
        juce::Rectangle<int> highlight;
    };
    const Case cases[] = {
        { "The curve",
          "Drag a numbered handle (Shift fine, Ctrl one axis). Wheel: MID Q. Hold Alt to solo a band, right-click for more. "
          "Amber: MID / LEFT, blue: SIDE / RIGHT.",
          { 52, 55, 988, 150 } },
        { "Three bands", "FREQ and GAIN for LOW, MID and HIGH. Red dots mark the original console steps.", { 84, 240, 588, 286 } },
        { "Stereo and edit",
          "ST, L/R or M/S: in L/R and M/S, EDIT picks the side the knobs show. A high shelf on SIDE adds air and width.",
          { 712, 324, 132, 202 } },
        { "STEP and RANGE", "ORIG snaps to the console steps, FINE is continuous. RANGE 5 dB gives fine control for mastering.",
          { 712, 324, 132, 202 } },
        { "Output",
          "IRON adds transformer colour, MIX blends in the dry signal, LEVEL sets the output. AUTO holds the loudness, "
          "DELTA plays only the change.",
          { 883, 240, 193, 286 } },
        { "Presets and A / B", "Browse presets, compare two settings with A / B. The \xe2\x98\xb0 menu opens this tour again.",
          { 10, 9, 1072, 22 } },
    };

    const auto steps = editor->quickTourSteps();
    ASSERT_EQ (steps.size(), std::size (cases));
    for (size_t i = 0; i < steps.size(); ++i)
    {
        EXPECT_EQ (steps[i].title, cases[i].title) << "step " << i + 1;
        EXPECT_EQ (steps[i].text, juce::String::fromUTF8 (cases[i].text)) << "step " << i + 1;
        EXPECT_EQ (steps[i].highlight, cases[i].highlight) << "step " << i + 1;
        EXPECT_TRUE (editor->getView().getLocalBounds().contains (steps[i].highlight)) << "step " << i + 1;
    }

    editor->showQuickTour (true);
    auto* tour = dynamic_cast<vemo::QuickTour*> (editor->getTour());
    ASSERT_NE (tour, nullptr);
    EXPECT_EQ (tour->getBounds(), editor->getView().getLocalBounds());
    EXPECT_EQ (tour->getNumSteps(), 6);
}

TEST_F (EditorOverlaysTest, TheFirstEditorShowsTheTourOnceAndLaterOnesDoNot)
{
    {
        auto editor = open();
        peerinput::ShownOnDesktop shown (*editor);
        pumpMessagesFor (30);
        ASSERT_NE (editor->getTour(), nullptr);
        EXPECT_TRUE (vemo::settings::readFlag (vemo::settings::keys::quickTourSeen));
    }

    vemo::settings::releaseSettingsStore();
    auto second = open();
    peerinput::ShownOnDesktop shown (*second);
    pumpMessagesFor (30);
    EXPECT_EQ (second->getTour(), nullptr);

    // The panel's hotspot still opens it, by a real click.
    peerinput::Pointer pointer (*second);
    pointer.click (second->getPanel().tourHotspot().getCentre().translated (0, 40).toFloat());
    EXPECT_NE (second->getTour(), nullptr);
}

TEST_F (EditorOverlaysTest, AWindowAttachedOnALaterTurnStillGetsTheFirstRunTour)
{
    auto editor = open();
    pumpMessagesFor (30);
    EXPECT_EQ (editor->getTour(), nullptr);
    EXPECT_FALSE (vemo::settings::readFlag (vemo::settings::keys::quickTourSeen));

    // As an X11 host does: the view is created, and attached to a window in a later call.
    juce::Component hostWindow;
    hostWindow.setSize (editor->getWidth(), editor->getHeight());
    hostWindow.addAndMakeVisible (*editor);
    peerinput::ShownOnDesktop shown (hostWindow);
    pumpMessagesFor (30);

    EXPECT_NE (editor->getTour(), nullptr);
    EXPECT_TRUE (vemo::settings::readFlag (vemo::settings::keys::quickTourSeen));
    hostWindow.removeChildComponent (editor.get());
}

TEST_F (EditorOverlaysTest, ArmedLearnRepaintsThePanelEveryTickAndDisarmedStops)
{
    markTourSeen();
    vemo::settings::setAnalyzerMode (0);
    auto editor = open();
    peerinput::ShownOnDesktop shown (*editor);
    PaintProbe probe;
    probe.setBounds (0, editor->getPanel().getHeight() - 3, 3, 3);
    editor->getPanel().addAndMakeVisible (probe);
    pumpMessagesFor (100);

    probe.paints = 0;
    pumpMessagesFor (330);
    const auto idle = probe.paints;

    platform.midiMap.startLearn ("midGain");
    pumpMessagesFor (50);
    probe.paints = 0;
    pumpMessagesFor (330);
    const auto armed = probe.paints;

    platform.midiMap.cancelLearn();
    pumpMessagesFor (50);
    probe.paints = 0;
    pumpMessagesFor (330);

    EXPECT_LE (idle, 1);
    EXPECT_GE (armed, 5);
    EXPECT_LE (probe.paints, 1);
    editor->getPanel().removeChildComponent (&probe);
}

TEST_F (EditorOverlaysTest, ChangeMessagesUpdateLearnMarksAndTheUndoKeysAtOnce)
{
    markTourSeen();
    auto editor = open();
    auto& bar = editor->getTopBar();
    pumpMessagesFor (20);

    auto* gain = processor.apvts.getParameter ("midGain");
    gain->beginChangeGesture();
    gain->setValueNotifyingHost (0.8f);
    gain->endChangeGesture();
    drainMessages();
    EXPECT_TRUE (bar.undoKey.isEnabled());

    platform.undo();
    drainMessages();
    EXPECT_FALSE (bar.undoKey.isEnabled());
    EXPECT_TRUE (bar.redoKey.isEnabled());

    // A mapping change leaves the preset display alone.
    bar.setPreset ("Marker", "USER");
    platform.midiMap.startLearn ("midGain");
    drainMessages();
    EXPECT_EQ (bar.getPresetName(), "Marker");
}

TEST_F (EditorOverlaysTest, TheBrowserOpensFromTheNamePillAtItsScaleAndClosesThroughItsCallback)
{
    markTourSeen();
    auto editor = open();
    peerinput::ShownOnDesktop shown (*editor);

    editor->showAbout();
    editor->getTopBar().onPresetNameClicked();
    EXPECT_EQ (editor->getAboutCard(), nullptr);
    ASSERT_NE (dynamic_cast<vemo::PresetBrowser*> (editor->getBrowser()), nullptr);

    auto* overlay = dynamic_cast<vemo::GlassOverlay*> (editor->getOverlay());
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getContent(), editor->getBrowser());
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 1646, 852));
    EXPECT_NEAR (overlay->getTransform().mat00, 1068.0f / 1610.0f, 1.0e-6f);

    // A second click on the pill closes it again.
    editor->getTopBar().onPresetNameClicked();
    EXPECT_EQ (editor->getBrowser(), nullptr);
    EXPECT_EQ (editor->getOverlay(), nullptr);

    // The browser's own close (Escape) is carried out after its call has returned.
    editor->showPresetBrowser (true);
    auto* browser = editor->getBrowser();
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (browser->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (editor->getBrowser(), browser);
    pumpMessagesFor (20);
    EXPECT_EQ (editor->getBrowser(), nullptr);

    // The tour closes the browser; the browser closes the tour.
    editor->showPresetBrowser (true);
    editor->showQuickTour (true);
    EXPECT_EQ (editor->getBrowser(), nullptr);
    editor->showPresetBrowser (true);
    EXPECT_EQ (editor->getTour(), nullptr);
    EXPECT_NE (editor->getBrowser(), nullptr);
}
