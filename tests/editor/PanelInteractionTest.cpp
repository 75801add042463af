// Mouse, wheel and key rules on a live panel with a real processor, every change checked as host
// gestures: the EDIT side's targets, knob and handle drag scales, Shift mid-drag, Ctrl axis lock,
// Alt solo, switches, double-clicks and the callbacks.
#include "PanelTestSupport.h"

using paneltest::GestureLog;
using paneltest::findItem;
using paneltest::PanelFixture;
using paneltest::withButton;

namespace
{
// Plain int flags, turned by withButton into the modifier set a press or drag carries; left is a
// full ModifierKeys because the double-click events take one directly.
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

const juce::ModifierKeys left = juce::ModifierKeys::leftButtonModifier;
} // namespace

// With L/R stereo (stMode 1), EDIT 0 must reach only side A's ids, 2 only the ids ending in "2",
// and 1 both sides at once, each begin with its end.
TEST_F (PanelFixture, LowHandleDragReachesTheEditedSidesParametersWithPairedGestures)
{
    struct Case
    {
        int edit;
        std::vector<juce::String> touched;
    };
    // Each list is in sorted order ("lowFreq" < "lowFreq2" < "lowGain" < "lowGain2", as F sorts
    // before G) because it is compared with the sorted ids from the log.
    const Case cases[] = {
        { 0, { "lowFreq", "lowGain" } },
        { 2, { "lowFreq2", "lowGain2" } },
        { 1, { "lowFreq", "lowFreq2", "lowGain", "lowGain2" } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.edit);
        set ("stMode", 1.0f);
        set ("stereoEdit", (float) c.edit);
        // The cases share one processor, so every pass starts both sides again at 60 Hz and 0 dB;
        // the up-and-right drag must then lift each touched value above that start.
        for (auto* id : { "lowFreq", "lowGain", "lowFreq2", "lowGain2" })
            set (id, id == juce::String ("lowFreq") || id == juce::String ("lowFreq2") ? 60.0f : 0.0f);

        GestureLog log (processor);
        const auto start = panel->handlePoint (0);
        press (start);
        // 20 px right and 28 px up: at 56 px per 12 dB the gain rises by about 6 dB, and the
        // frequency rises as x grows.
        dragTo (start.translated (20.0f, -28.0f));
        release (start.translated (20.0f, -28.0f));

        auto touched = log.touchedIds();
        std::sort (touched.begin(), touched.end());
        EXPECT_EQ (touched, c.touched);
        EXPECT_TRUE (log.everyBeginHasItsEnd());
        for (auto& id : c.touched)
        {
            EXPECT_GT (get (id.toRawUTF8()), id.startsWith ("lowFreq") ? 60.0f : 0.0f) << id;
        }
        // Editing both sides moves them together, so their normalised values stay equal.
        if (c.edit == 1)
        {
            EXPECT_FLOAT_EQ (getNormalised ("lowFreq"), getNormalised ("lowFreq2"));
            EXPECT_FLOAT_EQ (getNormalised ("lowGain"), getNormalised ("lowGain2"));
        }
        if (c.edit == 0)
            EXPECT_EQ (get ("lowGain2"), 0.0f);
    }
}

// The parameters are chosen at mouse-down: the host switches EDIT to side B mid-drag, yet the
// whole 28 px rise (6 dB) lands on lowGain and lowGain2 stays at 0.
TEST_F (PanelFixture, AutomatingEditMidDragKeepsTheGesturesOnTheMouseDownParameters)
{
    set ("stMode", 1.0f);
    set ("stereoEdit", 0.0f);
    GestureLog log (processor);

    const auto start = panel->handlePoint (0);
    press (start);
    dragTo (start.translated (10.0f, -14.0f));
    // The host moves EDIT to side B while the button is still down.
    auto* edit = processor.apvts.getParameter ("stereoEdit");
    edit->setValueNotifyingHost (edit->convertTo0to1 (2.0f));
    tick();
    dragTo (start.translated (20.0f, -28.0f));
    release (start.translated (20.0f, -28.0f));

    EXPECT_TRUE (log.everyBeginHasItsEnd());
    auto touched = log.touchedIds();
    std::sort (touched.begin(), touched.end());
    EXPECT_EQ (touched, (std::vector<juce::String> { "lowFreq", "lowGain" }));
    EXPECT_NEAR (get ("lowGain"), 6.0f, 0.01f);
    EXPECT_EQ (get ("lowGain2"), 0.0f);
}

