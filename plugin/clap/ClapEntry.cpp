// The module's exported entry, its plug-in factory and the one plug-in's descriptor. Loading the module
// runs nothing of the product: JUCE and the processor start when a host initialises an instance.
#include "plugin/PluginInfo.h"
#include "plugin/clap/ClapAbi.h"
#include "plugin/clap/ClapPlugin.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace brisal::clap
{
namespace
{
// Chosen once for the life of the product: hosts store it in every project that uses the plug-in.
constexpr const char* pluginId = "com.vemodsp.brisal-eq";

constexpr const char* featureList[] = { "audio-effect", "equalizer", "stereo", nullptr };

const PluginDescriptor descriptor {
    abiVersion,
    pluginId,
    brisal::productName,
    brisal::vendorName,
    "",
    "",
    "",
    brisal::productVersion,
    brisal::productDescription,
    featureList,
};

std::atomic<int> entryUsers { 0 };

void warnUnknownPluginId (const char* requested)
{
    // The id comes from the host: print a bounded, printable copy of it.
    std::string shown;

    for (auto* c = requested; *c != 0 && shown.size() < 200; ++c)
        shown += (*c >= 0x20 && *c < 0x7f) ? *c : '?';

    std::fprintf (stderr, "%s (CLAP): warning: no plug-in with id \"%s\" in this module\n", brisal::productName, shown.c_str());
    std::fflush (stderr);
}

bool isCompatible (const Version& version) noexcept
{
    return version.major >= 1;
}

const PluginFactory factory {
    [] (const PluginFactory*) -> std::uint32_t { return 1; },
    [] (const PluginFactory*, std::uint32_t index) -> const PluginDescriptor* { return index == 0 ? &descriptor : nullptr; },
    [] (const PluginFactory*, const Host* host, const char* requestedId) -> const Plugin* {
        if (requestedId == nullptr || std::strcmp (requestedId, descriptor.id) != 0)
        {
            warnUnknownPluginId (requestedId != nullptr ? requestedId : "");
            return nullptr;
        }

        if (host == nullptr || ! isCompatible (host->clapVersion))
            return nullptr;

        return (new ClapPlugin (*host, descriptor))->clapPlugin();
    },
};

bool entryInit (const char*)
{
    entryUsers.fetch_add (1);
    return true;
}

void entryDeinit()
{
    // Tolerates a host that calls deinit once too often.
    auto users = entryUsers.load();

    while (users > 0 && ! entryUsers.compare_exchange_weak (users, users - 1))
    {
    }
}

const void* entryFactory (const char* factoryId)
{
    if (factoryId != nullptr && std::strcmp (factoryId, pluginFactoryId) == 0)
        return &factory;

    return nullptr;
}
} // namespace
} // namespace brisal::clap

extern "C" __attribute__ ((visibility ("default")))
const brisal::clap::PluginEntry clap_entry {
    brisal::clap::abiVersion,
    brisal::clap::entryInit,
    brisal::clap::entryDeinit,
    brisal::clap::entryFactory,
};
