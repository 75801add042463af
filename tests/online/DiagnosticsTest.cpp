/*
 * Checks the diagnostics report a processor gives. The report is six lines covering build, host,
 * system, CPU and memory, audio state and bus layout, plus the settings and log paths. Those paths
 * use $XDG_CONFIG_HOME, $XDG_DOCUMENTS_DIR or ~ in place of the user's own folders. Each test
 * builds fresh TemporaryUserFolders before a default BrisalProcessor, and the path tests expect
 * the config and home folders those create.
 */
#include "engine/BrisalProcessor.h"
#include "online/Diagnostics.h"
#include "online/LogFolder.h"
#include "tests/platform/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
    // std::regex_match must cover the whole text, so each pattern is anchored at both ends and any
    // extra trailing word fails the match.
    bool matches (const juce::String& text, const char* pattern)
    {
        return std::regex_match (text.toStdString(), std::regex (pattern));
    }

    class DiagnosticsTest : public ::testing::Test
    {
    protected:
        TemporaryUserFolders folders;
        BrisalProcessor processor;
    };

    TEST_F (DiagnosticsTest, SixLinesDescribeBuildSystemAudioAndLayout)
    {
        const auto lines = vemo::online::diagnosticsText (processor, "417");

        ASSERT_EQ (lines.size(), 6);
        EXPECT_EQ (lines[0], "BRISAL 1.0.2 (build 417, CLAP, 64-bit, built " + vemo::online::buildDate() + ")");
        // A three-letter month, a day with no leading zero, then a four-digit year.
        EXPECT_TRUE (matches (vemo::online::buildDate(), "[A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}")) << vemo::online::buildDate();
        EXPECT_TRUE (lines[1].startsWith ("Host: "));
        EXPECT_TRUE (matches (lines[2], "OS: .+ 64-bit")) << lines[2];
        // The AVX2 flag is optional because it depends on the machine; memory is given with one
        // decimal.
        EXPECT_TRUE (matches (lines[3], "CPU: .*, [0-9]+ cores / [0-9]+ threads(, AVX2)?; RAM [0-9]+\\.[0-9] GB")) << lines[3];
        // A processor that was never given a rate reports no rate, buffer 0 and its latency in
        // samples only.
        EXPECT_EQ (lines[4], "Audio: not playing, buffer 0, latency " + juce::String (processor.getLatencySamples()) + " samples");
        EXPECT_EQ (lines[5], "Layout: 2 in / 2 out, sidechain off");
    }

    TEST_F (DiagnosticsTest, AudioLineGivesRateAndLatencyInMilliseconds)
    {
        // With a rate set, the line adds milliseconds: for instance 480 samples at 48000 Hz gives
        // 480 * 1000 / 48000 = 10.00 ms. setNonRealtime adds the offline render note.
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.setNonRealtime (true);
        const auto latency = processor.getLatencySamples();

        EXPECT_EQ (vemo::online::diagnosticsText (processor, "1")[4],
                   "Audio: 48000 Hz, buffer 512, latency " + juce::String (latency) + " samples ("
                       + juce::String (latency * 1000.0 / 48000.0, 2) + " ms), offline render");
    }

    // A bare processor has no wrapper type set, and the report names that case CLAP.
    TEST_F (DiagnosticsTest, UndefinedWrapperIsTheClapModule)
    {
        EXPECT_EQ (vemo::online::wrapperTypeName (processor), "CLAP");
    }

    TEST_F (DiagnosticsTest, PathLinesNameNoUser)
    {
        EXPECT_EQ (vemo::online::logFolder(), folders.config.getChildFile ("Vemo DSP/BRISAL/logs"));
        // The shown paths put the variable's name in place of the config folder, so no user name
        // reaches the report.
        EXPECT_EQ (vemo::online::diagnosticsPaths(),
                   juce::StringArray ({ "Settings: $XDG_CONFIG_HOME/Vemo DSP/BRISAL",
                                        "Log: $XDG_CONFIG_HOME/Vemo DSP/BRISAL/logs/brisal.log" }));

        // Unset, the variable still names the folder it defaults to.
        ::unsetenv ("XDG_CONFIG_HOME");
        EXPECT_EQ (vemo::online::diagnosticsPaths()[0], "Settings: $XDG_CONFIG_HOME/Vemo DSP/BRISAL");
        EXPECT_FALSE (folders.config.exists()) << "paths only, nothing created";
    }

    TEST_F (DiagnosticsTest, PathsAreShortenedByTheirFolder)
    {
        const auto home = folders.home.getFullPathName();
        const auto documents = folders.home.getChildFile ("Docs");
        documents.createDirectory();
        folders.home.getChildFile (".config").createDirectory();
        // Points the documents folder at home/Docs through user-dirs.dirs, so paths under it are
        // shortened to $XDG_DOCUMENTS_DIR.
        folders.home.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");

        struct Case { juce::String path; juce::String expected; };
        const Case cases[] = {
            { folders.config.getFullPathName() + "/Vemo DSP/x.xml", "$XDG_CONFIG_HOME/Vemo DSP/x.xml" },
            { documents.getFullPathName() + "/Vemo DSP/BRISAL/manual.pdf", "$XDG_DOCUMENTS_DIR/Vemo DSP/BRISAL/manual.pdf" },
            { home + "/music/a.wav", "~/music/a.wav" },
            { home, "~" },
            { home + "extra/secret.txt", "secret.txt" }, // a longer name is not inside home
            { "/mnt/other/Vemo DSP/BRISAL", "BRISAL" },
            { "no-separator", "no-separator" },
        };

        // Known folders become their variable, home becomes ~, and anything else keeps only its
        // last name. Home counts only when followed by a separator or the end, so home plus
        // "extra" is treated as outside it.
        for (const auto& c : cases)
            EXPECT_EQ (vemo::online::abbreviatePath (c.path), c.expected) << c.path;
    }
}
