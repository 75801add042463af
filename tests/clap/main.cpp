// Test entry of the CLAP host tests: JUCE's message manager exists for the processors the tests make
// directly; the module under test runs its own copy of JUCE. Settings and presets of both go to
// temporary user folders, never to the account running the tests.
#include "tests/platform/TemporaryUserFolders.h"
#include "tests/support/QuietSettings.h"
#include "tests/support/XWindowAtoms.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    TemporaryUserFolders folders;
    testsettings::writeQuietSettingsFile();
    testx::makeWindowManagerAtoms();
    testx::answerXErrorsAsAHostDoes();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
