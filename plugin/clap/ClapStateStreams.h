// Moves the processor's state chunk through the host's CLAP streams, and accepts chunks saved by the
// VST3 module, whose client appends a private block of its own behind the processor's state.
#pragma once

#include "plugin/clap/ClapAbi.h"

#include <juce_core/juce_core.h>

namespace brisal::clap
{
/** Largest state the module accepts from a host; ours are a few kilobytes. */
inline constexpr std::size_t maxStateBytes = 16u * 1024u * 1024u;

/** Writes every byte, retrying short writes; false when the host's stream fails. */
bool writeWholeStream (const OutputStream&, const void* data, std::size_t size);

/** Reads until the end of the stream; false on a stream error or when the data exceeds maxBytes. */
bool readWholeStream (const InputStream&, juce::MemoryBlock& destination, std::size_t maxBytes = maxStateBytes);

/** The size of the processor's own state inside a chunk: the whole chunk, unless it ends with the
    private block that JUCE's VST3 client appends ("JUCEPrivateData"), which is then left out. */
std::size_t processorStateSize (const void* data, std::size_t size) noexcept;
} // namespace brisal::clap
