// Input that waits unseen in Xlib's own queue. JUCE reads the X server's replies while it paints or asks
// for the focus, and takes whatever input came with them into that queue; the connection's descriptor then
// stays quiet. A host's loop runs JUCE's callback for the connection only when the descriptor is ready, so
// a click or a key press would wait there until some later event woke it: a menu that does not open or
// ignores its keys, letters that arrive late. Each tick hands such input over.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemo
{
class PendingInput : private juce::Timer
{
public:
    PendingInput();
    ~PendingInput() override;

    /** Often enough that a waiting key or click is never felt late. */
    static constexpr int tickMs = 10;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (PendingInput)
};
} // namespace vemo
