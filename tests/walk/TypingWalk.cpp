// Typing into whatever the editor opens, as a user does it with real X input: the value field from the
// control menu, the band menu and a Ctrl-click after a menu, the save plate (SAVE AS, and SAVE for a factory
// preset) after a menu picked or closed, after the tour's SKIP and after a CANCEL, the preset file chooser, the browser's Rename dialog and its
// search field in a fresh editor. Each field must take the keys at the first attempt, however many menus
// came before; a field that opens asking for text needs no click into it first. The clicks that open a
// field are taps: press and release reach the plug-in together, as from a touchpad or a busy host.
#include "tests/support/PixelProbe.h"
#include "tests/walk/WalkUser.h"

#include <cmath>

namespace walk
{
namespace
{
// The panel's curve display: 20 Hz to 20 kHz across x 74 to 910, 0 dB at y 90 (panel units).
constexpr float plotLeft = 74.0f, plotRight = 910.0f, zeroDbY = 90.0f;

// The share of pixels two grabs of one area have alike.
double likeness (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || a.getBounds() != b.getBounds())
        return 0.0;

    int alike = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (pixels::difference (a.getPixelAt (x, y), b.getPixelAt (x, y)) < 12)
                ++alike;
        }

    return (double) alike / (a.getWidth() * a.getHeight());
}

class TypingWalk : public WalkUser
{
public:
    TypingWalk (WalkHost& h, WalkSetup& s, const juce::String& shotPrefix) : WalkUser (h, s, shotPrefix) {}

    /** Every part at a window size of 100 % or 200 % (uiSize 4 of the main menu). */
    void run (int sizeInMenu, float scale);

private:
    juce::Point<int> curvePoint (double frequency)
    {
        const auto x = plotLeft + (plotRight - plotLeft) * (float) (std::log (frequency / 20.0) / std::log (1000.0));
        return at (x, zeroDbY + (float) topBarHeight);
    }

    double valueOf (const juce::String& parameterName)
    {
        return host.parameterText (parameterName).retainCharacters ("+-.0123456789").getDoubleValue();
    }

    // Opens a menu with a click (a right-click, or a left click on a key) and clicks one of its rows, its centre given
    // in the menu's units; false when no menu opened or the menu stayed.
    bool pickFromMenu (juce::Point<int> where, bool rightClick, float rowCentreY)
    {
        auto known = input.topLevelWindows();
        if (rightClick)
            input.rightClick (where);
        else
            input.click (where);

        const auto menu = input.waitForNewTopLevel (known);
        EXPECT_NE (menu, 0ul) << "no menu opened";
        if (menu == 0)
            return false;

        const auto area = input.screenBounds (menu);
        const auto s = scale();
        const juce::Point<int> row { area.getCentreX(), area.getY() + juce::roundToInt (rowCentreY * s) };
        input.moveTo (row.translated (-6, 2));
        input.moveTo (row);
        input.pumpFor (150);
        input.click (row);
        const bool closed = input.waitUntilGone (menu);
        EXPECT_TRUE (closed) << "the menu stayed open";
        input.pumpFor (200);
        return closed;
    }

    // A right-click menu closed without a choice, as a user who changed their mind does.
    void openAndDismissAMenu()
    {
        const auto known = input.topLevelWindows();
        input.rightClick (part ("low_gain"));
        const auto menu = input.waitForNewTopLevel (known);
        EXPECT_NE (menu, 0ul) << "no control menu";
        dismissMenus (menu);
    }

    bool openEditor()
    {
        const bool opened = host.openEditor();
        EXPECT_TRUE (opened);
        const auto width = juce::roundToInt ((float) layoutWidth() * windowScale);
        EXPECT_TRUE (waitFor ([&] { return host.editorArea().getWidth() == width; })) << host.editorArea().toString();
        input.pumpFor (300);
        return opened;
    }

