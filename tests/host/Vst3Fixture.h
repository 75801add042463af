// A VST3 host in a test: JUCE's own VST3 hosting loads the built module and creates an instance,
// as a DAW does on scan and insert.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

namespace testhost
{
inline constexpr double kRate = 48000.0;
inline constexpr int kBlock = 256;

class Vst3Fixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { juceInit() = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { juceInit().reset(); }

    void SetUp() override
    {
        formats.addFormat (new juce::VST3PluginFormat());
        juce::OwnedArray<juce::PluginDescription> found;
        formats.getFormat (0)->findAllTypesForFile (found, BRISAL_VST3_PATH);
        ASSERT_EQ (found.size(), 1) << "no plug-in in " << BRISAL_VST3_PATH;
        description = *found[0];
        instance = createInstance();
        ASSERT_NE (instance, nullptr);
    }

    void TearDown() override
    {
        instance.reset();
        // Let the module's own message thread settle before the next instance.
        pumpMessages (50);
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto created = formats.createPluginInstance (description, kRate, kBlock, error);
        EXPECT_NE (created, nullptr) << error;
        return created;
    }

    static void pumpMessages (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    juce::AudioProcessorParameter* parameterNamed (const juce::String& name) const
    {
        for (auto* p : instance->getParameters())
            if (p->getName (64) == name)
                return p;
        return nullptr;
    }

    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;

private:
    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI>& juceInit()
    {
        static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
        return init;
    }
};
} // namespace testhost
