#include "platform/UserPresetNames.h"

namespace tessara
{
bool canNameUserPresetFile (const juce::String& name)
{
    return ! name.containsAnyOf ("/\\") && name != "." && name != "..";
}
} // namespace tessara
