/*
 * Covers the per-user settings store end to end. It checks where the file lives and the defaults
 * read before any write. It also checks clamping, list parsing, and the merging of writes from
 * several stores on one file guarded by a flock'd lock file. Unreadable files are set aside, and a
 * write stuck on another process's lock must not stall readers. OtherProcessLock forks a child
 * that holds that lock, optionally overwriting the file just before it lets go, to play a second
 * host. Tests that need the shared store to reload from disk call releaseSettingsStore first.
 */
#include "platform/ConfigFolder.h"
#include "platform/PresetLists.h"
#include "platform/Settings.h"
#include "tests/platform/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
    namespace settings = vemo::settings;
    namespace keys = vemo::settings::keys;

    // Another process holding the settings file's lock the way every store takes it (flock on the
    // lock file), until release() or the end of the scope. Given a file and a text, it writes the
    // text to the file as its last step before letting the lock go, as a writer in another host would.
    class OtherProcessLock
    {
    public:
        // Two pipes form the handshake. The child takes the lock and reports it through fromChild,
        // then blocks on toChild until the parent closes its end. If either pipe cannot be made,
        // the object stays unlocked with no child.
        explicit OtherProcessLock (const juce::File& lockFile, const juce::File& fileToWrite = {}, const juce::String& text = {})
        {
            const auto path = lockFile.getFullPathName().toStdString();
            const auto writePath = fileToWrite.getFullPathName().toStdString();
            const auto content = text.toStdString();
            int toChild[2], fromChild[2];

            if (::pipe (toChild) != 0 || ::pipe (fromChild) != 0)
                return;

            child = ::fork();

            if (child == 0)
            {
                // Only async-signal-safe calls in the child of a threaded process.
                ::close (toChild[1]);
                ::close (fromChild[0]);
                // O_CREAT lets the lock be taken even before any store has created the lock file.
                const int fd = ::open (path.c_str(), O_RDWR | O_CREAT, 0600);
                // flock blocks until the exclusive lock is free; 'L' reports success and 'E'
                // reports a failed open or lock.
                char state = (fd >= 0 && ::flock (fd, LOCK_EX) == 0) ? 'L' : 'E';
                [[maybe_unused]] auto written = ::write (fromChild[1], &state, 1);
                [[maybe_unused]] auto read = ::read (toChild[0], &state, 1); // returns when the parent closes its end

                // The file is written while the flock is still held and is released only when
                // _exit closes the descriptor. A store waiting on the lock therefore sees this
                // text as soon as it gets in.
                if (! writePath.empty())
                {
                    // O_TRUNC makes the given text replace the whole file rather than overlay its
                    // start.
                    const int out = ::open (writePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                    [[maybe_unused]] auto wrote = ::write (out, content.data(), content.size());
                    ::close (out);
                }

                ::_exit (0);
            }

            ::close (toChild[0]);
            ::close (fromChild[1]);
            // Closing this write end is the only signal that lets the child go on, so it is kept
            // until unlock().
            release = toChild[1];

            char state = 0;
            // Locked only when the fork succeeded and the child sent 'L'. If the child fails or
            // dies, read returns 0 and isLocked stays false.
            isLocked = child > 0 && ::read (fromChild[0], &state, 1) == 1 && state == 'L';
            ::close (fromChild[0]);
        }

        ~OtherProcessLock() { unlock(); }

        // Closing the release end gives the child EOF. The child then writes its file and exits,
        // which frees the flock. waitpid makes sure both have happened before unlock returns. The
        // fields are reset, so a second call, as from the destructor, does nothing.
        void unlock()
        {
            if (release >= 0)
                ::close (release);

            release = -1;

            if (child > 0)
                ::waitpid (child, nullptr, 0);

            child = -1;
        }

        bool isLocked = false;

    private:
        pid_t child = -1;
        int release = -1;
    };

    class SettingsStoreTest : public ::testing::Test
    {
    protected:
        // The expected settings file path under the temporary config folder; tests compare the
        // store's own paths against it.
        juce::File settingsXml() const { return folders.config.getChildFile ("Vemo DSP/BRISAL/settings.xml"); }

        // Creates the folder first, since on a fresh account the config folder does not exist yet.
        void writeSettingsFile (const juce::String& text) const
        {
            settingsXml().getParentDirectory().createDirectory();
            ASSERT_TRUE (settingsXml().replaceWithText (text));
        }

        // Builds a PROPERTIES root with one VALUE child per pair, in the same name/val layout the
        // store writes. The tests can then compare whole file texts exactly.
        static juce::String fileWithValues (std::initializer_list<std::pair<const char*, const char*>> values)
        {
            juce::XmlElement root ("PROPERTIES");

            for (const auto& [name, value] : values)
            {
                auto* child = root.createNewChildElement ("VALUE");
                child->setAttribute ("name", name);
                child->setAttribute ("val", value);
            }

            return root.toString();
        }

        TemporaryUserFolders folders;
    };

    TEST_F (SettingsStoreTest, SettingsLiveInTheXdgConfigFolder)
    {
        EXPECT_EQ (settings::settingsFilePath(), settingsXml());
        EXPECT_EQ (settings::settingsFolderPath(), folders.config.getChildFile ("Vemo DSP/BRISAL"));
    }

    // Unset, relative and empty values all fall back to home/.config; only an absolute path is
    // used as given. The variable is changed in place for each case.
    TEST_F (SettingsStoreTest, ConfigFolderIgnoresAnUnsetOrRelativeXdgConfigHome)
    {
        struct Case { const char* value; juce::String expected; };
        const Case cases[] = {
            { nullptr, folders.home.getChildFile (".config").getFullPathName() },
            { "relative/config", folders.home.getChildFile (".config").getFullPathName() },
            { "", folders.home.getChildFile (".config").getFullPathName() },
            { "/srv/config", "/srv/config" },
        };

        for (const auto& c : cases)
        {
            if (c.value == nullptr)
                ::unsetenv ("XDG_CONFIG_HOME");
            else
                ::setenv ("XDG_CONFIG_HOME", c.value, 1);

            EXPECT_EQ (vemo::userConfigFolder().getFullPathName(), c.expected) << (c.value ? c.value : "(unset)");
        }
    }

    // Fresh defaults: tooltips and update checks are on, the other flags are off, the analyzer is
    // at 2, and every list is empty.
    TEST_F (SettingsStoreTest, FreshAccountReadsDefaultsAndWritesNothingUntilAChange)
    {
        EXPECT_TRUE (settings::readFlag (keys::tooltips));
        EXPECT_TRUE (settings::readFlag (keys::checkForUpdates));
        EXPECT_FALSE (settings::readFlag (keys::presetKeepOpen));
        EXPECT_FALSE (settings::readFlag (keys::showHiddenPresets));
        EXPECT_FALSE (settings::readFlag (keys::quickTourSeen));
        EXPECT_EQ (settings::analyzerMode(), 2);
        EXPECT_EQ (settings::settingsFile().getValue (keys::lastUpdateCheck, "0"), "0");
        EXPECT_TRUE (settings::loadSettingsList (keys::favourites).isEmpty());
        EXPECT_TRUE (settings::loadSettingsList (keys::recentPresets).isEmpty());
        EXPECT_TRUE (settings::loadSettingsList (keys::hiddenPresets).isEmpty());

        // List operations that find nothing to change write nothing either.
        tessara::replaceInSettingsList (keys::favourites, "U:missing", "U:other");
        tessara::setFactoryPresetHidden ("Init", true, [] (const juce::String&) { return true; });

        // Both list calls above found nothing to change, so not even the config folder may appear.
        EXPECT_FALSE (folders.config.exists()) << "nothing may be created before the first change";

        settings::writeFlag (keys::quickTourSeen, true);

        ASSERT_TRUE (settingsXml().existsAsFile());
        // The first write creates the file holding only the changed key, with true stored as "1".
        EXPECT_EQ (settingsXml().loadFileAsString(), fileWithValues ({ { "quickTourSeen", "1" } }));
    }

    // The mode is kept within 0..2 both ways. "7" reads as 2, "-1" and the unparseable "abc" read
    // as 0, and writing 5 or -3 stores "2" or "0".
    TEST_F (SettingsStoreTest, AnalyzerModeIsClampedOnReadAndWrite)
    {
        struct Case { const char* stored; int expected; };
        const Case cases[] = { { "7", 2 }, { "-1", 0 }, { "1", 1 }, { "abc", 0 } };

        for (const auto& c : cases)
        {
            settings::settingsFile().setValue (keys::analyzer, c.stored);
            EXPECT_EQ (settings::analyzerMode(), c.expected) << c.stored;
        }

        settings::setAnalyzerMode (5);
        EXPECT_EQ (settings::settingsFile().getValue (keys::analyzer), "2");
        settings::setAnalyzerMode (-3);
        EXPECT_EQ (settings::settingsFile().getValue (keys::analyzer), "0");
    }

    // Lines split at \n, \r\n or a lone \r. Empty and whitespace-only lines are dropped, and order
    // is kept.
    TEST_F (SettingsStoreTest, ListDropsEmptyAndBlankLinesAtAnyLineEnd)
    {
        settings::settingsFile().setValue (keys::favourites, "U:First\n\n  \r\nF:Second\rF:Third\r\n");

        EXPECT_EQ (settings::loadSettingsList (keys::favourites), juce::StringArray ({ "U:First", "F:Second", "F:Third" }));
    }

    // "Tooltips" and "ANALYZER" do not match the real keys, so both reads still give the defaults
    // true and 2.
    TEST_F (SettingsStoreTest, KeysAreCaseSensitive)
    {
        writeSettingsFile (fileWithValues ({ { "Tooltips", "0" }, { "ANALYZER", "0" } }));

        EXPECT_TRUE (settings::readFlag (keys::tooltips));
        EXPECT_EQ (settings::analyzerMode(), 2);
    }

    TEST_F (SettingsStoreTest, RebuiltStoreSeesEarlierWritesAndOtherWritersChanges)
    {
        settings::writeFlag (keys::presetKeepOpen, true);
        settings::saveSettingsList (keys::hiddenPresets, { "Warm Bus" });

        // Dropping the shared store means the next read rebuilds it from disk, so it sees the
        // other store's quickTourSeen as well as its own earlier writes.
        settings::releaseSettingsStore();
        settings::SettingsStore other (settingsXml());
        other.setValue (keys::quickTourSeen, true);

        EXPECT_TRUE (settings::readFlag (keys::presetKeepOpen));
        EXPECT_TRUE (settings::readFlag (keys::quickTourSeen));
        EXPECT_EQ (settings::loadSettingsList (keys::hiddenPresets), juce::StringArray ({ "Warm Bus" }));
    }

    TEST_F (SettingsStoreTest, TwoStoresOnOneFileKeepEachOthersKeys)
    {
        // As a VST3 and a CLAP instance in one host: each store has read the file before the other wrote.
        settings::SettingsStore first (settingsXml());
        // Both stores read the file before either writes. Each write must merge with what is on
        // disk rather than overwrite it from its own stale copy.
        settings::SettingsStore second (settingsXml());

        first.setValue (keys::tooltips, false);
        second.setValue (keys::lastUpdateCheck, "1700000000000");
        first.setValue (keys::favourites, "U:Mine");

        settings::SettingsStore reader (settingsXml());
        EXPECT_EQ (reader.getValue (keys::tooltips), "0");
        EXPECT_EQ (reader.getValue (keys::lastUpdateCheck), "1700000000000");
        EXPECT_EQ (reader.getValue (keys::favourites), "U:Mine");
        EXPECT_EQ (first.getValue (keys::lastUpdateCheck), "1700000000000") << "a write also brings in the other's keys";
    }

    TEST_F (SettingsStoreTest, ListOperationsReReadTheFileBeforeChangingAList)
    {
        // false stores the name with the "F:" prefix and true with "U:", newest first, as the
        // expected list shows.
        tessara::pushRecentPreset (false, "A");

        settings::SettingsStore otherProcess (settingsXml());
        // The other store prepends F:B under its update(), so the file now holds F:B before F:A.
        otherProcess.update ([&]
        {
            otherProcess.setValue (keys::recentPresets, "F:B\n" + otherProcess.getValue (keys::recentPresets));
        });

        tessara::pushRecentPreset (true, "C");

        EXPECT_EQ (tessara::loadRecentPresets(), juce::StringArray ({ "U:C", "F:B", "F:A" }));
    }

    // Each case starts with the file holding U:Old. The other process holds the lock and, on
    // release, rewrites the file with U:Theirs added. The change gives up waiting for the lock,
    // and the later write must merge the pending change with the other process's entry. Favourites
    // append (Old, Theirs, Mine) while recent presets prepend (Mine, Old, Theirs).
    TEST_F (SettingsStoreTest, AListChangeMadeWhileTheLockStaysTakenKeepsTheOtherProcessesEntries)
    {
        struct Case
        {
            const char* what;
            std::function<void()> change; // runs while the other process holds the lock
            const char* key;
            std::function<void()> nextWrite;
            juce::StringArray expected;
        };

        // Both sides start from { "U:Old" }; the other process adds "U:Theirs" while it holds the lock.
        const Case cases[] = {
            { "favourite added, then another key written", [] { settings::updateSettingsList (keys::favourites, [] (juce::StringArray& list) { list.add ("U:Mine"); }); },
              keys::favourites, [] { settings::writeFlag (keys::quickTourSeen, true); }, { "U:Old", "U:Theirs", "U:Mine" } },
            { "recent preset pushed, then another list changed", [] { tessara::pushRecentPreset (true, "Mine"); },
              keys::recentPresets, [] { settings::updateSettingsList (keys::hiddenPresets, [] (juce::StringArray& list) { list.add ("Warm Bus"); }); },
              { "U:Mine", "U:Old", "U:Theirs" } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // Released so the store rereads the file written on the next line, rather than keeping
            // the previous case's contents.
            settings::releaseSettingsStore();
            writeSettingsFile (fileWithValues ({ { c.key, "U:Old" } }));

            OtherProcessLock otherProcess (settingsXml().getSiblingFile ("settings.xml.lock"), settingsXml(),
                                           fileWithValues ({ { c.key, "U:Old\nU:Theirs" } }));
            // Without the child holding the lock, the case would not test waiting at all, so it
            // stops here.
            ASSERT_TRUE (otherProcess.isLocked);

            c.change(); // gives up on the lock after its wait
            otherProcess.unlock();
            c.nextWrite();

            const auto expected = c.expected.joinIntoString ("\n");
            // A fresh store shows what reached the file; the shared store's list below shows what
            // stayed in memory.
            EXPECT_EQ (settings::SettingsStore (settingsXml()).getValue (c.key), expected) << "in the file";
            EXPECT_EQ (settings::loadSettingsList (c.key).joinIntoString ("\n"), expected) << "in memory";
        }
    }

    TEST_F (SettingsStoreTest, LockFileIsMadeBesideTheSettingsFileOnFirstWrite)
    {
        const auto lockFile = settingsXml().getSiblingFile ("settings.xml.lock");
        EXPECT_FALSE (lockFile.exists());

        settings::writeFlag (keys::tooltips, false);

        EXPECT_TRUE (lockFile.existsAsFile());
        // The store reports the same lock-file path that OtherProcessLock takes in the other
        // tests.
        EXPECT_EQ (settings::settingsFile().getLockFile(), lockFile);
    }

    // Each unreadable file reads as empty. On the first write its exact bytes move to
    // settings.xml.bad, and the settings file is rewritten with only the new key.
    TEST_F (SettingsStoreTest, UnreadableFileIsSetAsideBeforeTheFirstWrite)
    {
        const auto original = fileWithValues ({ { "favourites", "U:Keep me\nF:Warm Bus" }, { "hiddenPresets", "Air" } }).toStdString();
        auto oneBadByte = original;
        // 0xC3 is a UTF-8 lead byte that needs a continuation byte; the following 'V' is not one,
        // so the text is invalid UTF-8.
        oneBadByte[original.find ("<VALUE")] = '\xc3';

        struct Case { const char* what; std::string bytes; };
        const Case cases[] = {
            { "one bad byte", oneBadByte },
            { "truncated", original.substr (0, original.size() / 2) },
            { "document type", "<!DOCTYPE x [<!ENTITY a \"&a;\">]>\n" + original },
            { "empty", {} },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // Each case starts without a config folder or store, so no .bad file from an earlier
            // case is in the way.
            folders.config.deleteRecursively();
            settings::releaseSettingsStore();

            settingsXml().getParentDirectory().createDirectory();
            // (JUCE's replaceWithData deletes the file when given no bytes.)
            ASSERT_TRUE (c.bytes.empty() ? settingsXml().create().wasOk()
                                         : settingsXml().replaceWithData (c.bytes.data(), c.bytes.size()));
            juce::MemoryBlock before;
            // The bytes on disk before the first read are kept to compare with the set-aside copy.
            settingsXml().loadFileAsData (before);

            EXPECT_TRUE (settings::loadSettingsList (keys::favourites).isEmpty());

            settings::settingsFile().setValue (keys::lastUpdateCheck, "42");

            const auto aside = settingsXml().getSiblingFile ("settings.xml.bad");
            ASSERT_TRUE (aside.existsAsFile());
            juce::MemoryBlock asideBytes;
            aside.loadFileAsData (asideBytes);
            EXPECT_EQ (asideBytes, before);
            EXPECT_EQ (settingsXml().loadFileAsString(), fileWithValues ({ { "lastUpdateCheck", "42" } }));
        }
    }

    TEST_F (SettingsStoreTest, AnEarlierSetAsideCopyIsNeverReplaced)
    {
        writeSettingsFile ("first broken");
        settings::settingsFile().setValue (keys::tooltips, false);
        // Released so the second broken file is read fresh rather than served from memory.
        settings::releaseSettingsStore();

        writeSettingsFile ("second broken");
        settings::settingsFile().setValue (keys::tooltips, true);

        EXPECT_EQ (settingsXml().getSiblingFile ("settings.xml.bad").loadFileAsString(), "first broken");
        // The existing .bad copy is kept, and the newer broken file goes to the next free name,
        // .bad2.
        EXPECT_EQ (settingsXml().getSiblingFile ("settings.xml.bad2").loadFileAsString(), "second broken");
    }

    TEST_F (SettingsStoreTest, DeeplyNestedSettingsFileIsRefusedWithoutCrashing)
    {
        std::string text ("<PROPERTIES>");

        // 200000 unclosed nested tags. The read falls back to the default tooltips value of true
        // instead of crashing.
        for (int i = 0; i < 200000; ++i)
            text += "<a>";

        settingsXml().getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsXml().replaceWithData (text.data(), text.size()));

        EXPECT_TRUE (settings::readFlag (keys::tooltips));
    }

    TEST_F (SettingsStoreTest, ValueStoredAsXmlByJuceIsReadBack)
    {
        writeSettingsFile ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"updateUrl\"><feed a=\"1\"/></VALUE></PROPERTIES>");

        // A value stored as a child element comes back as its XML text.
        EXPECT_EQ (settings::settingsFile().getValue (keys::updateUrl), "<feed a=\"1\"/>");
    }

    // Another process holds the file lock while a job thread writes. Reads on this thread must
    // return quickly from memory and not queue behind the stuck write. Once unlocked, the write
    // must still reach the file.
    TEST_F (SettingsStoreTest, AWriteWaitingForAnotherProcessesLockKeepsNoReaderWaiting)
    {
        struct Case
        {
            const char* what;
            const char* key;
            std::function<void()> write; // on another thread, as the update check's job writes
            juce::String expected;
        };

        const Case cases[] = {
            { "a value, then saveIfNeeded under the store's lock", keys::lastUpdateCheck,
              [] {
                  auto& store = settings::settingsFile();
                  store.setValue (keys::lastUpdateCheck, "1700000000000");
                  // saveIfNeeded then waits for the file lock while holding the store's own lock.
                  // This is the case where a reader taking that lock would block.
                  const juce::ScopedLock sl (store.getLock());
                  store.saveIfNeeded();
              },
              "1700000000000" },
            { "a list changed against the newest file", keys::favourites,
              [] { settings::updateSettingsList (keys::favourites, [] (juce::StringArray& list) { list.add ("U:Mine"); }); },
              "U:Mine" },
        };

        // A used account: the file and its lock file exist.
        settings::writeFlag (keys::tooltips, false);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            OtherProcessLock otherProcess (settingsXml().getSiblingFile ("settings.xml.lock"));
            ASSERT_TRUE (otherProcess.isLocked);

            std::thread job (c.write);

            // Until the job is at work: its value is in memory, or it holds the store's lock.
            auto& store = settings::settingsFile();
            // Stops when the job holds the store's lock (tryLock fails) or its value is already in
            // memory. The 300 ms cap ends the wait even if neither is seen.
            for (const auto until = juce::Time::getMillisecondCounter() + 300; juce::Time::getMillisecondCounter() < until;)
            {
                // The try-lock is released at the end of each pass, so the job is never held up by
                // this loop.
                const juce::ScopedTryLock tryLock (store.getLock());

                if (! tryLock.isLocked() || store.getValue (c.key) == c.expected)
                    break;

                juce::Thread::sleep (1);
            }

            const auto started = juce::Time::getMillisecondCounterHiRes();
            const auto tooltips = settings::readFlag (keys::tooltips);
            const auto analyzer = settings::analyzerMode();
            const auto readMs = juce::Time::getMillisecondCounterHiRes() - started;

            otherProcess.unlock();
            job.join();

            // The lock wait is 2 s: a read that waited for it takes far longer than this bound.
            EXPECT_LT (readMs, 500.0);
            // false comes from the write made before the loop, and analyzer mode was never set, so
            // it reads its default of 2.
            EXPECT_FALSE (tooltips);
            EXPECT_EQ (analyzer, 2);
            EXPECT_EQ (settings::SettingsStore (settingsXml()).getValue (c.key), c.expected)
                << "the write waited for the lock and was not lost";
        }
    }
}
