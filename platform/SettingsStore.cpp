#include "platform/SettingsStore.h"

#include "platform/GuardedXml.h"
#include "platform/SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vemo::settings
{
    namespace
    {
        constexpr const char* kRootTag = "PROPERTIES";
        constexpr const char* kValueTag = "VALUE";
        constexpr const char* kNameAttribute = "name";
        constexpr const char* kValueAttribute = "val";

        // A writer holds the lock for one read and one write; a lock held much longer belongs to a
        // stuck process. Only writers wait for it, and none of them holds the store's lock meanwhile.
        constexpr int kLockWaitMs = 2000;
        constexpr int kLockPollMs = 2;
    }

    // flock() on a lock file beside the settings file. Two stores in one process open it separately,
    // so they exclude each other just as two processes do.
    class SettingsStore::FileLock
    {
    public:
        FileLock() = default;
        ~FileLock()
        {
            if (fd >= 0)
                ::close (fd); // closing releases the lock
        }

        bool acquire (const juce::File& lockFile, bool create, int waitMs)
        {
            const auto path = lockFile.getFullPathName().toStdString();
            fd = ::open (path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);

            if (fd < 0)
                return false;

            for (int waited = 0;; waited += kLockPollMs)
            {
                if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
                    return true;

                if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs)
                    break;

                juce::Thread::sleep (kLockPollMs);
            }

            ::close (fd);
            fd = -1;
            return false;
        }

        bool isHeld() const noexcept { return fd >= 0; }

    private:
        int fd = -1;

        JUCE_DECLARE_NON_COPYABLE (FileLock)
    };

    SettingsStore::SettingsStore (const juce::File& settingsFile)
        : juce::PropertySet (false), file (settingsFile)
    {
        if (readDisk (synced) == DiskState::ok)
            getAllProperties().addArray (synced);
    }

    SettingsStore::~SettingsStore()
    {
        // A writer on another thread may still be waiting for the file lock: it finishes first.
        const juce::ScopedLock wl (writeLock);

        if (needsToBeSaved())
            save();
    }

    juce::File SettingsStore::getLockFile() const
    {
        return file.getSiblingFile (file.getFileName() + ".lock");
    }

    SettingsStore::DiskState SettingsStore::readDisk (juce::StringPairArray& into) const
    {
        into.clear();
        const auto read = files::readRegularFile (file, kMaxFileBytes);

        if (read.status == files::ReadResult::Status::missing)
            return DiskState::missing;

        if (read.status != files::ReadResult::Status::ok)
            return DiskState::unreadable;

        const auto document = xml::parseGuarded (read.data.getData(), read.data.getSize(), false);

        // The store looks keys up one by one: a file packed with keys would take minutes to load.
        if (document == nullptr || ! document->hasTagName (kRootTag)
            || document->getNumChildElements() > kMaxKeys)
            return DiskState::unreadable;

        for (auto* value : document->getChildWithTagNameIterator (kValueTag))
        {
            const auto name = value->getStringAttribute (kNameAttribute);

            if (name.isEmpty())
                continue;

            // JUCE stores a value that is itself XML as a child element.
            if (auto* child = value->getFirstChildElement())
                into.set (name, child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
            else
                into.set (name, value->getStringAttribute (kValueAttribute));
        }

        return DiskState::ok;
    }

    bool SettingsStore::openFileLock (FileLock& fileLock, bool createFolder, int waitMs) const
    {
        if (createFolder && ! file.getParentDirectory().createDirectory())
            return false;

        return fileLock.acquire (getLockFile(), true, waitMs);
    }

    namespace
    {
        // The keys whose value or presence differs between two key sets.
        juce::StringArray keysThatDiffer (const juce::StringPairArray& a, const juce::StringPairArray& b)
        {
            juce::StringArray differing;

            for (const auto& key : a.getAllKeys())
                if (! b.containsKey (key) || a[key] != b[key])
                    differing.add (key);

            for (const auto& key : b.getAllKeys())
                if (! a.containsKey (key))
                    differing.add (key);

            return differing;
        }
    }

    void SettingsStore::applyPendingChanges (juce::StringPairArray& target, const juce::StringArray& keysToSkip)
    {
        const auto& current = getAllProperties();
        const auto& keys = current.getAllKeys();
        const auto& values = current.getAllValues();

        for (int i = 0; i < keys.size(); ++i)
            if ((! synced.containsKey (keys[i]) || synced[keys[i]] != values[i]) && ! keysToSkip.contains (keys[i]))
                target.set (keys[i], values[i]);

        for (const auto& key : synced.getAllKeys())
            if (! current.containsKey (key) && ! keysToSkip.contains (key))
                target.remove (juce::StringRef (key));
    }

    void SettingsStore::runAsBatch (const std::function<void()>& change)
    {
        ++batchDepth;
        const juce::ScopeGuard endBatch { [this] { --batchDepth; } };
        change();
    }

    juce::StringPairArray SettingsStore::mergedWith (const juce::StringPairArray& disk)
    {
        // The keys of kept updates are not copied over the file's values: copying a whole list
        // would drop what another process added to it. Their updates run again on the file's values.
        juce::StringArray keptKeys;

        for (const auto& kept : keptUpdates)
            keptKeys.addArray (kept.keys);

        juce::StringPairArray merged (disk);
        applyPendingChanges (merged, keptKeys);

        if (keptUpdates.empty())
            return merged;

        auto& values = getAllProperties();
        const juce::StringPairArray memory (values);
        values = merged;

        for (const auto& kept : keptUpdates)
        {
            const juce::StringPairArray before (values);
            runAsBatch (kept.change);

            // A key set anew since keeps that value, whatever the update does to it now.
            for (const auto& key : keysThatDiffer (before, values))
            {
                if (kept.keys.contains (key))
                    continue;

                if (before.containsKey (key))
                    values.set (key, before[key]);
                else
                    values.remove (juce::StringRef (key));
            }
        }

        merged = values;
        values = memory;
        return merged;
    }

    void SettingsStore::stopRedoingChangesOf (const juce::String& key)
    {
        for (auto& kept : keptUpdates)
            kept.keys.removeString (key);

        keptUpdates.erase (std::remove_if (keptUpdates.begin(), keptUpdates.end(),
                                           [] (const KeptUpdate& kept) { return kept.keys.isEmpty(); }),
                           keptUpdates.end());
    }

    void SettingsStore::reloadLocked()
    {
        juce::StringPairArray disk (false);

        if (readDisk (disk) == DiskState::unreadable)
            return; // keep what we have; the unreadable file is set aside on the next write

        // From here on the difference to the file's content is this store's own: the kept updates
        // have run on that content, and the file cannot change while the lock is held.
        getAllProperties() = mergedWith (disk);
        synced = disk;
        keptUpdates.clear();
    }

    bool SettingsStore::setAsideUnreadableFile() const
    {
        // Keep the first copies; a later failure never replaces an earlier set-aside file.
        for (int n = 1; n <= 99; ++n)
        {
            const auto aside = file.getSiblingFile (file.getFileName() + ".bad" + (n > 1 ? juce::String (n) : juce::String()));

            if (files::moveWithoutReplacing (file, aside))
                return true;

            if (! files::isPathTaken (aside))
                return false;
        }

        return false;
    }

    bool SettingsStore::saveLocked()
    {
        juce::StringPairArray disk (false);

        if (readDisk (disk) == DiskState::unreadable)
        {
            if (! setAsideUnreadableFile())
                return false;

            disk.clear();
        }

        const auto merged = mergedWith (disk);

        juce::XmlElement document (kRootTag);
        const auto& keys = merged.getAllKeys();
        const auto& values = merged.getAllValues();

        for (int i = 0; i < keys.size(); ++i)
        {
            auto* value = document.createNewChildElement (kValueTag);
            value->setAttribute (kNameAttribute, keys[i]);
            value->setAttribute (kValueAttribute, values[i]);
        }

        const auto text = document.toString();

        if (! files::replaceFileContents (file, text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return false;

        getAllProperties() = merged;
        synced = merged;
        keptUpdates.clear();
        needsWriting = false;
        return true;
    }

    bool SettingsStore::save()
    {
        {
            const juce::ScopedLock sl (getLock());

            if (! needsWriting)
                return true;

            // The waiting writer merges this change too: it reads the pending changes only once it
            // holds the file lock.
            if (isWaitingToWrite)
                return false;

            isWaitingToWrite = true;
        }

        const juce::ScopedLock wl (writeLock);
        FileLock fileLock;
        const auto isLocked = openFileLock (fileLock, true, kLockWaitMs);

        const juce::ScopedLock sl (getLock());
        isWaitingToWrite = false;
        return isLocked && (! needsWriting || saveLocked());
    }

    bool SettingsStore::saveWithoutWaiting()
    {
        if (isWaitingToWrite)
            return false;

        FileLock fileLock;
        return openFileLock (fileLock, true, 0) && saveLocked();
    }

    bool SettingsStore::saveIfNeeded()
    {
        const juce::ScopedLock sl (getLock());
        return ! needsWriting || saveWithoutWaiting();
    }

    bool SettingsStore::needsToBeSaved() const
    {
        const juce::ScopedLock sl (getLock());
        return needsWriting;
    }

    void SettingsStore::update (const std::function<void()>& change)
    {
        const juce::ScopedLock wl (writeLock);
        FileLock fileLock;

        // A fresh account has nothing to re-read, and taking the lock would create the lock file
        // even when the change turns out to change nothing.
        const auto hasFiles = files::isPathTaken (file) || files::isPathTaken (getLockFile());

        if (hasFiles)
            openFileLock (fileLock, false, kLockWaitMs);

        {
            const juce::ScopedLock sl (getLock());

            if (fileLock.isHeld())
                reloadLocked();

            const juce::StringPairArray before (getAllProperties());
            runAsBatch (change);

            if (! needsWriting)
                return;

            if (fileLock.isHeld())
            {
                saveLocked();
                return;
            }

            // The file was not re-read: what change did is right for memory only. The change itself
            // is kept, to run again on the file's content once a write holds the lock.
            if (const auto changedKeys = keysThatDiffer (before, getAllProperties()); ! changedKeys.isEmpty())
                keptUpdates.push_back ({ change, changedKeys });

            // The lock stayed taken: the change waits for the next save.
            if (hasFiles)
                return;
        }

        save();
    }

    void SettingsStore::setValue (juce::StringRef key, const juce::var& value)
    {
        changeThenSave (key, [&] { juce::PropertySet::setValue (key, value); });
    }

    void SettingsStore::removeValue (juce::StringRef key)
    {
        changeThenSave (key, [&] { juce::PropertySet::removeValue (key); });
    }

    void SettingsStore::changeThenSave (const juce::String& key, const std::function<void()>& change)
    {
        {
            const juce::ScopedLock sl (getLock());

            // Inside update() on this thread (only it keeps a batch open while the lock is free to
            // re-enter): update writes once at its end.
            const auto isInsideUpdate = batchDepth > 0;

            // A value set outside any update replaces what a kept update would make of that key.
            if (! isInsideUpdate)
                stopRedoingChangesOf (key);

            runAsBatch (change);

            if (isInsideUpdate || ! needsWriting)
                return;
        }

        save();
    }

    void SettingsStore::propertyChanged()
    {
        // Called by PropertySet with its lock held: reached here only through PropertySet's own
        // calls (the store's setValue opens a batch), which must not wait for the file lock.
        needsWriting = true;
        sendChangeMessage();

        if (batchDepth == 0)
            saveWithoutWaiting();
    }
}
