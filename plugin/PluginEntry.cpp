// The entry every format's client calls to create one plug-in instance.
#include "engine/BrisalProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrisalProcessor();
}
