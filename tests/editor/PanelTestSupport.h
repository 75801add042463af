// A live panel on a real processor for the panel tests: real mouse and key events built as JUCE
// delivers them, a log of the host gestures, and parameter access by ID.
#pragma once

#include "editor/BrisalPanel.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace paneltest
{
// Every begin and end of a host gesture, in order, by parameter ID.
class GestureLog : private juce::AudioProcessorParameter::Listener
{
public:
    struct Entry
    {
        juce::String id;
        bool begins = false;
    };

    explicit GestureLog (BrisalProcessor& p);
    ~GestureLog() override;

    std::vector<Entry> entries;

    // IDs that saw a gesture, and whether every one of them was begun and ended exactly in pairs.
    std::vector<juce::String> touchedIds() const;
    bool everyBeginHasItsEnd() const;
    void clear() { entries.clear(); }

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    BrisalProcessor& processor;
};

struct PanelFixture : ::testing::Test
{
    PanelFixture();
    ~PanelFixture() override;

    BrisalProcessor processor;
    std::unique_ptr<BrisalPanel> panel;

    void set (const char* id, float realValue);
    float get (const char* id) const;
    float getNormalised (const char* id) const;

    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods = {}, int clicks = 1) const;
    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void dragTo (juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void release (juce::Point<float> at, juce::ModifierKeys mods = {});
    // Lets the panel see parameter changes (its display tick).
    void tick (int times = 1);

    juce::Point<float> centreOf (const char* partName) const;
    int indexOfPart (const juce::String& partName) const;
    int indexOfHandle (int band) const;

private:
    juce::Point<float> downAt;
};

juce::ModifierKeys withButton (int extraFlags);

// The first item of the menu (sub-menus not entered) whose text is `text`; an empty item when none is.
inline juce::PopupMenu::Item findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem();
    return {};
}
} // namespace paneltest
