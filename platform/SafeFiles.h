// File primitives for the per-user files (settings, presets): bounded reads of regular files only,
// whole-file replacement that never leaves a half-written file, and moves that never replace
// another file by accident.
#pragma once

#include <juce_core/juce_core.h>

namespace vemo::files
{
    struct ReadResult
    {
        enum class Status
        {
            ok,
            missing,  // nothing at that path
            refused   // there is something, but not a regular file we could read within the limit
        };

        Status status = Status::missing;
        juce::MemoryBlock data;
    };

    // Reads a regular file of at most maxBytes. Folders, FIFOs, devices and larger files are refused
    // without being read (a FIFO is never opened in blocking mode).
    ReadResult readRegularFile (const juce::File& file, size_t maxBytes);

    // Writes the bytes to a new temporary file beside the target, flushes it to disk and renames it
    // over the target in one step, so readers see either the old or the new content. The folder must exist.
    bool replaceFileContents (const juce::File& target, const void* data, size_t numBytes);

    // folder / name without JUCE's path interpretation (getChildFile would expand "~user" and "..").
    // The name must be a single path component.
    juce::File childFile (const juce::File& folder, const juce::String& name);

    // True when something (a file, a folder, even a dangling link) occupies the path.
    bool isPathTaken (const juce::File& file);

    // True when the path names an existing regular file (links followed).
    bool isRegularFile (const juce::File& file);

    // Same device and inode: the only reliable "same file" test on a case-sensitive file system.
    bool isSameFile (const juce::File& a, const juce::File& b);

    // rename(2) that refuses when the target path is taken. Fails across devices.
    bool moveWithoutReplacing (const juce::File& from, const juce::File& to);

    // Plain rename(2): replaces the target. Only for undoing our own move or for a move onto the same file.
    bool moveReplacing (const juce::File& from, const juce::File& to);
}
