// Test entry: JUCE's message manager and GUI layer exist for the whole run, as they do in a host.
#include "tests/support/XWindowAtoms.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    testx::makeWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
