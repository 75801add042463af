// Opens web links, documents and folders with the desktop's default application. The target goes to
// xdg-open as one argument of its own, never through a shell, so no text from a file name, a setting or
// the network can run a command; and the caller learns whether the opening really worked.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vemo::desktop
{
// Called once on the message thread: true when the target was handed to an application. A launcher that
// is still running after a short while (some open the viewer in place) counts as opened.
using Completion = std::function<void (bool opened)>;

// Only absolute http and https addresses without spaces or control characters; anything else fails.
void openLink (const juce::String& address, Completion whenDone = {});

// Only an existing regular file (a folder in its place fails without a launch).
void openDocument (const juce::File& file, Completion whenDone = {});

// Only an existing folder (a file in its place fails without a launch).
void openFolder (const juce::File& folder, Completion whenDone = {});

// The launch behind the three calls: gets the checked target (an address or an absolute path) and must
// call the completion once, on the message thread. Tests put a fake here; an empty function restores
// the real xdg-open launch.
using Launcher = std::function<void (const juce::String& target, Completion whenDone)>;
void setLauncherForTests (Launcher launcher);
} // namespace vemo::desktop
