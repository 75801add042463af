// libFuzzer target: any bytes given to the preset file reader must give a preset or nothing, never
// a crash, a hang or unbounded recursion; and whatever it accepts, it must accept again once written.
#include "platform/PresetFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const juce::File scratch = juce::File::createTempFile (".brisal");

    if (! scratch.replaceWithData (data, size))
        return 0;

    const auto preset = tessara::readPresetFile (scratch);

    if (preset.has_value())
    {
        const auto text = tessara::presetFileText (*preset);

        if (! tessara::readPresetData (text.toRawUTF8(), text.getNumBytesAsUTF8(), "again").has_value())
            std::abort();
    }

    return 0;
}
