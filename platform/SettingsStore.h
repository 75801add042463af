// The per-user settings file as a set of keys kept in memory and written through at once. It keeps
// JUCE's PropertiesFile file format and calling surface, but every write merges with what other
// stores (other modules, other hosts) have written meanwhile instead of replacing their keys.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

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

        // Writes pending changes merged into the file's current content. False when the folder or
        // the file cannot be written; the changes stay pending and the next change or save retries.
        bool save();
        bool saveIfNeeded();
        bool needsToBeSaved() const;

        // Runs change as one step against the newest file content: takes the file lock, re-reads the
        // file (keeping this store's unsaved changes), runs change, then writes once if anything changed.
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
        bool openFileLock (FileLock& fileLock, bool createFolder) const;
        void reloadLocked();
        bool saveLocked();
        bool setAsideUnreadableFile() const;
        void applyPendingChanges (juce::StringPairArray& target);

        const juce::File file;
        juce::StringPairArray synced { false }; // the file's content as last read or written
        bool needsWriting = false;
        int batchDepth = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsStore)
    };
}
