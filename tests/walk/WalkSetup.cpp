#include "tests/walk/WalkHost.h"

#include "tests/online/LocalHttpServer.h"

#include <cstdlib>

namespace walk
{
struct WalkSetup::Impl
{
    LocalHttpServer server;
    juce::File binFolder, openedLog;
};

juce::File WalkSetup::settingsFile()
{
    const char* config = std::getenv ("XDG_CONFIG_HOME");
    return juce::File (config != nullptr ? config : "/nonexistent").getChildFile ("Vemo DSP").getChildFile ("BRISAL").getChildFile ("settings.xml");
}

juce::String WalkSetup::setting (const juce::String& key)
{
    if (const auto xml = juce::XmlDocument::parse (settingsFile()))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");

    return {};
}

WalkSetup::WalkSetup() : impl (std::make_unique<Impl>())
{
    // A feed the manual check can reach without the network. It is not signed with the product's key,
    // so the check ends in the product's "could not check" message: that message is what the walk sees.
    impl->server.setDocument ("/feed.json", R"({"latest":"9.9.9","released":"2026-01-01","critical":false,"notes":["walk"]})");

    // A user who has never opened the plug-in: the tour is not seen yet; no automatic check.
    const auto file = settingsFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                          "  <VALUE name=\"checkForUpdates\" val=\"0\"/>\n"
                          "  <VALUE name=\"updateUrl\" val=\"" + juce::String (impl->server.url ("/feed.json")) + "\"/>\n"
                          "</PROPERTIES>\n");

    // The desktop's opener, replaced by one that writes down what it was asked to open.
    impl->binFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getChildFile ("walk-bin-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
    impl->binFolder.createDirectory();
    impl->openedLog = impl->binFolder.getChildFile ("opened.txt");
    const auto opener = impl->binFolder.getChildFile ("xdg-open");
    opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + impl->openedLog.getFullPathName() + "'\n", false, false, "\n");
    opener.setExecutePermission (true);

    const char* path = std::getenv ("PATH");
    const auto newPath = impl->binFolder.getFullPathName() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    ::setenv ("PATH", newPath.toRawUTF8(), 1);
}

WalkSetup::~WalkSetup()
{
    impl->binFolder.deleteRecursively();
}

juce::StringArray WalkSetup::opened() const
{
    juce::StringArray lines;
    lines.addLines (impl->openedLog.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

int WalkSetup::feedRequests() const
{
    return impl->server.requestCount();
}
} // namespace walk
