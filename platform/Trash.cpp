/*
 * Moves a file into the user's home trash using the freedesktop.org layout: files/ holds the item,
 * and info/NAME.trashinfo records its original path and deletion time. A name is reserved by
 * creating its record exclusively; the record is written and synced, then the file is moved
 * without replacing anything. The record is removed again when the move fails. Up to 1000 numbered
 * names are tried before giving up.
 */
#include "platform/Trash.h"

#include "platform/SafeFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vemo::files
{
    namespace
    {
        constexpr const char* kInfoSuffix = ".trashinfo";
        constexpr int kMaxNameBytes = 255;

        // Succeeds when the folder is created or already exists as a directory; an existing
        // non-directory fails. mode applies only when the folder is created.
        bool makeFolder (const juce::File& folder, mode_t mode)
        {
            const auto path = folder.getFullPathName().toStdString();

            if (::mkdir (path.c_str(), mode) == 0)
                return true;

            struct stat info {};
            return errno == EEXIST && ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
        }

        // The Path key holds the absolute path as a URI path: everything but unreserved characters
        // and the separator percent-encoded, byte by byte.
        juce::String percentEncodedPath (const juce::String& path)
        {
            juce::String encoded;

            // Works on UTF-8 bytes, so "/a b/é" becomes "/a%20b/%C3%A9"; the byte < 0x80 test
            // limits the letters and digits to ASCII.
            for (auto* p = path.toRawUTF8(); *p != 0; ++p)
            {
                const auto byte = (unsigned char) *p;

                if (juce::CharacterFunctions::isLetterOrDigit ((char) byte) && byte < 0x80)
                    encoded << (char) byte;
                else if (byte == '/' || byte == '-' || byte == '_' || byte == '.' || byte == '~')
                    encoded << (char) byte;
                else
                    encoded << '%' << juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
            }

            return encoded;
        }

        // Cuts text at a character boundary so that it takes at most maxBytes of UTF-8.
        juce::String fitBytes (const juce::String& text, int maxBytes)
        {
            auto fitted = text;

            // Drops one character at a time, so a multi-byte character is never split; empty text
            // is returned as it is.
            while ((int) fitted.getNumBytesAsUTF8() > maxBytes)
                fitted = fitted.dropLastCharacters (1);

            return fitted;
        }

        juce::String candidateName (const juce::String& fileName, int attempt)
        {
            // Later attempts insert a number before the extension: "Bass.2.brisal".
            const auto dot = fileName.lastIndexOfChar ('.');
            // dot > 0 treats a leading dot, as in ".hidden", as part of the name rather than an
            // extension.
            auto stem = dot > 0 ? fileName.substring (0, dot) : fileName;
            const auto extension = dot > 0 ? fileName.substring (dot) : juce::String();
            const auto number = attempt > 1 ? "." + juce::String (attempt) : juce::String();

            // Both files/NAME and info/NAME.trashinfo must fit the file system's name limit.
            const int room = kMaxNameBytes - (int) juce::String (kInfoSuffix).getNumBytesAsUTF8()
                           - (int) (number + extension).getNumBytesAsUTF8();
            // With ".brisal" and ".2" the room is 255 - 10 - 9 = 236 bytes; the floor of 1 keeps
            // the limit positive for very long extensions.
            stem = fitBytes (stem, juce::jmax (1, room));

            return stem + number + extension;
        }

        juce::String deletionDate()
        {
            // Local time without a zone, in the form the record's DeletionDate key uses.
            return juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S");
        }
    }

    juce::File homeTrashFolder()
    {
        // XDG_DATA_HOME is used only when it is absolute; otherwise the default location applies.
        if (const char* dataHome = std::getenv ("XDG_DATA_HOME"))
            if (dataHome[0] == '/')
                return juce::File (juce::CharPointer_UTF8 (dataHome)).getChildFile ("Trash");

        return juce::File ("~/.local/share/Trash");
    }

    bool moveToTrash (const juce::File& file)
    {
        // Nothing at the path means nothing to trash.
        if (! isPathTaken (file))
            return false;

        const auto trash = homeTrashFolder();
        const auto filesFolder = trash.getChildFile ("files");
        const auto infoFolder = trash.getChildFile ("info");

        // createDirectory also makes any missing parents; the trash folders themselves are made
        // private to the user.
        if (! trash.getParentDirectory().createDirectory()
            || ! makeFolder (trash, 0700) || ! makeFolder (filesFolder, 0700) || ! makeFolder (infoFolder, 0700))
            return false;

        const auto info = "[Trash Info]\nPath=" + percentEncodedPath (file.getFullPathName())
                        + "\nDeletionDate=" + deletionDate() + "\n";

        for (int attempt = 1; attempt <= 1000; ++attempt)
        {
            const auto name = candidateName (file.getFileName(), attempt);
            const auto infoFile = childFile (infoFolder, name + kInfoSuffix);
            const auto infoPath = infoFile.getFullPathName().toStdString();

            // Creating the record exclusively is what reserves the name among concurrent trashers.
            const int fd = ::open (infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

            if (fd < 0)
            {
                // Another record already holds this name, so the next number is tried; any other
                // error ends the attempt.
                if (errno == EEXIST)
                    continue;

                return false;
            }

            const auto* bytes = info.toRawUTF8();
            const auto numBytes = info.getNumBytesAsUTF8();
            // The record is complete and synced before the move, so the item never sits in files/
            // without a durable record.
            const bool written = ::write (fd, bytes, numBytes) == (ssize_t) numBytes && ::fsync (fd) == 0;
            const bool closed = ::close (fd) == 0;

            if (written && closed)
            {
                const auto target = childFile (filesFolder, name);

                if (! isPathTaken (target) && moveWithoutReplacing (file, target))
                    return true;

                ::unlink (infoPath.c_str());

                // A name left over in files/ without its record: try the next one.
                if (isPathTaken (target) && isPathTaken (file))
                    continue;

                // Either the move failed for another reason or the file is gone, so the record has
                // already been removed and nothing remains to retry.
                return false;
            }

            ::unlink (infoPath.c_str());
            // A record that could not be written fully is removed rather than left pointing at an
            // untrashed file.
            return false;
        }

        return false;
    }
}
