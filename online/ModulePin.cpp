#include "online/ModulePin.h"

#include <juce_core/juce_core.h>

#include <mutex>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace vemo::online
{
    namespace
    {
        // Every caller returns only once the module is pinned, whichever of them did it.
        std::once_flag pinOnce;

        void pin()
        {
            const auto* const anyFunctionOfOurs = reinterpret_cast<const void*> (&keepModuleLoaded);

           #if JUCE_WINDOWS
            HMODULE module = nullptr;
            GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                static_cast<LPCWSTR> (anyFunctionOfOurs), &module);
           #else
            // A second reference to ourselves that marks the module "never unload": the host's
            // dlclose then leaves it mapped. The handle is kept for good on purpose. Inside a
            // program (the tests link the code statically) no shared object matches; nothing changes.
            Dl_info info {};

            if (dladdr (anyFunctionOfOurs, &info) != 0 && info.dli_fname != nullptr)
                (void) dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
           #endif
        }
    }

    void keepModuleLoaded()
    {
        std::call_once (pinOnce, pin);
    }
}
