// Settings for tests that open an editor inside a built module: no automatic update check over the
// network, and no first-run tour over the window. Written as the settings file the module reads from
// the test's own config folder (XDG_CONFIG_HOME), before the module builds its settings store.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace testsettings
{
inline void writeQuietSettingsFile()
{
    const char* config = std::getenv ("XDG_CONFIG_HOME");

    if (config == nullptr)
        return;

    const auto file = juce::File (config).getChildFile ("Vemo DSP").getChildFile ("BRISAL").getChildFile ("settings.xml");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                          "  <VALUE name=\"checkForUpdates\" val=\"0\"/>\n"
                          "  <VALUE name=\"quickTourSeen\" val=\"1\"/>\n"
                          "</PROPERTIES>\n");
}
} // namespace testsettings
