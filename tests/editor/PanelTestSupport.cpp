/*
 * Gives panel tests a live panel on a real processor, a record of host gestures, and ways to drive
 * the panel. GestureLog listens to every parameter of the processor from its construction to its
 * destruction and appends one entry for each gesture begin or end. touchedIds and
 * everyBeginHasItsEnd only read that list. PanelFixture builds each mouse event with the position
 * of the last press as its mouse-down point, so press must come before the dragTo and release
 * calls of one gesture. set pushes a value and then ticks so the panel redraws from it.
 */
#include "PanelTestSupport.h"

#include <algorithm>
#include <set>

namespace paneltest
{
GestureLog::GestureLog (BrisalProcessor& p) : processor (p)
{
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

GestureLog::~GestureLog()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

void GestureLog::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[parameterIndex]);
    // A parameter that is not a RangedAudioParameter has no ID, so its index, as text, stands in
    // for one.
    entries.push_back ({ p != nullptr ? p->getParameterID() : juce::String (parameterIndex), gestureIsStarting });
}

std::vector<juce::String> GestureLog::touchedIds() const
{
    std::set<juce::String> ids;
    for (auto& e : entries)
        ids.insert (e.id);
    // The set removes duplicates, so each ID appears once and in sorted order, not in the order
    // the gestures arrived.
    return { ids.begin(), ids.end() };
}

bool GestureLog::everyBeginHasItsEnd() const
{
    std::map<juce::String, int> open;
    for (auto& e : entries)
    {
        // A running count for each ID: for example end then begin for one ID gives -1 at the first
        // entry and fails, even though the totals match.
        auto& n = open[e.id];
        n += e.begins ? 1 : -1;
        if (n < 0)
            return false; // an end without its begin
    }
    // A begin with no end leaves a count of +1 and fails here.
    return std::all_of (open.begin(), open.end(), [] (auto& kv) { return kv.second == 0; });
}

juce::ModifierKeys withButton (int extraFlags)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extraFlags);
}

PanelFixture::PanelFixture() : panel (std::make_unique<BrisalPanel> (processor)) {}

PanelFixture::~PanelFixture()
{
    // The panel is released first, while the processor it was built on still exists.
    panel.reset();
}

void PanelFixture::set (const char* id, float realValue)
{
    auto* p = processor.apvts.getParameter (id);
    // The real value is mapped into the 0..1 range before it is set, and setting it notifies the
    // listeners, so a GestureLog and the panel both see it.
    p->setValueNotifyingHost (p->convertTo0to1 (realValue));
    tick();
}

float PanelFixture::get (const char* id) const
{
    auto* p = processor.apvts.getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

float PanelFixture::getNormalised (const char* id) const
{
    return processor.apvts.getParameter (id)->getValue();
}

juce::MouseEvent PanelFixture::event (juce::Point<float> position, juce::ModifierKeys mods, int clicks) const
{
    const auto now = juce::Time::getCurrentTime();
    // The mouse-down point is downAt, and the event counts as a drag whenever its position differs
    // from that point.
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             panel.get(),
             panel.get(),
             now,
             downAt,
             now,
             clicks,
             position != downAt };
}

void PanelFixture::press (juce::Point<float> at, juce::ModifierKeys mods)
{
    downAt = at;
    // A move with no buttons held reaches the panel before the press, as it would from a real
    // pointer.
    panel->mouseMove (event (at, mods.withoutMouseButtons()));
    panel->mouseDown (event (at, mods));
}

void PanelFixture::dragTo (juce::Point<float> to, juce::ModifierKeys mods)
{
    panel->mouseDrag (event (to, mods));
}

void PanelFixture::release (juce::Point<float> at, juce::ModifierKeys mods)
{
    panel->mouseUp (event (at, mods));
}

void PanelFixture::tick (int times)
{
    for (int i = 0; i < times; ++i)
        panel->refreshFromProcessor();
}

juce::Point<float> PanelFixture::centreOf (const char* partName) const
{
    // Throws std::out_of_range for a part name the panel does not have.
    return panel->getParts().at (partName).centre;
}

int PanelFixture::indexOfPart (const juce::String& partName) const
{
    const auto& controls = panel->getControls();
    // Returns -1 when no control uses that part.
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i].partName == partName)
            return (int) i;
    return -1;
}

int PanelFixture::indexOfHandle (int band) const
{
    const auto& controls = panel->getControls();
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i].kind == BrisalPanel::ControlKind::bandHandle && controls[i].band == band)
            return (int) i;
    return -1;
}
} // namespace paneltest
