// The diagnostics lines of the system report: product, build and format, host, system, CPU and
// memory, audio set-up and channel layout, then where the settings and the log live.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vemo::online
{
    // "VST3", "CLAP" (the CLAP wrapper leaves JUCE's wrapper type undefined) and so on.
    juce::String wrapperTypeName (const juce::AudioProcessor& processor);

    // Six lines, taken from the processor and the system at the time of the call.
    juce::StringArray diagnosticsText (const juce::AudioProcessor& processor, const juce::String& build);

    // "Settings: ..." and "Log: ...", shortened so they name no user.
    juce::StringArray diagnosticsPaths();

    // The processor brand string of CPUID, trimmed; empty where there is none.
    juce::String cpuBrandString();

    // The compiler's build date with the blank that pads single-digit days removed: "Nov 6 2026".
    juce::String buildDate();
}