    void typeAValue();
    void typeFrequency();
    void ctrlClickAfterAMenu();
    void saveAsAfterAMenu();
    void saveAfterAMenu();
    void saveAsAfterEscape();
    void saveAsAfterSkip();
    void saveAsAfterCancel();
    void savePresetFile();
    void renameInTheBrowser();
    void searchInAFreshEditor();

    // SAVE AS (or SAVE, which asks for a name for a factory preset), then the name typed over the one the
    // plate offers and Return: the preset is saved under it.
    void saveTyping (const char* keyName, const juce::String& name);
    void saveAsTyping (const juce::String& name) { saveTyping ("saveAs", name); }

    // The tour's card for its first step (the curve display) in the view's units: SKIP at x 490..550,
    // y 356..382. The panel's hotspot that opens the tour: the BRISAL lettering over the switch block.
    juce::Point<int> tourSkip() { return at (520.0f, 369.0f); }
    juce::Point<int> tourHotspot() { return at (778.0f, 237.0f + (float) topBarHeight); }
    // The plate's CANCEL key, left of SAVE on the plate's bottom line.
    juce::Point<int> plateCancel() { return inPlate (352.0f, 261.0f); }

    float windowScale = 1.0f;
    bool tourTaken = false;

    // A grab for a person to look at, named with the window's size.
    void look (const juce::String& name, juce::Rectangle<int> alsoShow = {})
    {
        shot (name + (windowScale > 1.0f ? "_200" : "_100"), alsoShow);
    }

    juce::File presetsFolder() const { return WalkSetup::settingsFile().getParentDirectory().getChildFile ("Presets"); }
};

void TypingWalk::typeAValue()
{
    const auto before = valueOf ("Low Freq");

    // Escape cancels: the value stays.
    ASSERT_TRUE (pickFromMenu (part ("low_freq"), true, rowCentre (2))); // "Type a value…"
    look ("type_a_value");
    input.type ("150");
    input.key ("Escape");
    input.pumpFor (300);
    EXPECT_EQ (valueOf ("Low Freq"), before) << "Escape did not cancel: " << host.parameterText ("Low Freq");

    // Again, after that menu: the typed value replaces the selected one and Return sets it.
    ASSERT_TRUE (pickFromMenu (part ("low_freq"), true, rowCentre (2)));
    input.type ("100");
    input.key ("Return");
    EXPECT_TRUE (waitFor ([&] { return valueOf ("Low Freq") == 100.0; }, 5000)) << "LOW FREQ is " << host.parameterText ("Low Freq");

    // A click elsewhere on the panel closes a field opened from the menu, as it closes one opened before any
    // menu: the field's place over the knob looks as it did before it opened.
    input.pumpFor (300);
    const juce::Rectangle<int> fieldArea (at (96.0f, 236.0f + topBarHeight), at (176.0f, 258.0f + topBarHeight));
    const auto closed = input.grabScreen (fieldArea);
    ASSERT_TRUE (pickFromMenu (part ("low_freq"), true, rowCentre (2)));
    const auto open = input.grabScreen (fieldArea);
    input.click (at (270.0f, 400.0f)); // the bare plate between the LOW and MID sections
    input.pumpFor (300);
    const auto after = input.grabScreen (fieldArea);
    EXPECT_LT (likeness (open, closed), 0.5) << "no field showed over LOW FREQ";
    EXPECT_GT (likeness (after, closed), 0.9) << "the field stayed open after a click elsewhere";
}

void TypingWalk::typeFrequency()
{
    // The MID band's menu: its name, Reset band, three widths, Solo band, a separator, Type frequency….
    ASSERT_TRUE (pickFromMenu (curvePoint (1000.0), true, rowCentre (6, 1)));
    look ("type_frequency");
    input.type ("2000");
    input.key ("Return");
    EXPECT_TRUE (waitFor ([&] { return std::abs (valueOf ("Mid Freq") - 2.0) < 0.01; }, 5000)) << "MID FREQ is " << host.parameterText ("Mid Freq");
}

