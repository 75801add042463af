/*
 * Rejects empty, dot and separator names first, then scans each character, refusing codes below
 * 0x20 and 0x7f.
 */
#include "platform/UserPresetNames.h"

namespace tessara
{
bool canNameUserPresetFile (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    return true;
}
} // namespace tessara