// Destroying the panel mid-drag must still close the knob's open gesture, and only "iron" was
// touched.
TEST_F (PanelFixture, AKnobDragEndsItsGesturesWhenThePanelGoesMidDrag)
{
    GestureLog log (processor);
    const auto c = centreOf ("iron");
    press (c);
    dragTo (c.translated (0.0f, -20.0f));
    panel.reset();
    EXPECT_TRUE (log.everyBeginHasItsEnd());
    EXPECT_EQ (log.touchedIds(), std::vector<juce::String> { "iron" });
}

// A 100 px drag moves half the normalised range, so full travel takes 200 px; with Shift the same
// drag moves a fifth as far, 0.1.
TEST_F (PanelFixture, A100PxKnobDragMovesHalfTheTravelAndShiftAFifth)
{
    set ("iron", 0.0f);
    const auto c = centreOf ("iron");
    press (c);
    dragTo (c.translated (0.0f, -100.0f));
    release (c.translated (0.0f, -100.0f));
    EXPECT_NEAR (getNormalised ("iron"), 0.5f, 1e-4f);

    set ("iron", 0.0f);
    press (c, withButton (shift));
    dragTo (c.translated (0.0f, -100.0f), withButton (shift));
    release (c.translated (0.0f, -100.0f));
    EXPECT_NEAR (getNormalised ("iron"), 0.1f, 1e-4f);
}

// Steps sit every fifth of the 200 px travel, so 40 px moves from the 30 Hz step to the next one,
// 40 Hz.
TEST_F (PanelFixture, FrequencyKnobsMoveOverTheirConsoleSteps)
{
    set ("lowFreq", 30.0f);
    const auto c = centreOf ("low_freq");
    press (c);
    dragTo (c.translated (0.0f, -40.0f)); // a fifth of the travel: one step gap of six steps
    release (c.translated (0.0f, -40.0f));
    EXPECT_NEAR (get ("lowFreq"), 40.0f, 0.05f);

    // One wheel notch moves 0.02 of the stepped scale, not of the normalised range.
    set ("lowFreq", 40.0f);
    // 0.02 of a five-gap scale is a tenth of one gap; the expectation takes a tenth of the way,
    // geometrically, towards a step 1.5 times higher.
    panel->mouseWheelMove (event (c), juce::MouseWheelDetails { 0.0f, 0.1f, false, false, false });
    EXPECT_NEAR (get ("lowFreq"), 40.0f * std::pow (1.5f, 0.1f), 0.01f);
}

// Pressing or releasing Shift mid-drag re-anchors the drag at the current point instead of
// rescaling the distance already moved.
TEST_F (PanelFixture, ShiftPressedMidDragJumpsNeitherAKnobNorAHandle)
{
    set ("iron", 0.0f);
    const auto c = centreOf ("iron");
    press (c);
    dragTo (c.translated (0.0f, -50.0f));
    EXPECT_NEAR (getNormalised ("iron"), 0.25f, 1e-4f);
    dragTo (c.translated (0.0f, -50.0f), withButton (shift));
    EXPECT_NEAR (getNormalised ("iron"), 0.25f, 1e-4f);
    dragTo (c.translated (0.0f, -100.0f), withButton (shift));
    // From 0.25, the next 50 px with Shift add 50 / 200 / 5 = 0.05.
    EXPECT_NEAR (getNormalised ("iron"), 0.30f, 1e-4f);
    dragTo (c.translated (0.0f, -100.0f)); // and releasing Shift does not jump either
    EXPECT_NEAR (getNormalised ("iron"), 0.30f, 1e-4f);
    release (c.translated (0.0f, -100.0f));

    tick();
    const auto h = panel->handlePoint (1);
    press (h);
    dragTo (h.translated (40.0f, -20.0f));
    const float frequency = get ("midFreq"), gain = get ("midGain");
    dragTo (h.translated (40.0f, -20.0f), withButton (shift));
    EXPECT_FLOAT_EQ (get ("midFreq"), frequency);
    EXPECT_FLOAT_EQ (get ("midGain"), gain);
    dragTo (h.translated (40.0f, -25.0f), withButton (shift));
    // 5 px at 56 px per 12 dB is about 1.07 dB, cut to a fifth by Shift: about 0.21 dB.
    EXPECT_NEAR (get ("midGain"), gain + 5.0f / 56.0f * 12.0f / 5.0f, 1e-3f);
    release (h.translated (40.0f, -25.0f));
}

