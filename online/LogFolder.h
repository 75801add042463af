// Where support looks: the "logs" folder beside the settings file, and user paths shortened so a
// pasted report names no user.
#pragma once

#include <juce_core/juce_core.h>

namespace vemo::online
{
    // <config>/Vemo DSP/BRISAL/logs. Only the path: the folder is not created here.
    juce::File logFolder();

    // The path with the first matching folder replaced: the config folder by "$XDG_CONFIG_HOME", the
    // documents folder by "$XDG_DOCUMENTS_DIR", the home folder by "~". Outside them only the last
    // component is shown.
    juce::String abbreviatePath (const juce::String& path);
}
