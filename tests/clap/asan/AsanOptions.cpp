// Sanitizer settings of the address-sanitised CLAP checks. LeakSanitizer trips over the dynamic TLS that a
// dlclose()d module leaves behind, and both the module and this program carry their own JUCE copy.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:detect_odr_violation=0";
}
