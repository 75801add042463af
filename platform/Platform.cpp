#include "platform/Platform.h"

namespace tessara
{
Platform::Platform (juce::AudioProcessor&, juce::AudioProcessorValueTreeState& tree, juce::UndoManager&)
    : apvts (tree)
{
}

void Platform::getState (juce::MemoryBlock& dest)
{
    if (auto xml = apvts.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, dest);
}

void Platform::setState (const void* data, int size)
{
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (data, size))
        if (xml->getTagName() == apvts.state.getType().toString())
            apvts.replaceState (juce::ValueTree::fromXml (*xml));
}
} // namespace tessara
