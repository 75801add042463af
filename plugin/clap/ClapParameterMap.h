// Presents the processor's parameters to CLAP hosts: stable ids, info, and the host's value domain.
// Continuous parameters travel as JUCE's normalised value (0..1, so skewed ranges automate as they do
// in the VST3 module); choices and switches travel as their step index, as stepped CLAP values must.
#pragma once

#include "plugin/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace brisal::clap
{
class ClapParameterMap
{
public:
    struct Entry
    {
        Id id = invalidId;
        juce::AudioProcessorParameter* parameter = nullptr;
        int stepCount = 0; // number of values of a stepped parameter; 0 for a continuous one
        bool isBypass = false;
    };

    explicit ClapParameterMap (juce::AudioProcessor&);

    /** The CLAP id of a parameter id text; stays the same for every build of the module. */
    static Id idForParameterId (const juce::String& parameterId) noexcept;

    int size() const noexcept { return static_cast<int> (entries.size()); }
    const Entry* entryAtIndex (int index) const noexcept;
    const Entry* entryForId (Id) const noexcept;
    const Entry* entryForParameterIndex (int parameterIndex) const noexcept;

    /** False when two parameter id texts map to the same CLAP id: the module must not ship like that. */
    bool hasUniqueIds() const noexcept { return idsAreUnique; }

    double toHostValue (const Entry&, float normalised) const noexcept;
    float toNormalised (const Entry&, double hostValue) const noexcept;

    void fillInfo (const Entry&, ParamInfo&) const;
    bool valueToText (const Entry&, double hostValue, char* text, std::uint32_t capacity) const;
    bool textToValue (const Entry&, const char* text, double& hostValue) const;

private:
    std::vector<Entry> entries;          // host order (the processor's parameter order)
    std::vector<int> entryIndicesById;   // indices into entries, sorted by id
    bool idsAreUnique = true;
};
} // namespace brisal::clap
