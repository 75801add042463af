#include "platform/ConfigFolder.h"

#include <cstdlib>

namespace vemo
{
    juce::File userConfigFolder()
    {
        // The XDG rules say a relative value is invalid and must be ignored.
        if (const char* configHome = std::getenv ("XDG_CONFIG_HOME"))
            if (configHome[0] == '/')
                return juce::File (juce::CharPointer_UTF8 (configHome));

        return juce::File ("~/.config");
    }

    juce::File productConfigFolder()
    {
        return userConfigFolder().getChildFile ("Vemo DSP").getChildFile ("BRISAL");
    }
}
