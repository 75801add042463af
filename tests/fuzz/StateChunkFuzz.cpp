// Feeds arbitrary bytes to the plug-in's state restore, as a damaged or hostile project would.
// Input that does not start with the chunk's magic is taken as the XML text and framed first,
// so that text seeds and the dictionary reach the parser directly.
#include "engine/BrisalProcessor.h"

#include <cstdint>
#include <cstring>

namespace
{
struct Instance
{
    juce::ScopedJuceInitialiser_GUI juce;
    BrisalProcessor processor;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // One instance for the whole run, as a host keeps one while it opens project after project.
    static auto* instance = new Instance();
    auto& processor = instance->processor;

    juce::MemoryBlock chunk;

    if (size >= 4 && std::memcmp (data, "VC2!", 4) == 0)
    {
        chunk.append (data, size);
    }
    else
    {
        juce::MemoryOutputStream out (chunk, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) size);
        out.write (data, size);
        out.writeByte (0);
    }

    processor.setStateInformation (chunk.getData(), (int) juce::jmin (chunk.getSize(), (size_t) 1 << 24));

    // Whatever was accepted must save, and what is saved must restore.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    return 0;
}