// With range 0 the screen spans 12 dB over 56 px; with range 1 the same 56 px span 36 dB, which
// the parameter clamps at 15. A purely vertical drag must leave the frequency at 60 Hz.
TEST_F (PanelFixture, HandleGainFollowsThePointerInBothRanges)
{
    struct Case
    {
        float range;
        float expected;
    };
    for (auto c : { Case { 0.0f, 12.0f }, Case { 1.0f, 15.0f } }) // 36 dB of travel, clamped to the parameter's 15
    {
        set ("range", c.range);
        set ("lowGain", 0.0f);
        const auto h = panel->handlePoint (0);
        press (h);
        dragTo (h.translated (0.0f, -56.0f));
        release (h.translated (0.0f, -56.0f));
        EXPECT_NEAR (get ("lowGain"), c.expected, 1e-3f) << c.range;
        EXPECT_NEAR (get ("lowFreq"), 60.0f, 1e-3f);
    }
}

// Below 4 px the drag moves nothing; the 5, -1 move makes x the larger axis, so the later diagonal
// move only raises midFreq and midGain stays at 0.
TEST_F (PanelFixture, CtrlDragLocksToTheFirstAxisPast4Px)
{
    const auto h = panel->handlePoint (1);
    press (h, withButton (ctrl));
    dragTo (h.translated (2.0f, -2.0f), withButton (ctrl));
    EXPECT_FLOAT_EQ (get ("midFreq"), 1000.0f);
    EXPECT_FLOAT_EQ (get ("midGain"), 0.0f);
    dragTo (h.translated (5.0f, -1.0f), withButton (ctrl));
    dragTo (h.translated (40.0f, -30.0f), withButton (ctrl));
    release (h.translated (40.0f, -30.0f));
    EXPECT_GT (get ("midFreq"), 1000.0f);
    EXPECT_FLOAT_EQ (get ("midGain"), 0.0f);
}

// The menu solos band 1 (request 1); Alt-pressing band 0 solos it (request 0) only while held, and
// the release puts back the menu's solo; picking the item again turns solo off (-1).
TEST_F (PanelFixture, AltDragSolosTheBandThenTheMenusSoloReturns)
{
    auto menu = panel->handleMenu (1);
    auto solo = findItem (menu, "Solo band");
    ASSERT_TRUE (solo.action != nullptr);
    solo.action();
    EXPECT_EQ (processor.soloRequest.load(), 1);

    const auto h = panel->handlePoint (0);
    press (h, withButton (alt));
    EXPECT_EQ (processor.soloRequest.load(), 0);
    dragTo (h.translated (5.0f, 0.0f), withButton (alt));
    release (h.translated (5.0f, 0.0f));
    EXPECT_EQ (processor.soloRequest.load(), 1);

    // Chosen again, the same item turns the solo off.
    findItem (panel->handleMenu (1), "Solo band").action();
    EXPECT_EQ (processor.soloRequest.load(), -1);
}

// Switch positions and lamps act on press; EDIT is ignored until stMode leaves ST, the EQ toggle
// flips, and the mid_q2 lamp sets Q to 2.
TEST_F (PanelFixture, SwitchesTogglesAndLampsActOnPress)
{
    press (centreOf ("hpf3"));
    release (centreOf ("hpf3"));
    EXPECT_EQ (get ("hpf"), 3.0f);

    press (centreOf ("edit1")); // EDIT means nothing in ST
    EXPECT_EQ (get ("stereoEdit"), 0.0f);
    set ("stMode", 1.0f);
    press (centreOf ("edit1"));
    EXPECT_EQ (get ("stereoEdit"), 1.0f);

    const float eqIn = get ("eqIn");
    press (centreOf ("eqin"));
    EXPECT_NE (get ("eqIn"), eqIn);

    press (centreOf ("mid_q2"));
    EXPECT_NEAR (get ("midQ"), 2.0f, 1e-4f);
}

