/*
 * Opens web links, documents and folders by spawning xdg-open directly, with the checked target as
 * its single argument and its standard streams on /dev/null. A failed check or a failed spawn
 * posts false to the message thread. A started child goes to the ChildWatcher singleton, which
 * polls it with waitpid every 50 ms and calls its completion once: with the exit result, or with
 * true once it has run for three seconds. A watched child stays in the list after that report
 * until it is reaped. A launcher set for tests replaces the spawn entirely.
 */
#include "ui/DesktopOpener.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so that xdg-open inherits the host's environment.
extern char** environ;

namespace vemo::desktop
{
namespace
{
// xdg-open hands most targets over and ends at once; one still running after this long has a viewer open.
constexpr int kAssumeOpenedAfterMs = 3000;
constexpr int kPollMs = 50;

// Reaps launched xdg-open processes from the message thread without ever blocking it.
class ChildWatcher : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    ~ChildWatcher() override
    {
        stopTimer();
        clearSingletonInstance();
    }

    void watch (pid_t pid, Completion whenDone)
    {
        // The start time comes from the millisecond counter; the unsigned subtraction in
        // timerCallback still gives the right age when the counter wraps.
        children.push_back ({ pid, juce::Time::getMillisecondCounter(), std::move (whenDone) });
        if (! isTimerRunning())
            startTimer (kPollMs);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ChildWatcher)

private:
    struct Child
    {
        pid_t pid;
        juce::uint32 startedMs;
        Completion whenDone; // emptied once reported
    };

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounter();
        for (auto it = children.begin(); it != children.end();)
        {
            int status = 0;
            // WNOHANG returns 0 while the child still runs, so the message thread never waits
            // here.
            const auto reaped = ::waitpid (it->pid, &status, WNOHANG);
            if (reaped == it->pid || (reaped < 0 && errno == ECHILD))
            {
                // ECHILD: the host reaps its children itself, so the status is unknown; nothing says it failed.
                const bool opened = reaped < 0 || (WIFEXITED (status) && WEXITSTATUS (status) == 0);
                report (*it, opened);
                it = children.erase (it);
                continue;
            }
            // Example: a child started at 1000 ms and still running at 4000 ms is reported as
            // opened, but it stays listed so it is still reaped when it exits.
            if (it->whenDone != nullptr && now - it->startedMs >= (juce::uint32) kAssumeOpenedAfterMs)
                report (*it, true);
            ++it;
        }
        if (children.empty())
            stopTimer();
    }

    static void report (Child& child, bool opened)
    {
        // std::exchange empties the completion first, so a child reported early is not reported
        // again when it exits.
        if (auto done = std::exchange (child.whenDone, nullptr))
            done (opened);
    }

    std::vector<Child> children;
};

JUCE_IMPLEMENT_SINGLETON (ChildWatcher)

void postResult (Completion whenDone, bool opened)
{
    if (whenDone != nullptr)
        juce::MessageManager::callAsync ([whenDone = std::move (whenDone), opened] { whenDone (opened); });
}

void launchXdgOpen (const juce::String& target, Completion whenDone)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Descriptors 0 to 2 are reopened on /dev/null so xdg-open neither reads the host's input nor
    // writes to its terminal.
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    const std::string program = "xdg-open";
    const std::string argument = target.toStdString();
    // The argv pointers point into the two strings, which outlive the spawn call.
    char* argv[] = { const_cast<char*> (program.c_str()), const_cast<char*> (argument.c_str()), nullptr };

    pid_t pid = 0;
    // posix_spawnp looks xdg-open up on PATH and reports failure through its return value, not
    // through errno.
    const auto error = ::posix_spawnp (&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&actions);

    if (error != 0)
        postResult (std::move (whenDone), false);
    else
        ChildWatcher::getInstance()->watch (pid, std::move (whenDone));
}

Launcher& testLauncher()
{
    static Launcher launcher;
    return launcher;
}

void launch (const juce::String& target, Completion whenDone)
{
    if (auto& fake = testLauncher())
        fake (target, std::move (whenDone));
    else
        launchXdgOpen (target, std::move (whenDone));
}

bool hasControlOrSpace (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= 0x20 || *p == 0x7f)
            return true;
    return false;
}
} // namespace

void openLink (const juce::String& address, Completion whenDone)
{
    const auto lower = address.toLowerCase();
    const bool isWebAddress = (lower.startsWith ("https://") && address.length() > 8)
                              || (lower.startsWith ("http://") && address.length() > 7);
    if (! isWebAddress || hasControlOrSpace (address))
        return postResult (std::move (whenDone), false);
    launch (address, std::move (whenDone));
}

void openDocument (const juce::File& file, Completion whenDone)
{
    if (! file.existsAsFile())
        return postResult (std::move (whenDone), false);
    launch (file.getFullPathName(), std::move (whenDone));
}

void openFolder (const juce::File& folder, Completion whenDone)
{
    if (! folder.isDirectory())
        return postResult (std::move (whenDone), false);
    launch (folder.getFullPathName(), std::move (whenDone));
}

void setLauncherForTests (Launcher launcher)
{
    testLauncher() = std::move (launcher);
}
} // namespace vemo::desktop
