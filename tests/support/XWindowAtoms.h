// JUCE's plug-in build looks up the window-manager atoms (WM_PROTOCOLS, _NET_WM_STATE ...) only if they
// already exist, and installs no X error handler of its own; on a bare Xvfb nobody has made them, and the
// first window JUCE opens then fails with a fatal BadAtom. A window manager or desktop makes them on a
// user's system: tests make them before JUCE opens its display, and keep a connection open so that the
// server does not reset and forget them.
#pragma once

namespace testx
{
/** Safe to call more than once; does nothing without an X display. */
void makeWindowManagerAtoms();

/** Answers X errors as a host's toolkit does: the error is written to stderr and the process goes on.
    Without it Xlib's default handler ends the test process on the first error, such as a BadWindow that
    JUCE's plug-in build meets when it looks at a window a window manager has just destroyed. */
void answerXErrorsAsAHostDoes();
} // namespace testx
