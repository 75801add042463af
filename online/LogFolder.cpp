/*
 * Builds the path of the log folder under the settings folder, and shortens user paths by swapping
 * a known folder for a placeholder, keeping only the last component when none matches.
 */
#include "online/LogFolder.h"

#include "platform/ConfigFolder.h"
#include "platform/Settings.h"

namespace vemo::online
{
    juce::File logFolder()
    {
        return settings::settingsFolderPath().getChildFile ("logs");
    }

    juce::String abbreviatePath (const juce::String& path)
    {
        // Tried in order and the first match wins, so a path inside both the documents folder and
        // home takes the documents placeholder.
        const std::pair<juce::File, const char*> folders[] = {
            { userConfigFolder(), "$XDG_CONFIG_HOME" },
            { juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), "$XDG_DOCUMENTS_DIR" },
            { juce::File::getSpecialLocation (juce::File::userHomeDirectory), "~" },
        };

        for (const auto& [folder, placeholder] : folders)
        {
            const auto prefix = folder.getFullPathName();

            // Whole components only: the home folder /home/al is no prefix of /home/alice.
            if (prefix.isNotEmpty() && path.startsWith (prefix)
                && (path.length() == prefix.length() || path[prefix.length()] == '/'))
                return placeholder + path.substring (prefix.length());
        }

        // With no folder matched, /mnt/a/b.wav gives b.wav; a path without any slash comes back
        // whole.
        return path.fromLastOccurrenceOf ("/", false, false);
    }
}
