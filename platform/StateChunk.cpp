/*
 * Writes and reads the binary XML chunk: an 8-byte header (magic and text length, both
 * little-endian), then single-line XML text and a trailing zero. The reader checks the header,
 * bounds the text to what the chunk holds, and lets juce::XmlDocument parse it only after
 * isSafeXmlText accepts it.
 */
#include "platform/StateChunk.h"

#include "platform/SafeXml.h"

#include <algorithm>
#include <cstring>

namespace tessara
{
void writeStateChunk (const juce::XmlElement& document, juce::MemoryBlock& dest)
{
    {
        // The stream's scope ends before the length is patched, so dest has its final size by
        // then.
        juce::MemoryOutputStream out (dest, false);
        out.writeInt ((int) kStateChunkMagic);
        // Placeholder, filled in below once the text size is known.
        out.writeInt (0);
        document.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    // The total size minus the 8-byte header and the trailing zero; a 100-byte chunk stores 91.
    const auto textLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (dest.getSize() - 9));
    std::memcpy (static_cast<char*> (dest.getData()) + 4, &textLength, sizeof (textLength));
}

std::unique_ptr<juce::XmlElement> readStateChunk (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != kStateChunkMagic)
        return nullptr;

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (storedLength <= 0)
        return nullptr;

    // A stored length that runs past the data is cut to the bytes actually present.
    const auto available = juce::jmin (sizeInBytes - 8, storedLength);

    if (available > kStateChunkMaxTextBytes)
        return nullptr;

    // The text ends at the first zero byte, as it does for juce::String.
    const auto* text = bytes + 8;
    const auto textLength = (size_t) (std::find (text, text + available, '\0') - text);

    if (! isSafeXmlText (text, textLength, kStateChunkMaxDepth))
        return nullptr;

    juce::XmlDocument document (juce::String::fromUTF8 (text, (int) textLength));
    return document.getDocumentElement();
}
} // namespace tessara