// Double-click resets a knob to its default, a handle's gain to 0 dB and its Q to 1, and
// Alt-double-click on the screen zeroes the screen's gains but does nothing over the meters right
// of the plot.
TEST_F (PanelFixture, DoubleClickResetsKnobsAndBandsAndAltDoubleClickTheScreensGains)
{
    set ("output", 6.0f);
    panel->mouseDoubleClick (event (centreOf ("output"), left, 2));
    EXPECT_NEAR (get ("output"), 0.0f, 1e-4f);

    set ("midGain", 4.0f);
    set ("midQ", 2.0f);
    panel->mouseDoubleClick (event (panel->handlePoint (1), left, 2));
    EXPECT_NEAR (get ("midGain"), 0.0f, 1e-4f);
    EXPECT_NEAR (get ("midQ"), 1.0f, 1e-4f);

    set ("lowGain", 4.0f);
    set ("highGain", -4.0f);
    const auto screen = panel->getScreenRect();
    panel->mouseDoubleClick (event ({ panel->getPlotRight() + 20.0f, screen.getCentreY() }, withButton (alt), 2));
    EXPECT_EQ (get ("lowGain"), 4.0f); // over the meters: nothing
    panel->mouseDoubleClick (event ({ 300.0f, screen.getBottom() - 8.0f }, withButton (alt), 2));
    EXPECT_NEAR (get ("lowGain"), 0.0f, 1e-4f);
    EXPECT_NEAR (get ("highGain"), 0.0f, 1e-4f);
}

// Arrow keys are refused until a handle has been hovered; after that, up adds 0.5 dB, Shift-right
// raises frequency by 1/48 octave, and Ctrl-up or a letter are not consumed.
TEST_F (PanelFixture, ArrowKeysMoveTheSelectedBandOnlyAfterAHandleWasTouched)
{
    using juce::KeyPress;
    EXPECT_FALSE (panel->keyPressed (KeyPress (KeyPress::upKey)));
    panel->mouseMove (event (panel->handlePoint (0)));
    panel->mouseExit (event ({ 0.0f, 0.0f }));
    EXPECT_TRUE (panel->keyPressed (KeyPress (KeyPress::upKey)));
    EXPECT_NEAR (get ("lowGain"), 0.5f, 1e-4f);
    EXPECT_TRUE (panel->keyPressed (KeyPress (KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NEAR (get ("lowFreq"), 60.0f * std::pow (2.0f, 1.0f / 48.0f), 0.01f);
    EXPECT_FALSE (panel->keyPressed (KeyPress (KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (panel->keyPressed (KeyPress ('a')));
}

// A 0.5 wheel delta adds 0.5 dB to a handle's gain, turns the mid Q from 1 to 1.06, and with Ctrl
// moves frequency by 1/24 octave; a reversed negative delta moves mix up, already at its top. The
// log must show a closed gesture for each step, including the zero-delta event.
TEST_F (PanelFixture, WheelStepsHandlesAndKnobsAsGestures)
{
    GestureLog log (processor);
    const auto up = juce::MouseWheelDetails { 0.0f, 0.5f, false, false, false };
    panel->mouseWheelMove (event (panel->handlePoint (0)), up);
    EXPECT_NEAR (get ("lowGain"), 0.5f, 1e-4f);
    panel->mouseWheelMove (event (panel->handlePoint (1)), up);
    EXPECT_NEAR (get ("midQ"), 1.06f, 1e-4f);
    panel->mouseWheelMove (event (panel->handlePoint (2), withButton (ctrl)), up);
    EXPECT_NEAR (get ("highFreq"), 10000.0f * std::pow (2.0f, 1.0f / 24.0f), 0.5f);
    panel->mouseWheelMove (event (centreOf ("mix")), juce::MouseWheelDetails { 0.0f, -0.1f, true, false, false });
    EXPECT_NEAR (getNormalised ("mix"), 1.0f, 1e-4f); // reversed: up; already at the top
    panel->mouseWheelMove (event (centreOf ("mix")), juce::MouseWheelDetails { 0.0f, 0.0f, false, false, false });
    EXPECT_TRUE (log.everyBeginHasItsEnd());
}

// A right-click reports the parameter of the edited side, lowGain2 for the low_gain knob with side
// B edited, and the tooltip comes from helpTextFor; the tour hotspot calls onQuickTour, and a
// hovered handle shows no tooltip.
TEST_F (PanelFixture, CallbacksForMenusTourAndTooltips)
{
    juce::StringArray asked;
    panel->onControlMenu = [&] (const juce::String& id) { asked.add (id); };
    int tours = 0;
    panel->onQuickTour = [&] { ++tours; };
    panel->helpTextFor = [] (const juce::String& id) { return "help " + id; };

    set ("stMode", 1.0f);
    set ("stereoEdit", 2.0f);
    press (centreOf ("low_gain"), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (asked, juce::StringArray ("lowGain2"));
    EXPECT_EQ (panel->getTooltip(), "help lowGain2");

    press (panel->tourHotspot().getCentre().toFloat());
    EXPECT_EQ (tours, 1);

    panel->mouseMove (event (panel->handlePoint (0)));
    EXPECT_EQ (panel->getTooltip(), "");
}
