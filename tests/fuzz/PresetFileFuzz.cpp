// libFuzzer target: any bytes given to the preset file reader must give a preset or nothing, never
// a crash, a hang or unbounded recursion; and whatever it accepts, it must accept again once written.
#include "platform/PresetFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Through a real file, as the plug-in reads it; a plain write keeps each run fast (no fsync).
    static const juce::File scratch = juce::File::createTempFile (".brisal");

    if (auto* out = std::fopen (scratch.getFullPathName().toRawUTF8(), "wb"))
    {
        const bool written = size == 0 || std::fwrite (data, 1, size, out) == size;

        if (std::fclose (out) != 0 || ! written)
            return 0;
    }
    else
    {
        return 0;
    }

    const auto preset = tessara::readPresetFile (scratch);

    if (preset.has_value())
    {
        const auto text = tessara::presetFileText (*preset);

        if (! tessara::readPresetData (text.toRawUTF8(), text.getNumBytesAsUTF8(), "again").has_value())
            std::abort();
    }

    return 0;
}
