// Which preset names may stand for a file in the user presets folder. A name restored from a
// project or typed by a user must never become a path that leaves that folder.
#pragma once

#include <juce_core/juce_core.h>

namespace tessara
{
/** False for a name holding '/' or '\', and for "." and "..": such a name has no user preset file. */
bool canNameUserPresetFile (const juce::String& name);
} // namespace tessara
