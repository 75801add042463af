// Gives a test its own home, config and data folders (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME), so
// settings, presets and the Trash it touches are fresh and the real account is never written.
#pragma once

#include "platform/Settings.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>
#include <optional>
#include <string>
#include <vector>

class TemporaryUserFolders
{
public:
    TemporaryUserFolders()
    {
        // CTest runs tests in parallel processes: the name must be unique across them.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("brisal-user-" + juce::String (::getpid()) + "-"
                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        home = root.getChildFile ("home");
        config = home.getChildFile (".config-test");
        data = home.getChildFile (".data-test");
        home.createDirectory();

        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" })
        {
            const char* old = std::getenv (name);
            saved.push_back ({ name, old != nullptr ? std::optional<std::string> (old) : std::nullopt });
        }

        setVariable ("HOME", home);
        setVariable ("XDG_CONFIG_HOME", config);
        setVariable ("XDG_DATA_HOME", data);
        vemo::settings::releaseSettingsStore();
    }

    ~TemporaryUserFolders()
    {
        vemo::settings::releaseSettingsStore();

        for (const auto& [name, value] : saved)
        {
            if (value.has_value())
                ::setenv (name.c_str(), value->c_str(), 1);
            else
                ::unsetenv (name.c_str());
        }

        root.deleteRecursively();
    }

    static void setVariable (const char* name, const juce::File& folder)
    {
        ::setenv (name, folder.getFullPathName().toRawUTF8(), 1);
    }

    juce::File root, home, config, data;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};
