/*
 * Moves whole state chunks through the host's read and write callbacks and finds where the
 * processor's own state ends inside a chunk. writeWholeStream loops until every byte is accepted,
 * and readWholeStream appends 4096-byte reads until the stream reports zero, capped at maxBytes.
 * processorStateSize inspects a chunk's tail and, if it holds the VST3 client's private block,
 * returns the length before that block.
 */
#include "plugin/clap/ClapStateStreams.h"

#include <cstring>

namespace brisal::clap
{
bool writeWholeStream (const OutputStream& stream, const void* data, std::size_t size)
{
    if (stream.write == nullptr)
        return false;

    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto written = stream.write (&stream, bytes, size);

        // A result larger than the request would move past the buffer, so it counts as failure,
        // like zero or a negative value.
        if (written <= 0 || static_cast<std::uint64_t> (written) > size)
            return false;

        bytes += written;
        size -= static_cast<std::size_t> (written);
    }

    return true;
}

bool readWholeStream (const InputStream& stream, juce::MemoryBlock& destination, std::size_t maxBytes)
{
    destination.reset();

    if (stream.read == nullptr)
        return false;

    char chunk[4096];

    for (;;)
    {
        const auto got = stream.read (&stream, chunk, sizeof (chunk));

        if (got == 0)
            return true;

        if (got < 0 || static_cast<std::uint64_t> (got) > sizeof (chunk))
            return false;

        // Checked before appending, so the block never grows past maxBytes; a stream of exactly
        // maxBytes still succeeds.
        if (destination.getSize() + static_cast<std::size_t> (got) > maxBytes)
            return false;

        destination.append (chunk, static_cast<std::size_t> (got));
    }
}

std::size_t processorStateSize (const void* data, std::size_t size) noexcept
{
    // Layout written by JUCE's VST3 client behind the processor's state:
    //   int64 0, private data (n bytes), int64 n (little-endian), "JUCEPrivateData" (no terminator).
    static constexpr char marker[] = "JUCEPrivateData";
    constexpr std::size_t markerLength = sizeof (marker) - 1;
    constexpr std::size_t lengthField = sizeof (std::uint64_t);

    // Needs room for the marker, the length field and the leading zero int64, which is 31 bytes;
    // shorter or null chunks are taken whole.
    if (data == nullptr || size < markerLength + 2 * lengthField)
        return size;

    auto* bytes = static_cast<const unsigned char*> (data);

    if (std::memcmp (bytes + size - markerLength, marker, markerLength) != 0)
        return size;

    std::uint64_t privateSize = 0;

    for (std::size_t i = 0; i < lengthField; ++i)
        privateSize |= static_cast<std::uint64_t> (bytes[size - markerLength - lengthField + i]) << (8 * i);

    const auto trailerWithoutPrivate = markerLength + 2 * lengthField;

    // A length that does not fit means this is not the client's block: keep the chunk whole.
    if (privateSize > size - trailerWithoutPrivate)
        return size;

    // Example: a 100-byte chunk with 10 private bytes gives 100 - 31 - 10 = 59, the offset where
    // the zero int64 must start.
    const auto stateSize = size - trailerWithoutPrivate - static_cast<std::size_t> (privateSize);

    for (std::size_t i = 0; i < lengthField; ++i)
        if (bytes[stateSize + i] != 0)
            return size;

    return stateSize;
}
} // namespace brisal::clap
