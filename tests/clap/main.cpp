// Test entry of the CLAP host tests: JUCE's message manager exists for the processors the tests make
// directly; the module under test runs its own copy of JUCE.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
