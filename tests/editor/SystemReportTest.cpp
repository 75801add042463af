// The support report: its nine lines, the set-up line of a fresh instance, that building it only reads,
// and that "Copy system info" really reaches another X client's paste while JUCE's loop runs.
#include "editor/SystemReport.h"
#include "tests/editor/EditorFixture.h"

using editortest::EditorFixture;

namespace
{
struct SystemReportTest : EditorFixture
{
};

juce::StringArray filesUnder (const juce::File& root)
{
    juce::StringArray files;

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
        files.add (entry.getFile().getFullPathName() + " " + juce::String (entry.getFileSize()));

    files.sort (false);
    return files;
}
} // namespace

TEST_F (SystemReportTest, HasNineLinesAndTheSetupOfAFreshInstance)
{
    const auto report = tessara::ui::systemInfoReport (processor);
    const auto lines = juce::StringArray::fromLines (report);

    EXPECT_EQ (tessara::ui::buildNumber(), 44);
    ASSERT_EQ (lines.size(), 9) << report;
    EXPECT_FALSE (report.endsWith ("\n"));
    EXPECT_TRUE (lines[0].startsWith ("BRISAL 1.0.2 (build 44, ")) << lines[0];

    const auto autoText = processor.apvts.getParameter ("autoGain")->getCurrentValueAsText();
    EXPECT_EQ (lines[6], "Setup: OS 2x, step Fine, range 15 dB, iron 5.0, auto " + autoText + ", mix 100 %");
    EXPECT_TRUE (lines[7].startsWith ("Settings: ")) << lines[7];
    EXPECT_TRUE (lines[8].startsWith ("Log: ")) << lines[8];
    EXPECT_FALSE (report.contains (folders.home.getFullPathName())) << report;
}

TEST_F (SystemReportTest, BuildingItChangesNoParameterSettingOrFile)
{
    vemo::settings::writeFlag (vemo::settings::keys::tooltips, false);
    const auto stateBefore = processor.apvts.copyState().toXmlString();
    const auto filesBefore = filesUnder (folders.home);
    const auto settingsBefore = vemo::settings::settingsFilePath().loadFileAsString();

    for (int i = 0; i < 3; ++i)
        (void) tessara::ui::systemInfoReport (processor);

    EXPECT_EQ (processor.apvts.copyState().toXmlString(), stateBefore);
    EXPECT_EQ (filesUnder (folders.home), filesBefore);
    EXPECT_EQ (vemo::settings::settingsFilePath().loadFileAsString(), settingsBefore);
}

TEST_F (SystemReportTest, CopySystemInfoIsPastedByAnotherXClient)
{
    if (juce::File ("/usr/bin/xclip").existsAsFile() == false)
        GTEST_SKIP() << "xclip is installed by scripts/install-deps.sh";

    markTourSeen();
    auto editor = open();
    editortest::rowNamed (editortest::rowsOf (editor->buildMainMenu()), "Copy system info").action();
    pumpMessagesFor (50);

    // The selection is answered from JUCE's loop, so keep it running while the other client reads.
    // The X server can turn down the first request while JUCE's window is still settling: ask again.
    const auto expected = tessara::ui::systemInfoReport (processor);
    juce::String pasted;

    for (int attempt = 0; attempt < 5 && pasted != expected; ++attempt)
    {
        juce::ChildProcess paste;
        ASSERT_TRUE (paste.start (juce::StringArray { "/usr/bin/xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING" }));

        for (int i = 0; i < 500 && paste.isRunning(); ++i)
            pumpMessagesFor (10);

        pasted = paste.readAllProcessOutput();
        pumpMessagesFor (50);
    }

    EXPECT_EQ (pasted, expected);
}
