// Which preset names may stand for a file in the user presets folder. A name restored from a
// project or typed by a user must never become a path that leaves that folder.
#pragma once

#include <juce_core/juce_core.h>

namespace tessara
{
/** False for the empty name, "." and "..", and a name holding '/', '\' or a control character:
    such a name has no user preset file. */
bool canNameUserPresetFile (const juce::String& name);
} // namespace tessara
