// A user at the editor in a host: where the top bar's keys, the panel's parts, the preset browser and the
// save plate are on the screen (from the panel's layout file and the editor's fixed top bar), the menus
// opened, walked and picked with real X input, the plug-in's state as the host saves it, and grabs of the
// screen for a person to look at. The walks through the product are written on top of it.
#pragma once

#include "tests/walk/WalkHost.h"

#include "tests/clap/XWindowGrab.h"
#include "tests/support/XInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace walk
{
// The editor's top bar: 40 units high, its keys at fixed places, the right-hand four following the
// right edge (the bar is laid out for a width of 900 plus the layout's excess).
constexpr int topBarHeight = 40;

struct KeyPlace
{
    const char* name;
    float x, y, w, h;
    bool followsRight;
};

constexpr KeyPlace topBarKeys[] = {
    { "prev", 114, 8, 22, 23, false },   { "next", 424, 8, 22, 23, false }, { "default", 452, 8, 24, 23, false },
    { "save", 482, 8, 40, 23, false },   { "saveAs", 528, 8, 54, 23, false }, { "undo", 588, 8, 28, 24, false },
    { "redo", 622, 8, 28, 24, false },   { "A", 739.4f, 8, 24, 23, true },  { "B", 769.3f, 8, 24, 23, true },
    { "copy", 799.2f, 8, 52, 23, true }, { "menu", 859.2f, 7, 29, 25, true },
};

// The name pill, which opens the preset browser.
constexpr float namePillCentreX = 141.9f + 276.0f * 0.5f, namePillCentreY = 6.5f + 13.0f;

// The main menu's rows that a user can pick, top to bottom, when no update is waiting.
enum MainMenuRow
{
    initPreset,
    loadPresetFile,
    savePresetFile,
    openPresetsFolder,
    showHiddenPresets,
    uiSize,
    keepPresetListOpen,
    tooltips,
    analyzer,
    quickTour,
    oversampling,
    midiLearn,
    checkForUpdates,
    checkNow,
    userManual,
    copySystemInfo,
    openLogFolder,
    about
};

// The preset browser in its glass overlay: 1610 x 560 units, scaled to fit the view with a 24-unit margin
// (at most 6/7) and centred; rows of 38 units every 40 from y 140, starting at x 262; the filter keys.
constexpr int browserWidth = 1610, browserHeight = 560, overlayMargin = 24;

// The centre of a menu row in the menu's units: rows are 21 high below a border of 10; a separator takes 9.
constexpr float rowCentre (int row, int separatorsAbove = 0)
{
    return 10.0f + 21.0f * (float) row + 9.0f * (float) separatorsAbove + 10.5f;
}

class WalkUser
{
public:
    WalkUser (WalkHost& h, WalkSetup& s, const juce::String& shotPrefix)
        : host (h), setup (s), input ([&h] (int ms) { h.pump (ms); }),
          layout (juce::JSON::parse (juce::File (BRISAL_LAYOUT_JSON))), prefix (shotPrefix)
    {
    }

protected:
    int layoutWidth() const { return (int) layout["size"][0]; }
    int layoutHeight() const { return (int) layout["size"][1]; }
    float scale() { return (float) host.editorArea().getWidth() / (float) layoutWidth(); }

    // A point of the editor's view (layout units, top bar included) on the screen.
    juce::Point<int> at (float x, float y)
    {
        const auto area = host.editorArea();
        const auto s = scale();
        return { area.getX() + juce::roundToInt (x * s), area.getY() + juce::roundToInt (y * s) };
    }

    juce::Point<int> key (const juce::String& name)
    {
        const float right = (float) (layoutWidth() - 900);
        for (const auto& k : topBarKeys)
            if (name == k.name)
                return at ((k.followsRight ? right + k.x : k.x) + k.w * 0.5f, k.y + k.h * 0.5f);
        ADD_FAILURE() << "no key " << name;
        return {};
    }

    juce::Point<int> part (const char* name)
    {
        const auto centre = layout["parts"][name]["centre"];
        EXPECT_TRUE (centre.isArray()) << name;
        return at ((float) centre[0], (float) centre[1] + (float) topBarHeight);
    }

    // A point of the preset browser (its own units) on the screen.
    juce::Point<int> inBrowser (float x, float y)
    {
        const float w = (float) layoutWidth(), h = (float) (layoutHeight() + topBarHeight);
        const float g = juce::jmin (6.0f / 7.0f, (w - overlayMargin) / browserWidth, (h - overlayMargin) / browserHeight);
        const int glassW = juce::roundToInt (w / g), glassH = juce::roundToInt (h / g);
        const float left = (float) (glassW / 2 - browserWidth / 2), top = (float) (glassH / 2 - browserHeight / 2);
        return at ((left + x) * g, (top + y) * g);
    }

    // A point of the save plate (its own units): the plate is 480 x 296, centred, scaled by W / 900.
    juce::Point<int> inPlate (float x, float y)
    {
        const float k = (float) layoutWidth() / 900.0f;
        const int plateW = juce::roundToInt ((float) layoutWidth() / k), plateH = juce::roundToInt ((float) (layoutHeight() + topBarHeight) / k);
        const float left = (float) juce::roundToInt (plateW / 2.0f - 240.0f), top = (float) juce::roundToInt (plateH / 2.0f - 148.0f);
        return at ((left + x) * k, (top + y) * k);
    }

    juce::Point<int> browserRow (int slot) { return inBrowser (262.0f + 300.0f, 140.0f + 40.0f * (float) slot + 19.0f); }
    juce::Point<int> browserStar (int slot) { return inBrowser (262.0f + 17.0f, 140.0f + 40.0f * (float) slot + 19.0f); }
    juce::Point<int> browserFactoryFilter() { return inBrowser ((float) (browserWidth - 220 + 46), 58.0f + 17.0f); }

    //==============================================================================
    void shot (const juce::String& name, juce::Rectangle<int> alsoShow = {})
    {
        input.pumpFor (300);
        auto area = host.editorArea();
        if (! alsoShow.isEmpty())
            area = area.getUnion (alsoShow);
        const auto image = input.grabScreen (area);
        EXPECT_TRUE (image.isValid()) << name;
        const auto file = prefix + "_" + host.format() + "_" + juce::String (++shots).paddedLeft ('0', 2) + "_" + name + ".png";
        EXPECT_TRUE (brisal::clap::test::saveGrab (image, file)) << file;
    }

    // The plug-in's own state as the host would save it now.
    std::unique_ptr<juce::XmlElement> state() { return host.pluginState (host.saveState()); }
    juce::String presetName()
    {
        const auto xml = state();
        return xml != nullptr ? xml->getStringAttribute ("presetName") : juce::String();
    }

    // Polls: a long deadline costs nothing when the condition comes quickly, and a loaded machine may need it.
    bool waitFor (const std::function<bool()>& condition, int timeoutMs = testx::XInput::kWindowDeadlineMs)
    {
        return input.waitUntil (condition, timeoutMs);
    }

    // A menu entry stores its setting when it runs: wait for the settings file to say so.
    bool settingBecomes (const char* name, const char* value)
    {
        return waitFor ([=] { return WalkSetup::setting (name) == value; });
    }

    //==============================================================================
    // Menus: opened by a click, walked with the arrow keys (Right opens a sub-menu), picked with Return.
    unsigned long openMainMenu()
    {
        const auto known = input.topLevelWindows();
        input.click (key ("menu"));
        const auto menu = input.waitForNewTopLevel (known);
        EXPECT_NE (menu, 0ul) << "the main menu did not open";
        if (menu == 0)
            shot ("main_menu_did_not_open");
        return menu;
    }

    // Highlights the rows of a path through the menu that is open; returns the window of the last menu.
    unsigned long highlight (unsigned long menu, std::initializer_list<int> path)
    {
        bool first = true;
        for (auto row : path)
        {
            if (! first)
            {
                const auto known = input.topLevelWindows();
                input.key ("Right");
                menu = input.waitForNewTopLevel (known);
                EXPECT_NE (menu, 0ul) << "a sub-menu did not open";
                if (menu == 0)
                    return 0;
            }

            // A fresh menu highlights nothing (Down goes to the first row); a sub-menu opened by Right
            // starts on its first row.
            for (int i = 0; i < row + (first ? 1 : 0); ++i)
                input.key ("Down");
            first = false;
        }
        return menu;
    }

    // The host's state holds one controller mapping: CC 7 to the output level.
    void pick (std::initializer_list<int> path)
    {
        const auto main = openMainMenu();
        const auto menu = highlight (main, path);
        input.key ("Return");
        for (auto window : { menu, main })
            if (window != 0)
                EXPECT_TRUE (input.waitUntilGone (window)) << "the menu stayed open";
        input.pumpFor (200);
    }

    // Right-clicks the first row of the preset list and clicks an entry of its menu; returns the dialog the
    // entry opens. The menu of a user preset: Load, Add to favourites, a separator, Edit category / tags...,
    // Rename..., Delete..., Show in folder; rows 21 units high, the separator 9, a border of 10, all drawn
    // at the menu's scale (which the window's height gives). A user whose click went astray tries again.
    unsigned long rowMenuDialog (float entryCentre, const juce::String& shotName)
    {
        constexpr float menuHeight = 10.0f + 21.0f * 6.0f + 9.0f + 10.0f;
        const auto before = input.topLevelWindows();
        std::vector<unsigned long> menus;

        for (int attempt = 0; attempt < 3; ++attempt)
        {
            // The entry an earlier attempt clicked may have answered late, after the walk gave up on it: its
            // dialog is then a window that has come since, once the menus are gone.
            if (attempt > 0 && std::all_of (menus.begin(), menus.end(), [&] (auto m) { return input.screenBounds (m).isEmpty(); }))
            {
                auto seen = before;
                seen.insert (seen.end(), menus.begin(), menus.end());
                if (const auto late = input.waitForNewTopLevel (seen, 0); late != 0)
                    return late;
            }

            auto known = input.topLevelWindows();
            input.rightClick (browserRow (0));
            const auto menu = input.waitForNewTopLevel (known, 15000);
            if (menu == 0)
            {
                std::cout << "[   WALK   ] no row menu" << std::endl;
                shot ("no_row_menu_" + juce::String (attempt));
                input.pumpFor (500);
                continue;
            }
            menus.push_back (menu);
            const auto area = input.screenBounds (menu);
            if (attempt == 0 && shotName.isNotEmpty())
                shot (shotName, area);

            // The menu lights the entry under a resting pointer; the click then picks it.
            const auto s = (float) area.getHeight() / menuHeight;
            const juce::Point<int> entry { area.getCentreX(), area.getY() + juce::roundToInt (entryCentre * s) };
            input.moveTo (entry.translated (-6, 2));
            input.pumpFor (150);
            input.moveTo (entry);
            input.pumpFor (300);
            known = input.topLevelWindows();
            input.click (entry);

            if (const auto dialog = input.waitForNewTopLevel (known, 15000); dialog != 0)
                return dialog;

            // A click on an empty part of the list closes a menu still open.
            std::cout << "[   WALK   ] the row menu did not answer; again" << std::endl;
            shot ("row_menu_did_not_answer_" + juce::String (attempt), area);
            for (int i = 0; i < 3 && ! input.waitUntilGone (menu, 5000); ++i)
                input.click (browserRow (6));
        }
        return 0;
    }

    // What the X clipboard holds, read by a second X client while this host keeps its loop running (the
    // answer comes through the loop); empty when nobody holds it.
    juce::String clipboardText()
    {
        juce::ChildProcess xclip;
        if (! xclip.start (juce::StringArray { "xclip", "-o", "-selection", "clipboard" }))
        {
            ADD_FAILURE() << "xclip did not start";
            return {};
        }
        EXPECT_TRUE (waitFor ([&] { return ! xclip.isRunning(); })) << "xclip did not finish";
        return xclip.readAllProcessOutput();
    }

    // Escape closes the open menu and its sub-menus; the next click must not land on a menu still closing.
    void dismissMenus (unsigned long menu)
    {
        input.key ("Escape");
        if (menu != 0)
            EXPECT_TRUE (input.waitUntilGone (menu)) << "Escape left the menu open";
        input.pumpFor (200);
    }

    WalkHost& host;
    WalkSetup& setup;
    testx::XInput input;
    juce::var layout;
    juce::String prefix;
    int shots = 0;
};
} // namespace walk
