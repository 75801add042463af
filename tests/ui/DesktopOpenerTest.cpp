/*
 * Tests the vemo::desktop openers for folders, documents and links by putting a shell script named
 * xdg-open at the head of PATH. The script appends each argument it gets to a log file, sleeps,
 * and exits with a chosen status; the test then reads the log back. waitForResult starts an opener
 * with a completion that stores its bool, then pumps the message loop until that value arrives or
 * the limit passes. The last test swaps the launcher through setLauncherForTests to count
 * launches, and clears it again at the end.
 */
#include "ui/DesktopOpener.h"

#include "../platform/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
// Puts a stand-in xdg-open first on PATH that records its arguments, one per line, and ends with the
// given status; the real launch path (spawn, watch, report) runs unchanged.
class FakeXdgOpen
{
public:
    explicit FakeXdgOpen (int exitStatus, int runSeconds = 0)
    {
        // Names a fresh path in the temp directory, which the next line turns into a folder that
        // holds both the script and its log.
        folder = juce::File::createTempFile ("-xdg");
        folder.createDirectory();
        log = folder.getChildFile ("arguments.txt");
        auto script = folder.getChildFile ("xdg-open");
        // printf writes each argument on its own line, so an argument with spaces, quotes or
        // semicolons still shows up as exactly one log line. The log path is single-quoted into
        // the script.
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.getFullPathName()
                                + "'; done\nsleep " + juce::String (runSeconds) + "\nexit " + juce::String (exitStatus)
                                + "\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        // The old PATH is kept, or an empty string if it is unset, so the destructor can restore
        // it. The folder goes in front so that its xdg-open is found before any other.
        const char* path = std::getenv ("PATH");
        savedPath = path != nullptr ? path : "";
        ::setenv ("PATH", (folder.getFullPathName() + ":" + juce::String (savedPath)).toRawUTF8(), 1);
    }

    // PATH is restored before the folder is removed, so no later lookup can find a script that no
    // longer exists.
    ~FakeXdgOpen()
    {
        ::setenv ("PATH", savedPath.c_str(), 1);
        folder.deleteRecursively();
    }

    // trimEnd drops the newline after the last argument, so fromLines gives no empty trailing
    // entry.
    juce::StringArray arguments() const { return juce::StringArray::fromLines (log.loadFileAsString().trimEnd()); }

    juce::File folder, log;

private:
    std::string savedPath;
};

// Returns an empty optional if the completion is not called within maxMs. The loop counts nominal
// 20 ms steps, so the default of 5000 allows at most 250 pump calls.
std::optional<bool> waitForResult (std::function<void (vemo::desktop::Completion)> start, int maxMs = 5000)
{
    std::optional<bool> result;
    start ([&result] (bool opened) { result = opened; });
    for (int waited = 0; ! result.has_value() && waited < maxMs; waited += 20)
        pumpMessagesFor (20);
    return result;
}
} // namespace

TEST (DesktopOpener, HandsTheTargetOverAsOneArgumentWithoutAShell)
{
    FakeXdgOpen fake (0);
    // A directory name full of shell syntax: command substitution, backticks and a semicolon. If
    // any shell read it, touch would create a file named pwned, which the last two checks look for
    // in both places.
    const auto tricky = fake.folder.getChildFile ("a \"$(touch pwned)\" `id` ;b");
    ASSERT_TRUE (tricky.createDirectory());

    EXPECT_EQ (waitForResult ([&] (auto done) { vemo::desktop::openFolder (tricky, done); }), true);
    EXPECT_EQ (fake.arguments(), juce::StringArray (tricky.getFullPathName()));
    EXPECT_FALSE (fake.folder.getChildFile ("pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST (DesktopOpener, AFailingOrMissingLauncherReportsFailure)
{
    {
        // The script exits with status 3, which must come back as false. The link, with its query
        // and ampersand, must still reach the script as one argument.
        FakeXdgOpen fake (3);
        EXPECT_EQ (waitForResult ([] (auto done) { vemo::desktop::openLink ("https://example.org/a?b=1&c", done); }),
                   false);
        EXPECT_EQ (fake.arguments(), juce::StringArray ("https://example.org/a?b=1&c"));
    }

    // PATH is pointed at a directory that does not exist, so no xdg-open can be found and the
    // opener must report false. The saved PATH is put back afterwards.
    const char* path = std::getenv ("PATH");
    const std::string saved = path != nullptr ? path : "";
    ::setenv ("PATH", "/nonexistent", 1);
    EXPECT_EQ (waitForResult ([] (auto done) { vemo::desktop::openLink ("https://example.org", done); }), false);
    ::setenv ("PATH", saved.c_str(), 1);
}

TEST (DesktopOpener, AViewerStillRunningCountsAsOpened)
{
    // The script exits with status 1, but only after 6 seconds, longer than the 5000 ms wait. A
    // true result inside that window shows that a launcher still running counts as opened.
    FakeXdgOpen fake (1, 6);
    const auto document = fake.folder.getChildFile ("manual.pdf");
    document.replaceWithText ("%PDF");
    EXPECT_EQ (waitForResult ([&] (auto done) { vemo::desktop::openDocument (document, done); }, 5000), true);
}

TEST (DesktopOpener, RefusesTargetsOfTheWrongKindWithoutALaunch)
{
    int launches = 0;
    // The launcher is replaced by a lambda that counts calls and reports success, so no process is
    // started.
    vemo::desktop::setLauncherForTests ([&launches] (const juce::String&, vemo::desktop::Completion done) {
        ++launches;
        done (true);
    });

    const auto folder = juce::File::createTempFile ("-opener");
    folder.createDirectory();
    const auto file = folder.getChildFile ("file.brisal");
    file.replaceWithText ("x");

    struct Case
    {
        std::function<void (vemo::desktop::Completion)> start;
        bool expected;
    };
    // Refused cases: a file passed as a folder, a missing folder, a folder passed as a document, a
    // file scheme, a scheme with nothing after it, a space in the link, and a leading dash. The
    // upper-case HTTPS scheme is accepted.
    const Case cases[] = {
        { [&] (auto d) { vemo::desktop::openFolder (file, d); }, false },
        { [&] (auto d) { vemo::desktop::openFolder (folder.getChildFile ("missing"), d); }, false },
        { [&] (auto d) { vemo::desktop::openFolder (folder, d); }, true },
        { [&] (auto d) { vemo::desktop::openDocument (folder, d); }, false },
        { [&] (auto d) { vemo::desktop::openDocument (file, d); }, true },
        { [] (auto d) { vemo::desktop::openLink ("file:///etc/passwd", d); }, false },
        { [] (auto d) { vemo::desktop::openLink ("https://", d); }, false },
        { [] (auto d) { vemo::desktop::openLink ("https://a.b/x y", d); }, false },
        { [] (auto d) { vemo::desktop::openLink ("-https://a.b", d); }, false },
        { [] (auto d) { vemo::desktop::openLink ("HTTPS://a.b/dl", d); }, true },
    };
    int expectedLaunches = 0;
    for (const auto& c : cases)
    {
        EXPECT_EQ (waitForResult (c.start), c.expected);
        expectedLaunches += c.expected ? 1 : 0;
    }
    // Three cases expect true, so launches must be 3. Every refused target must fail without
    // reaching the launcher.
    EXPECT_EQ (launches, expectedLaunches);

    // An empty function clears the hook.
    vemo::desktop::setLauncherForTests ({});
    folder.deleteRecursively();
}
