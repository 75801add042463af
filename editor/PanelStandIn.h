// Holds the control panel's place in the editor until the image-skinned panel is built: the same
// surface the editor uses (callbacks, value writes on the EDIT targets, learn marks, analyser mode),
// drawn as a plain dark plate of the shipped layout's size.
#pragma once

#include "engine/BrisalProcessor.h"
#include "engine/ParameterLayout.h"
#include "platform/MidiCcMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <vector>

// Offers the member set the editor calls on a panel. Several members only record their arguments
// in public fields instead of drawing them.
class PanelStandIn : public juce::Component
{
public:
    explicit PanelStandIn (BrisalProcessor& p) : processor (p) { setOpaque (true); }

    std::function<void (const juce::String& parameterId)> onControlMenu;
    std::function<void()> onQuickTour;
    std::function<juce::String (const juce::String& parameterId)> helpTextFor;

    // Fixed, and independent of the layout document.
    static juce::Point<int> layoutSize() { return { 1092, 525 }; }

    // Records only the ID; the position is ignored.
    void showValueEditor (const juce::String& parameterId, juce::Point<float>) { lastValueEditorId = parameterId; }
    // Modes outside 0..2 are clamped.
    void setAnalyzerMode (int mode) { analyzerMode = juce::jlimit (0, 2, mode); }
    int getAnalyzerMode() const noexcept { return analyzerMode; }

    void setLearnMarks (const juce::String& target, std::vector<tessara::MidiCcMap::Mapping> mappings)
    {
        learnTarget = target;
        learnedMappings = std::move (mappings);
    }

    juce::Rectangle<int> sectionBounds (int section) const
    {
        // Sections 0..5 all get the same box, the plate inset by 20 on each side.
        return section >= 0 && section <= 5 ? getLocalBounds().reduced (20) : juce::Rectangle<int>();
    }

    int editSide() const
    {
        // Stereo mode 0 forces side 0 whatever stereoEdit holds; otherwise the stored side,
        // rounded and clamped to 0..2.
        const auto stereoMode = juce::jlimit (0, 2, juce::roundToInt (raw ("stMode")));
        return stereoMode == 0 ? 0 : juce::jlimit (0, 2, juce::roundToInt (raw ("stereoEdit")));
    }

    juce::String editSideId (const juce::String& id) const
    {
        const auto* twin = brisal::secondChannelParamId (id);
        // Side 2 redirects an ID to its second-channel twin when one exists.
        return editSide() == 2 && twin != nullptr ? juce::String (twin) : id;
    }

    std::vector<juce::RangedAudioParameter*> targetParameters (const juce::String& id) const
    {
        std::vector<juce::RangedAudioParameter*> targets;
        const auto* twin = brisal::secondChannelParamId (id);

        // Side 1 writes both the ID and its twin; an ID without a twin always writes alone.
        if (twin != nullptr && editSide() == 1)
        {
            targets.push_back (processor.apvts.getParameter (id));
            targets.push_back (processor.apvts.getParameter (twin));
        }
        else
        {
            targets.push_back (processor.apvts.getParameter (editSideId (id)));
        }

        // IDs that the state holds no parameter for are dropped, so writes skip them.
        targets.erase (std::remove (targets.begin(), targets.end(), nullptr), targets.end());
        return targets;
    }

    void setParameterValue (const juce::String& id, float normalised)
    {
        for (auto* parameter : targetParameters (id))
        {
            // Each parameter gets its own begin, set and end gesture, with the value clamped to
            // 0..1.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
            parameter->endChangeGesture();
        }
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff0d1216)); }

    juce::String lastValueEditorId;
    juce::String learnTarget;
    std::vector<tessara::MidiCcMap::Mapping> learnedMappings;

private:
    float raw (const char* id) const
    {
        auto* value = processor.apvts.getRawParameterValue (id);
        // An unknown ID reads 0, which makes editSide return 0.
        return value != nullptr ? value->load() : 0.0f;
    }

    BrisalProcessor& processor;
    int analyzerMode = 0;
};
