/*
 * Builds one entry per processor parameter, in the processor's order. Each entry gets a CLAP id
 * hashed from its parameter id text, or from its index as text when it has no id. A second list
 * holds entry indices sorted by id, so lookups by id are binary searches. Value conversion keeps
 * continuous parameters as JUCE's normalised 0..1 and turns discrete and boolean ones into a step
 * index. The info, text and lookup calls all go through that conversion, so the host sees one
 * value domain.
 */
#include "plugin/clap/ClapParameterMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brisal::clap
{
namespace
{
void copyText (const juce::String& source, char* destination, std::size_t capacity)
{
    // A zero capacity returns without writing, so a zero-sized host buffer is left untouched.
    if (capacity == 0)
        return;

    // copyToUTF8 never splits a character and always terminates within the given byte count.
    source.copyToUTF8 (destination, capacity);
}
} // namespace

ClapParameterMap::ClapParameterMap (juce::AudioProcessor& processor)
{
    const auto* bypass = processor.getBypassParameter();

    for (auto* parameter : processor.getParameters())
    {
        Entry entry;
        entry.parameter = parameter;
        entry.isBypass = parameter == bypass;

        // A parameter without an id text is hashed from its index as text, e.g. index 3 becomes
        // "3", so its CLAP id moves if the parameter moves in the list.
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            entry.id = idForParameterId (withId->getParameterID());
        else
            entry.id = idForParameterId (juce::String (parameter->getParameterIndex()));

        // The jmax keeps at least two steps, so a boolean reporting fewer still gets the values 0
        // and 1, and toNormalised's division by stepCount - 1 never sees zero.
        if (parameter->isDiscrete() || parameter->isBoolean())
            entry.stepCount = juce::jmax (2, parameter->getNumSteps());

        entries.push_back (entry);
    }

    entryIndicesById.resize (entries.size());

    for (size_t i = 0; i < entries.size(); ++i)
        entryIndicesById[i] = static_cast<int> (i);

    // Sorting indices rather than entries keeps entries in host order while entryForId can still
    // binary search by id.
    std::sort (entryIndicesById.begin(), entryIndicesById.end(),
               [this] (int a, int b) { return entries[(size_t) a].id < entries[(size_t) b].id; });

    // After sorting, equal ids sit next to each other, so one pass over adjacent pairs finds every
    // collision.
    for (size_t i = 1; i < entryIndicesById.size(); ++i)
        if (entries[(size_t) entryIndicesById[i - 1]].id == entries[(size_t) entryIndicesById[i]].id)
            idsAreUnique = false;

    jassert (idsAreUnique);
}

Id ClapParameterMap::idForParameterId (const juce::String& parameterId) noexcept
{
    // 32-bit FNV-1a over the UTF-8 text, kept below the reserved invalid id.
    std::uint32_t hash = 2166136261u;

    for (auto* c = parameterId.toRawUTF8(); *c != 0; ++c)
    {
        hash ^= static_cast<std::uint8_t> (*c);
        hash *= 16777619u;
    }

    return hash & 0x7fffffffu;
}

const ClapParameterMap::Entry* ClapParameterMap::entryAtIndex (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, size()) ? &entries[(size_t) index] : nullptr;
}

const ClapParameterMap::Entry* ClapParameterMap::entryForId (Id id) const noexcept
{
    // lower_bound finds the first sorted index whose id is not below the wanted one; the check
    // below turns a different id or the end into nullptr.
    const auto found = std::lower_bound (entryIndicesById.begin(), entryIndicesById.end(), id,
                                         [this] (int index, Id wanted) { return entries[(size_t) index].id < wanted; });

    if (found == entryIndicesById.end() || entries[(size_t) *found].id != id)
        return nullptr;

    return &entries[(size_t) *found];
}

const ClapParameterMap::Entry* ClapParameterMap::entryForParameterIndex (int parameterIndex) const noexcept
{
    // The processor's parameter indices are its flat list positions, which is the order of entries.
    auto* entry = entryAtIndex (parameterIndex);
    // A parameter whose reported index differs from its list position gets nullptr rather than
    // another parameter's entry.
    return entry != nullptr && entry->parameter->getParameterIndex() == parameterIndex ? entry : nullptr;
}

double ClapParameterMap::toHostValue (const Entry& entry, float normalised) const noexcept
{
    // The input is clamped before scaling; e.g. a five-step parameter at 0.6 gives round(0.6 * 4)
    // = round(2.4) = 2.
    const auto clamped = static_cast<double> (juce::jlimit (0.0f, 1.0f, normalised));

    if (entry.stepCount == 0)
        return clamped;

    return std::round (clamped * (entry.stepCount - 1));
}

float ClapParameterMap::toNormalised (const Entry& entry, double hostValue) const noexcept
{
    if (! std::isfinite (hostValue))
        hostValue = 0.0;

    if (entry.stepCount == 0)
        return static_cast<float> (juce::jlimit (0.0, 1.0, hostValue));

    // Stepped values are whole numbers; a host's value is truncated to its step, as the ABI defines.
    const auto lastStep = entry.stepCount - 1;
    // The small epsilon keeps a value just under a whole number on that step, e.g. 1.9999999999
    // gives floor(2.0000000009) = 2. With five steps that is 2 / 4 = 0.5, and out-of-range steps
    // clamp to 0..lastStep.
    const auto step = juce::jlimit (0, lastStep, static_cast<int> (std::floor (hostValue + 1.0e-9)));
    return static_cast<float> (step) / static_cast<float> (lastStep);
}

void ClapParameterMap::fillInfo (const Entry& entry, ParamInfo& info) const
{
    // Zeroing the struct clears the flags, so the bits below can be OR'd in, and leaves every
    // field not set here at zero.
    std::memset (&info, 0, sizeof (info));
    info.id = entry.id;
    info.cookie = nullptr;

    if (entry.stepCount > 0)
        info.flags |= paramIsStepped;

    if (entry.parameter->isAutomatable())
        info.flags |= paramIsAutomatable;

    if (entry.isBypass)
        info.flags |= paramIsBypass;

    // The name is requested at one character less than the buffer, leaving room for the
    // terminator.
    copyText (entry.parameter->getName (static_cast<int> (nameCapacity) - 1), info.name, nameCapacity);
    info.module[0] = 0;
    info.minValue = 0.0;
    // A stepped range runs from 0 to stepCount - 1, e.g. 0..2 for three choices; continuous
    // parameters use 0..1 as their normalised value.
    info.maxValue = entry.stepCount > 0 ? static_cast<double> (entry.stepCount - 1) : 1.0;
    info.defaultValue = toHostValue (entry, entry.parameter->getDefaultValue());
}

bool ClapParameterMap::valueToText (const Entry& entry, double hostValue, char* text, std::uint32_t capacity) const
{
    if (text == nullptr || capacity == 0)
        return false;

    // The host value is turned back into a normalised value before the parameter formats it,
    // limited to capacity - 1 characters.
    const auto shown = entry.parameter->getText (toNormalised (entry, hostValue), static_cast<int> (capacity) - 1);
    copyText (shown, text, capacity);
    return true;
}

bool ClapParameterMap::textToValue (const Entry& entry, const char* text, double& hostValue) const
{
    if (text == nullptr)
        return false;

    const auto normalised = entry.parameter->getValueForText (juce::String::fromUTF8 (text));
    // getValueForText yields a normalised value, which is converted to a step index for stepped
    // parameters or kept as is for continuous ones.
    hostValue = toHostValue (entry, normalised);
    return true;
}
} // namespace brisal::clap
