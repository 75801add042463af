/*
 * Builds the text lines of a diagnostics report: build, host, operating system, processor, memory,
 * audio setup and bus layout, plus the settings and log folders. diagnosticsText gathers one line
 * per topic from the processor and JUCE's system queries, so the audio line shows the processor's
 * rate, block size and latency at the time of the call. The helpers supply the format name, the
 * CPUID brand string and the compile date. diagnosticsPaths stands apart and returns two labelled
 * paths.
 */
#include "online/Diagnostics.h"

#include "online/LogFolder.h"
#include "platform/Settings.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
 #include <cpuid.h>
#endif

namespace vemo::online
{
    juce::String wrapperTypeName (const juce::AudioProcessor& processor)
    {
        using W = juce::AudioProcessor::WrapperType;

        switch (processor.wrapperType)
        {
            case W::wrapperType_Undefined:  return "CLAP";
            case W::wrapperType_VST:        return "VST";
            case W::wrapperType_VST3:       return "VST3";
            case W::wrapperType_AudioUnit:  return "AU";
            case W::wrapperType_AudioUnitv3: return "AUv3";
            case W::wrapperType_AAX:        return "AAX";
            case W::wrapperType_Standalone: return "Standalone";
            case W::wrapperType_Unity:      return "Unity";
            case W::wrapperType_LV2:        return "LV2";
            default:                        return {};
        }
    }

    juce::String cpuBrandString()
    {
       #if defined(__x86_64__) || defined(__i386__)
        unsigned int regs[12] {};

        // The brand string needs extended leaves up to 0x80000004, so a highest leaf of 0x80000003
        // or less gives an empty string.
        if ((unsigned int) __get_cpuid_max (0x80000000u, nullptr) <= 0x80000003u)
            return {};

        // Each of the three leaves fills 16 bytes of the string, in the order EAX, EBX, ECX, EDX.
        for (unsigned int leaf = 0; leaf < 3; ++leaf)
            __cpuid (0x80000002u + leaf, regs[leaf * 4], regs[leaf * 4 + 1], regs[leaf * 4 + 2], regs[leaf * 4 + 3]);

        // The 49th byte stays zero and ends the 48 copied characters; trim removes the padding
        // blanks some processors put in front.
        char brand[49] {};
        std::memcpy (brand, regs, 48);
        return juce::String (juce::CharPointer_ASCII (brand)).trim();
       #else
        return {};
       #endif
    }

    juce::String buildDate()
    {
        // __DATE__ is "Mmm dd yyyy" with a blank in place of a leading zero.
        juce::String date (__DATE__);

        // Collapsing the double blank leaves a single space before a one-digit day.
        while (date.contains ("  "))
            date = date.replace ("  ", " ");

        return date;
    }

    juce::StringArray diagnosticsText (const juce::AudioProcessor& processor, const juce::String& build)
    {
        juce::StringArray lines;

        lines.add ("BRISAL 1.0.2 (build " + build + ", " + wrapperTypeName (processor) + ", 64-bit, built " + buildDate() + ")");
        lines.add ("Host: " + juce::String (juce::PluginHostType().getHostDescription()));
        lines.add ("OS: " + juce::SystemStats::getOperatingSystemName() + " 64-bit");

        // JUCE reports whole MiB on Linux; one more MiB matches the figure the report always showed.
        const auto gigabytes = (juce::SystemStats::getMemorySizeInMegabytes() + 1) / 1024.0;
        lines.add ("CPU: " + cpuBrandString() + ", " + juce::String (juce::SystemStats::getNumPhysicalCpus()) + " cores / "
                   + juce::String (juce::SystemStats::getNumCpus()) + " threads"
                   + (juce::SystemStats::hasAVX2() ? ", AVX2" : "")
                   + "; RAM " + juce::String (gigabytes, 1) + " GB");

        const auto rate = processor.getSampleRate();
        const auto latency = processor.getLatencySamples();
        auto audio = "Audio: " + (rate > 0.0 ? juce::String (rate) + " Hz" : juce::String ("not playing"))
                   + ", buffer " + juce::String (processor.getBlockSize())
                   + ", latency " + juce::String (latency) + " samples";

        // The milliseconds follow only for a known rate, since the rate is the divisor; 480
        // samples at 48000 Hz gives 10.00 ms.
        if (rate > 0.0)
            audio << " (" << juce::String (latency * 1000.0 / rate, 2) << " ms)";

        if (processor.isNonRealtime())
            audio << ", offline render";

        lines.add (audio);

        // A missing bus counts as zero channels, so a layout without a second input bus reports
        // the sidechain as off.
        auto channels = [&processor] (bool isInput, int index)
        {
            const auto* bus = processor.getBus (isInput, index);
            return bus != nullptr ? bus->getNumberOfChannels() : 0;
        };

        lines.add ("Layout: " + juce::String (channels (true, 0)) + " in / " + juce::String (channels (false, 0))
                   + " out, sidechain " + (channels (true, 1) > 0 ? "on" : "off"));

        return lines;
    }

    juce::StringArray diagnosticsPaths()
    {
        return {
            "Settings: " + abbreviatePath (settings::settingsFolderPath().getFullPathName()),
            "Log: " + abbreviatePath (logFolder().getChildFile ("brisal.log").getFullPathName())
        };
    }
}
