// Feeds arbitrary bytes to the host state reader, as a damaged or hostile project would.
// Input that does not start with the chunk's magic is taken as the XML text and framed first,
// so that text seeds and the dictionary reach the parser directly.
#include "platform/StateChunk.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::MemoryBlock chunk;

    if (size >= 4 && std::memcmp (data, "VC2!", 4) == 0)
    {
        chunk.append (data, size);
    }
    else
    {
        juce::MemoryOutputStream out (chunk, false);
        out.writeInt ((int) tessara::kStateChunkMagic);
        out.writeInt ((int) size);
        out.write (data, size);
        out.writeByte (0);
    }

    // The writer only ever sees trees the plug-in builds itself, so the read is what is fuzzed here.
    auto document = tessara::readStateChunk (chunk.getData(), (int) juce::jmin (chunk.getSize(), (size_t) 1 << 24));
    juce::ignoreUnused (document);
    return 0;
}
