// The outer form of the host state: JUCE's binary XML chunk ("VC2!", text length, the XML text
// on one line, a zero byte), with a reader that refuses anything the XML parser cannot take safely.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tessara
{
inline constexpr juce::uint32 kStateChunkMagic = 0x21324356; // "VC2!" read as a little-endian word
inline constexpr int kStateChunkMaxTextBytes = 1 << 20;
inline constexpr int kStateChunkMaxDepth = 8; // the state itself nests three levels

/** Writes the document into dest (replacing its content), byte for byte as
    juce::AudioProcessor::copyXmlToBinary does. */
void writeStateChunk (const juce::XmlElement& document, juce::MemoryBlock& dest);

/** The document held by a chunk, or nullptr when the chunk is too short, has another magic or a
    non-positive length, holds more text than any state needs, or text that is not well-formed or
    not safe to parse (a DTD, deep nesting, unknown entity references). */
std::unique_ptr<juce::XmlElement> readStateChunk (const void* data, int sizeInBytes);
} // namespace tessara
