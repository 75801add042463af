#include "platform/Settings.h"

#include "platform/ConfigFolder.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace vemo::settings
{
    namespace
    {
        juce::CriticalSection& storeLock()
        {
            static juce::CriticalSection lock;
            return lock;
        }

        std::unique_ptr<SettingsStore>& storePointer()
        {
            static std::unique_ptr<SettingsStore> store;
            return store;
        }

        bool& releaserRegistered()
        {
            static bool registered = false;
            return registered;
        }

        // Lets JUCE's shutdown release the store once the last instance has gone, so a module that
        // stays loaded builds a fresh store (and sees other processes' changes) when used again.
        class Releaser : public juce::DeletedAtShutdown
        {
        public:
            ~Releaser() override
            {
                std::unique_ptr<SettingsStore> released;
                {
                    const juce::ScopedLock sl (storeLock());
                    released = std::move (storePointer());
                    releaserRegistered() = false;
                }
                // Deleting saves, which takes the store's own lock: never under the process-wide one.
            }
        };

        juce::StringArray splitLines (const juce::String& text)
        {
            juce::StringArray lines;
            auto p = text.getCharPointer();
            auto lineStart = p;

            auto addLine = [&lines] (juce::String::CharPointerType start, juce::String::CharPointerType end)
            {
                juce::String line (start, end);

                if (line.trim().isNotEmpty())
                    lines.add (line);
            };

            while (! p.isEmpty())
            {
                const auto c = *p;

                if (c == '\r' || c == '\n')
                {
                    addLine (lineStart, p);
                    ++p;

                    if (c == '\r' && *p == '\n')
                        ++p;

                    lineStart = p;
                }
                else
                {
                    ++p;
                }
            }

            addLine (lineStart, p);
            return lines;
        }

        bool flagDefault (const juce::String& key)
        {
            return key == keys::tooltips || key == keys::checkForUpdates;
        }

        constexpr int kAnalyzerDefault = 2;
    }

    juce::PropertiesFile::Options settingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "settings";
        options.filenameSuffix = ".xml";
        options.folderName = "Vemo DSP/BRISAL";
        options.osxLibrarySubFolder = "Application Support";
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.doNotSave = false;
        options.millisecondsBeforeSaving = 0;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.processLock = nullptr;
        return options;
    }

    juce::File settingsFilePath()
    {
        const auto options = settingsOptions();
        return productConfigFolder().getChildFile (options.applicationName).withFileExtension (options.filenameSuffix);
    }

    juce::File settingsFolderPath()
    {
        return settingsFilePath().getParentDirectory();
    }

    SettingsStore& settingsFile()
    {
        const juce::ScopedLock sl (storeLock());
        auto& store = storePointer();

        if (store == nullptr)
            store = std::make_unique<SettingsStore> (settingsFilePath());

        if (! releaserRegistered() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        {
            releaserRegistered() = true;
            new Releaser(); // owned by JUCE's shutdown list
        }

        return *store;
    }

    void releaseSettingsStore()
    {
        std::unique_ptr<SettingsStore> released;
        {
            const juce::ScopedLock sl (storeLock());
            released = std::move (storePointer());
        }
    }

    void saveSettingsList (const juce::String& key, const juce::StringArray& entries)
    {
        auto& store = settingsFile();
        store.setValue (key, entries.joinIntoString ("\n"));

        const juce::ScopedLock sl (store.getLock());
        store.saveIfNeeded();
    }

    juce::StringArray loadSettingsList (const juce::String& key)
    {
        return splitLines (settingsFile().getValue (key));
    }

    void updateSettingsList (const juce::String& key, const std::function<void (juce::StringArray&)>& change)
    {
        auto& store = settingsFile();

        // The store is read directly: going through settingsFile here would take the process-wide
        // lock while the store's own lock is held, the reverse of the order release takes them in.
        // Copies only: the store may run this again later, on a fresh read of the file.
        store.update ([&store, key, change]
        {
            const auto before = splitLines (store.getValue (key));
            auto entries = before;
            change (entries);

            // An unchanged list is not stored: on a fresh account that would write a file.
            if (entries != before)
                store.setValue (key, entries.joinIntoString ("\n"));
        });
    }

    bool readFlag (const juce::String& key)
    {
        return settingsFile().getBoolValue (key, flagDefault (key));
    }

    void writeFlag (const juce::String& key, bool value)
    {
        auto& store = settingsFile();
        store.setValue (key, value);

        const juce::ScopedLock sl (store.getLock());
        store.saveIfNeeded();
    }

    int analyzerMode()
    {
        return juce::jlimit (0, 2, settingsFile().getIntValue (keys::analyzer, kAnalyzerDefault));
    }

    void setAnalyzerMode (int mode)
    {
        auto& store = settingsFile();
        store.setValue (keys::analyzer, juce::jlimit (0, 2, mode));

        const juce::ScopedLock sl (store.getLock());
        store.saveIfNeeded();
    }
}
