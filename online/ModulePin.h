// Keeps this module (the plug-in's shared object) in memory until the process ends, for code of
// ours that may still run on a thread after the host has released the last instance.
#pragma once

namespace vemo::online
{
    // After this call the host's unload leaves the module's code and data where they are. Safe to
    // call from any thread and more than once; it must be called before the code it protects can
    // outlive the last instance (that is, before the last release returns).
    void keepModuleLoaded();
}