void TypingWalk::ctrlClickAfterAMenu()
{
    openAndDismissAMenu();
    input.tap (part ("high_gain"), testx::XInput::ctrl);
    input.pumpFor (200);
    look ("ctrl_click");
    input.type ("4");
    input.key ("Return");
    EXPECT_TRUE (waitFor ([&] { return valueOf ("High Gain") == 4.0; }, 5000)) << "HIGH GAIN is " << host.parameterText ("High Gain");
}

void TypingWalk::saveTyping (const char* keyName, const juce::String& name)
{
    input.tap (key (keyName));
    input.pumpFor (300);
    look ("save_plate_" + name.removeCharacters (" ").toLowerCase());
    input.type (name);
    input.key ("Return");
    EXPECT_TRUE (waitFor ([&] { return presetName() == name; }, 10000)) << "saved as \"" << name << "\", the preset is " << presetName();
    EXPECT_TRUE (presetsFolder().getChildFile (name + ".brisal").existsAsFile()) << name;
}

void TypingWalk::saveAsAfterAMenu()
{
    // A menu closed by a choice: "Default (…)" of LOW GAIN.
    ASSERT_TRUE (pickFromMenu (part ("low_gain"), true, rowCentre (1)));
    saveAsTyping ("Mine");
}

void TypingWalk::saveAfterAMenu()
{
    // The current preset is the factory's Init: SAVE asks for a name in the same plate.
    ASSERT_TRUE (pickFromMenu (part ("low_gain"), true, rowCentre (1)));
    saveTyping ("save", "Typed Save");
}

void TypingWalk::saveAsAfterEscape()
{
    openAndDismissAMenu();
    saveAsTyping ("Typed Escape");
}

void TypingWalk::saveAsAfterSkip()
{
    // A new user's first editor shows the tour by itself; later the panel's hotspot opens it, no menu either way.
    if (! tourTaken)
        ASSERT_TRUE (settingBecomes ("quickTourSeen", "1")) << "no first-run tour";
    else
        input.tap (tourHotspot());
    tourTaken = true;

    input.pumpFor (300);
    look ("tour");
    input.tap (tourSkip());
    input.pumpFor (300);
    saveAsTyping ("Typed Skip");
}

void TypingWalk::saveAsAfterCancel()
{
    // The plate's place as the panel shows it: CANCEL must leave it so.
    const juce::Rectangle<int> plateArea (inPlate (0.0f, 0.0f), inPlate (480.0f, 296.0f));
    const auto closed = input.grabScreen (plateArea);
    input.tap (key ("saveAs"));
    input.pumpFor (300);
    input.tap (plateCancel());
    input.pumpFor (300);
    EXPECT_GT (likeness (input.grabScreen (plateArea), closed), 0.9) << "CANCEL left the plate open";
    saveAsTyping ("Typed Cancel");
}

void TypingWalk::savePresetFile()
{
    const auto known = input.topLevelWindows();
    ASSERT_TRUE (pickFromMenu (key ("menu"), false, rowCentre (MainMenuRow::savePresetFile)));
    const auto chooser = input.waitForNewTopLevel (known);
    ASSERT_NE (chooser, 0ul) << "no chooser";
    look ("save_preset_file", input.screenBounds (chooser));
    input.type ("Mine File");
    input.key ("Return");
    const auto file = presetsFolder().getChildFile ("Mine File.brisal");
    EXPECT_TRUE (waitFor ([&] { return file.existsAsFile(); }, 10000)) << "no " << file.getFullPathName();
    if (! input.waitUntilGone (chooser, 5000))
    {
        ADD_FAILURE() << "the chooser stayed open";
        input.key ("Escape");
        input.waitUntilGone (chooser, 5000);
    }
}

