/*
 * Reads, writes and moves per-user files through POSIX calls on the full path strings of
 * juce::File. Reads open without blocking, accept only regular files and never keep more than the
 * byte limit. Writes go to a uniquely named temporary file in the target's folder, created with
 * O_EXCL, flushed with fsync and renamed over the target. Every public function returns false or
 * an empty result for an empty path before making any system call.
 */
#include "platform/SafeFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vemo::files
{
    namespace
    {
        std::string nativePath (const juce::File& file)
        {
            return file.getFullPathName().toStdString();
        }

        // write may take fewer bytes than asked, so the loop advances by what it took: for 10
        // bytes, a write of 4 leaves 6 for the next call. EINTR retries; any other error returns
        // false with part of the data already written.
        bool writeAll (int fd, const void* data, size_t numBytes)
        {
            auto* bytes = static_cast<const char*> (data);

            while (numBytes > 0)
            {
                const auto written = ::write (fd, bytes, numBytes);

                if (written < 0)
                {
                    if (errno == EINTR)
                        continue;

                    return false;
                }

                bytes += written;
                numBytes -= (size_t) written;
            }

            return true;
        }

        int createTemporarySibling (const juce::File& target, juce::File& temporary)
        {
            // A short name of our own keeps within the 255-byte limit even for the longest target
            // names, and its ending keeps it out of every listing of preset or settings files.
            auto& random = juce::Random::getSystemRandom();

            // Only a name collision (EEXIST) earns another random name; any other open error
            // returns -1 at once with errno set, and 16 collisions in a row also give -1.
            for (int attempt = 0; attempt < 16; ++attempt)
            {
                temporary = childFile (target.getParentDirectory(), ".brisal-" + juce::String::toHexString (random.nextInt64()) + ".tmp");
                const int fd = ::open (nativePath (temporary).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

                if (fd >= 0 || errno != EEXIST)
                    return fd;
            }

            return -1;
        }
    }

    juce::File childFile (const juce::File& folder, const juce::String& name)
    {
        // Trimming the trailing slashes keeps the root from doubling: folder "/" gives "" + "/" +
        // name, that is "/name".
        return juce::File (folder.getFullPathName().trimCharactersAtEnd ("/") + "/" + name);
    }

    ReadResult readRegularFile (const juce::File& file, size_t maxBytes)
    {
        ReadResult result;

        if (file.getFullPathName().isEmpty())
            return result;

        // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; fstat then refuses it as
        // not regular.
        const int fd = ::open (nativePath (file).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
        {
            // Only "no such entry" outcomes count as missing; a permission error, for example, is
            // refused.
            result.status = (errno == ENOENT || errno == ENOTDIR) ? ReadResult::Status::missing
                                                                  : ReadResult::Status::refused;
            return result;
        }

        // From here on, every failure path leaves refused.
        result.status = ReadResult::Status::refused;
        struct stat info {};

        if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (size_t) info.st_size <= maxBytes)
        {
            // Room for one byte more than the file holds, so a file that grew since fstat is noticed
            // and, past the limit, refused.
            juce::MemoryBlock block ((size_t) info.st_size + 1);
            size_t total = 0;
            bool failed = false;

            // Reads until end of file. With st_size 10 and maxBytes 100 the block holds 11 bytes;
            // 10 bytes are read, the next read returns 0 and the result is ok. If the file grew,
            // total reaches 11, the block grows to 101, and more than 100 bytes ends the loop with
            // total 101, which is refused.
            while (total <= maxBytes)
            {
                if (total == block.getSize())
                    block.setSize (maxBytes + 1);

                const auto got = ::read (fd, static_cast<char*> (block.getData()) + total, block.getSize() - total);

                if (got < 0 && errno == EINTR)
                    continue;

                if (got < 0)
                {
                    failed = true;
                    break;
                }

                if (got == 0)
                    break;

                total += (size_t) got;
            }

            if (! failed && total <= maxBytes)
            {
                block.setSize (total);
                result.data = std::move (block);
                result.status = ReadResult::Status::ok;
            }
        }

        ::close (fd);
        return result;
    }

    bool replaceFileContents (const juce::File& target, const void* data, size_t numBytes)
    {
        if (target.getFullPathName().isEmpty())
            return false;

        juce::File temporary;
        const int fd = createTemporarySibling (target, temporary);

        if (fd < 0)
            return false;

        // fsync comes before rename, so the new name never points at content that is not yet on
        // disk; close is checked too because a write error can show up there.
        bool ok = writeAll (fd, data, numBytes) && ::fsync (fd) == 0;
        ok = (::close (fd) == 0) && ok;
        ok = ok && ::rename (nativePath (temporary).c_str(), nativePath (target).c_str()) == 0;

        // On any failure, rename included, the temporary file is removed and the target keeps its
        // old content.
        if (! ok)
            ::unlink (nativePath (temporary).c_str());

        return ok;
    }

    bool isPathTaken (const juce::File& file)
    {
        struct stat info {};
        // lstat, not stat, so a link whose target is gone still counts as taken.
        return file.getFullPathName().isNotEmpty() && ::lstat (nativePath (file).c_str(), &info) == 0;
    }

    bool isRegularFile (const juce::File& file)
    {
        struct stat info {};
        return file.getFullPathName().isNotEmpty()
            && ::stat (nativePath (file).c_str(), &info) == 0
            && S_ISREG (info.st_mode);
    }

    bool isSameFile (const juce::File& a, const juce::File& b)
    {
        struct stat infoA {};
        struct stat infoB {};

        return a.getFullPathName().isNotEmpty() && b.getFullPathName().isNotEmpty()
            && ::stat (nativePath (a).c_str(), &infoA) == 0
            && ::stat (nativePath (b).c_str(), &infoB) == 0
            && infoA.st_dev == infoB.st_dev
            && infoA.st_ino == infoB.st_ino;
    }

    bool moveWithoutReplacing (const juce::File& from, const juce::File& to)
    {
        if (from.getFullPathName().isEmpty() || to.getFullPathName().isEmpty())
            return false;

        const auto source = nativePath (from);
        const auto destination = nativePath (to);

        if (::renameat2 (AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
            return true;

        // Some file systems cannot refuse atomically; check first there.
        if (errno != EINVAL && errno != ENOSYS)
            return false;

        return ! isPathTaken (to) && ::rename (source.c_str(), destination.c_str()) == 0;
    }

    bool moveReplacing (const juce::File& from, const juce::File& to)
    {
        return from.getFullPathName().isNotEmpty() && to.getFullPathName().isNotEmpty()
            && ::rename (nativePath (from).c_str(), nativePath (to).c_str()) == 0;
    }
}
