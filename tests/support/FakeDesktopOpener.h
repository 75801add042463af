// Stands in for the desktop while it lives: records every target handed to the shell-free opener and
// answers each launch from a list of results (opened, when none is left) instead of starting anything.
#pragma once

#include "ui/DesktopOpener.h"

#include <vector>

namespace testsupport
{
struct FakeDesktopOpener
{
    explicit FakeDesktopOpener (std::vector<bool> answers = {}) : results (std::move (answers))
    {
        vemo::desktop::setLauncherForTests ([this] (const juce::String& target, vemo::desktop::Completion done)
        {
            opened.add (target);
            const bool ok = next < results.size() ? results[next++] : true;
            if (done)
                done (ok);
        });
    }

    ~FakeDesktopOpener() { vemo::desktop::setLauncherForTests ({}); }

    FakeDesktopOpener (const FakeDesktopOpener&) = delete;
    FakeDesktopOpener& operator= (const FakeDesktopOpener&) = delete;

    std::vector<bool> results;
    size_t next = 0;
    juce::StringArray opened;
};
} // namespace testsupport
