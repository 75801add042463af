// Where this product keeps its per-user files on Linux: the XDG configuration folder, and in it
// the product folder that holds the settings file, the user presets and the logs.
#pragma once

#include <juce_core/juce_core.h>

namespace vemo
{
    // $XDG_CONFIG_HOME when it holds an absolute path, otherwise ~/.config. Not created here.
    juce::File userConfigFolder();

    // userConfigFolder() / "Vemo DSP" / "BRISAL": the one place settings, "Presets" and "logs" live.
    juce::File productConfigFolder();
}
