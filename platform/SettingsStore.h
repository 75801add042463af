// The per-user settings file as a set of keys kept in memory and written through at once. It keeps
// JUCE's PropertiesFile file format and calling surface, but every write merges with what other
// stores (other modules, other hosts) have written meanwhile instead of replacing their keys.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace vemo::settings
{
    class SettingsStore : public juce::PropertySet,
                          public juce::ChangeBroadcaster
    {
    public:
        // Reads the file when it exists. A file that cannot be read leaves the store empty; it is set
        // aside (never overwritten) before this store first writes.
        explicit SettingsStore (const juce::File& settingsFile);
        ~SettingsStore() override;

        const juce::File& getFile() const noexcept { return file; }

        // The lock file serialising writers of the settings file across processes and stores.
        juce::File getLockFile() const;

        // Changes the value in memory at once (readers see it), then writes it through with save().
        // PropertySet's own versions report a change with the store's lock held, where waiting for
        // another writer's file lock would make every reader wait too. Not to be called with the
        // store's lock held.
        using juce::PropertySet::setValue;
        void setValue (juce::StringRef key, const juce::var& value);
        void removeValue (juce::StringRef key);

        // Writes pending changes merged into the file's current content, waiting for another writer's
        // file lock without holding the store's lock. False when the file lock stays taken or the
        // folder or the file cannot be written; the changes stay pending and the next change or save
        // retries. Not to be called with the store's lock held.
        bool save();

        // For callers holding the store's lock: retries a save that failed, without waiting for the
        // file lock (a writer already waiting for it takes these changes along).
        bool saveIfNeeded();
        bool needsToBeSaved() const;

        // Runs change as one step against the newest file content: takes the file lock, re-reads the
        // file (keeping this store's unsaved changes), runs change, then writes once if anything changed.
        // The file lock is waited for before the store's lock is taken. When it stays taken, change
        // runs on what is in memory (readers see its result at once) and is kept: the next write,
        // once it holds the file lock, runs it again on a fresh read of the file, so whatever another
        // process wrote meanwhile stays. change must therefore own what it uses; it may run again
        // on another thread, with the store's lock held. A later setValue or removeValue of a key
        // it changed replaces its result for that key. Not to be called with the store's lock held.
        void update (const std::function<void()>& change);

        static constexpr size_t kMaxFileBytes = 1 << 20;

        // The product writes about a dozen keys; a file with more than this is not one it wrote.
        static constexpr int kMaxKeys = 4096;

    protected:
        void propertyChanged() override;

    private:
        class FileLock;

        enum class DiskState { missing, ok, unreadable };

        DiskState readDisk (juce::StringPairArray& into) const;
        bool openFileLock (FileLock& fileLock, bool createFolder, int waitMs) const;
        void changeThenSave (const juce::String& key, const std::function<void()>& change);
        void reloadLocked();
        bool saveLocked();
        bool saveWithoutWaiting();
        bool setAsideUnreadableFile() const;
        void applyPendingChanges (juce::StringPairArray& target, const juce::StringArray& keysToSkip);
        juce::StringPairArray mergedWith (const juce::StringPairArray& disk);
        void runAsBatch (const std::function<void()>& change);
        void stopRedoingChangesOf (const juce::String& key);

        // An update that ran without the file lock, to be run again on the file's content by the
        // next write that holds the lock; it decides the keys it changed until one is set anew.
        struct KeptUpdate
        {
            std::function<void()> change;
            juce::StringArray keys;
        };

        const juce::File file;

        // Held by whoever waits for the file lock and writes, never together with the store's lock
        // taken first: readers take only the store's lock, so they never wait for another process.
        juce::CriticalSection writeLock;

        // Guarded by the store's lock.
        juce::StringPairArray synced { false }; // the file's content as last read or written
        bool needsWriting = false;
        bool isWaitingToWrite = false; // a save() is waiting for the file lock; it writes every pending change
        int batchDepth = 0;
        std::vector<KeptUpdate> keptUpdates;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsStore)
    };
}