void TypingWalk::renameInTheBrowser()
{
    const auto mine = presetsFolder().getChildFile ("Mine.brisal");
    ASSERT_TRUE (mine.existsAsFile());

    input.click (at (namePillCentreX, namePillCentreY));
    input.pumpFor (500);
    input.click (browserFactoryFilter()); // only the user's presets: "Mine" is the first row
    input.pumpFor (300);

    // The menu of a user preset: Load, Add to favourites, a separator, Edit category / tags..., Rename....
    const auto dialog = rowMenuDialog (rowCentre (3, 1), "browser_row_menu");
    ASSERT_NE (dialog, 0ul) << "no Rename dialog";
    look ("rename", input.screenBounds (dialog));
    input.type ("Zero");
    input.key ("Return");
    const auto zero = presetsFolder().getChildFile ("Zero.brisal");
    EXPECT_TRUE (waitFor ([&] { return zero.existsAsFile() && ! mine.existsAsFile(); }, 10000)) << "not renamed";
    if (! input.waitUntilGone (dialog, 5000))
    {
        ADD_FAILURE() << "the Rename dialog stayed open";
        input.key ("Escape");
    }
}

void TypingWalk::searchInAFreshEditor()
{
    input.click (at (namePillCentreX, namePillCentreY));
    input.pumpFor (500);
    // The search field, left of the filter keys at the browser's top. Every letter counts: what the field
    // holds goes to the clipboard, and a search that lost its first letters finds the same preset.
    input.tap (inBrowser (28.0f + 200.0f, 58.0f + 17.0f));
    const auto query = windowScale > 1.0f ? juce::String ("bass growl") : juce::String ("growl");
    input.type (query);
    input.pumpFor (300);
    look ("browser_search");
    input.key ("a", testx::XInput::ctrl);
    input.key ("c", testx::XInput::ctrl);
    EXPECT_EQ (clipboardText(), query) << "the search field did not get every letter";
    input.click (browserRow (0));
    EXPECT_TRUE (waitFor ([&] { return presetName() == "Bass - Growl"; }, 10000)) << "the first row found loaded " << presetName();

    // Back to the flat Init for the parts after this one.
    input.key ("Escape");
    input.pumpFor (300);
    ASSERT_TRUE (pickFromMenu (key ("menu"), false, rowCentre (MainMenuRow::initPreset)));
    EXPECT_TRUE (waitFor ([&] { return presetName() == "Init"; }, 10000)) << presetName();
}

void TypingWalk::run (int sizeInMenu, float scale)
{
    ASSERT_TRUE (input.isOpen()) << "no X display with XTest";
    ASSERT_TRUE (layout.isObject()) << BRISAL_LAYOUT_JSON;

    // The window size is the instance's own: set once from the menu, every editor opens at it.
    if (scale != windowScale)
    {
        if (! openEditor())
            return;
        pick ({ uiSize, sizeInMenu });
        windowScale = scale;
        const auto width = juce::roundToInt ((float) layoutWidth() * scale);
        ASSERT_TRUE (waitFor ([&] { return host.editorArea().getWidth() == width; })) << host.editorArea().toString();
        host.closeEditor();
    }

    // The user presets the parts make start from an empty folder.
    presetsFolder().deleteRecursively();
    presetsFolder().createDirectory();

    // Each part in an editor of its own, closed again after it, as a user opens and closes the window.
    // A new user's first editor opens with the tour; the search comes next, before any menu.
    for (auto part : { &TypingWalk::saveAsAfterSkip, &TypingWalk::searchInAFreshEditor, &TypingWalk::typeAValue,
                       &TypingWalk::typeFrequency, &TypingWalk::ctrlClickAfterAMenu, &TypingWalk::saveAfterAMenu,
                       &TypingWalk::saveAsAfterAMenu, &TypingWalk::saveAsAfterEscape, &TypingWalk::saveAsAfterCancel,
                       &TypingWalk::renameInTheBrowser, &TypingWalk::savePresetFile })
    {
        if (! openEditor())
            return;
        (this->*part)();
        host.closeEditor();
        input.pumpFor (200);
    }
}
} // namespace

void typeIntoWhatTheEditorOpens (WalkHost& host, WalkSetup& setup, const juce::String& shotPrefix)
{
    TypingWalk walk (host, setup, shotPrefix);
    walk.run (1, 1.0f);
    walk.run (4, 2.0f);
}
} // namespace walk
