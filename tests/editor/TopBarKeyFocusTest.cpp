// Keys typed after a click on a top-bar key, through the editor window's peer: the bar's keys are for
// the mouse and never take the keyboard, so Return presses nothing, the panel's arrow keys still move
// the band last touched and the editor's shortcuts still reach it.
#include "tests/editor/EditorFixture.h"
#include "tests/support/PeerInput.h"

#include <gtest/gtest.h>

namespace
{
using editortest::EditorFixture;

// A host's window around the editor: like the plug-in wrappers' own, it takes no keyboard focus, so
// the window system's late focus-in events leave the focus where the editor's components put it.
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::Component& editor)
    {
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
    }
};

struct TopBarKeyFocus : EditorFixture
{
    float lowGain() { return processor.apvts.getRawParameterValue ("lowGain")->load(); }

    bool waitFor (const std::function<bool()>& condition, int milliseconds = 8000)
    {
        return pumpMessagesUntil (condition, milliseconds);
    }
};
} // namespace

TEST_F (TopBarKeyFocus, ReturnAfterAClickOnNextStepsNoFurtherWhileArrowsAndShortcutsWork)
{
    markTourSeen();
    auto editor = open();
    HostWindow host (*editor);
    uitest::OnDesktop window (host);
    ASSERT_TRUE (uitest::focus (*editor));
    auto* peer = host.getPeer();
    ASSERT_NE (peer, nullptr);
    peerinput::Pointer pointer (host);

    // At scale 1 the view is the editor's own area: the bar on top, the panel 40 units down.
    auto& panel = editor->getPanel();
    pointer.click (panel.handlePoint (0) + panel.getPosition().toFloat()); // the LOW handle: the band the arrows move
    ASSERT_TRUE (waitFor ([&] { return panel.hasKeyboardFocus (false); })) << "the click on the handle left the keyboard elsewhere";

    const auto first = platform.currentName();
    pointer.click (editor->getTopBar().nextKey.getBounds().getCentre().toFloat());
    ASSERT_TRUE (waitFor ([&] { return platform.currentName() != first; })) << "next did not step";
    const auto stepped = platform.currentName();

    struct Case
    {
        juce::KeyPress key;
        const char* what;
    };

    // Return, and the other key JUCE's buttons answer to, press nothing.
    for (const auto& c : { Case { juce::KeyPress (juce::KeyPress::returnKey), "Return" },
                           Case { juce::KeyPress (juce::KeyPress::spaceKey), "Space" } })
    {
        peer->handleKeyPress (c.key);
        pumpMessagesFor (300);
        EXPECT_EQ (platform.currentName(), stepped) << c.what << " pressed the key clicked last";
    }

    const auto gain = lowGain();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_TRUE (waitFor ([&] { return lowGain() > gain; })) << "Up did not reach the panel: " << lowGain();

    peer->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_TRUE (waitFor ([&] { return std::abs (lowGain() - gain) < 1.0e-4f; })) << "Ctrl+Z did not reach the editor";
}
