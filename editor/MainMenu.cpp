// The editor's main menu, dropped from the top bar's menu key: presets and their folder, interface
// settings, the tour, oversampling, MIDI learn, updates and support. It is rebuilt from the current
// state each time it opens and every item carries its own action; this file also holds the settings
// operations behind those items.
#include "editor/BrisalEditor.h"

#include "editor/AboutData.h"
#include "editor/HelpTexts.h"
#include "editor/SystemReport.h"
#include "online/LogFolder.h"
#include "online/ProductVersion.h"
#include "online/UpdateTexts.h"
#include "platform/PresetLibrary.h"
#include "platform/Settings.h"
#include "ui/DesktopOpener.h"
#include "ui/Dialogs.h"
#include "ui/MenuItems.h"

namespace
{
// Milliseconds the pointer must rest before a tip appears, for both tooltip windows.
constexpr int tooltipDelayMs = 700;
constexpr int menuMinimumWidth = 236;
constexpr int nameLength = 32;
// A UI scale step is ticked within this tolerance, so float rounding of a step such as 1.25 still
// matches.
constexpr float scaleStepTolerance = 0.001f;

juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
juce::String onOff (bool on) { return on ? "ON" : "OFF"; }
// For example, 1.25 gives "125 %".
juce::String percent (float scale) { return juce::String (juce::roundToInt (scale * 100.0f)) + " %"; }

// Creates the folder when it is missing and opens it only when the path really is a folder; nothing
// is reported when that fails.
void openFolderCreating (const juce::File& folder)
{
    // A File with no path is ignored.
    if (folder == juce::File())
        return;

    // The result of createDirectory is not checked; the isDirectory test below decides whether the
    // folder opens.
    if (! folder.exists())
        folder.createDirectory();

    if (folder.isDirectory())
        vemo::desktop::openFolder (folder);
}

void flipFlag (const char* key)
{
    vemo::settings::writeFlag (key, ! vemo::settings::readFlag (key));
}

// Linear search for the ranged parameter with this ID, falling back to the ID itself when none
// matches.
juce::String parameterName (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == id)
            return ranged->getName (nameLength);

    return id;
}

juce::PopupMenu oversamplingMenu (juce::AudioParameterChoice& os)
{
    juce::PopupMenu menu;
    const auto& range = os.getNormalisableRange();
    // Maps the default's normalised value back to a choice index and rounds it; with choices over
    // 0..2, a default of 0.5 gives index 1. The cast calls getDefaultValue through the base
    // parameter class.
    const auto defaultIndex = juce::roundToInt (range.convertFrom0to1 (static_cast<juce::AudioProcessorParameter&> (os).getDefaultValue()));
    const auto current = os.getIndex();

    for (int i = 0; i < os.choices.size(); ++i)
    {
        auto* parameter = &os;
        menu.addItem (vemo::menuItem (os.choices[i], i == defaultIndex ? "default" : "", [parameter, i]
        {
            // Snaps index i and writes it inside a begin/end gesture, so the host sees one change.
            const auto& r = parameter->getNormalisableRange();
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (r.convertTo0to1 (r.snapToLegalValue ((float) i)));
            parameter->endChangeGesture();
        }, true, i == current));
    }

    return menu;
}
} // namespace

//==============================================================================
bool BrisalEditor::tooltipsSetting()
{
    return vemo::settings::readFlag (vemo::settings::keys::tooltips);
}

bool BrisalEditor::presetKeepOpenSetting()
{
    return vemo::settings::readFlag (vemo::settings::keys::presetKeepOpen);
}

int BrisalEditor::analyzerModeSetting()
{
    return vemo::settings::analyzerMode();
}

void BrisalEditor::setTooltipsEnabled (bool enabled)
{
    // Both branches test tooltipWindow, so calling again with the same state does nothing.
    // menuTipWindow is created and destroyed together with it.
    if (enabled && tooltipWindow == nullptr)
    {
        // Inside the scaled view the tips are drawn at the window's scale, and JUCE places them in the
        // view's own units, where they keep the same place by the pointer at every size.
        tooltipWindow = std::make_unique<juce::TooltipWindow> (&view, tooltipDelayMs);
        tooltipWindow->setLookAndFeel (&tooltipLook);
        tooltipWindow->setAlwaysOnTop (true);

        // The menus are windows of their own, where the editor's tooltip window never looks. That window
        // brings its own look, which keeps the tip on the menu's display.
        menuTipWindow = std::make_unique<vemo::MenuTipWindow> (menuLook, tooltipDelayMs);
    }
    else if (! enabled && tooltipWindow != nullptr)
    {
        // The look is detached before the window is destroyed.
        tooltipWindow->setLookAndFeel (nullptr);
        tooltipWindow.reset();
        menuTipWindow.reset();
    }
}

void BrisalEditor::setAnalyzerMode (int mode)
{
    // The stored mode is clamped to 0..2.
    vemo::settings::setAnalyzerMode (juce::jlimit (0, 2, mode));
    panel.setAnalyzerMode (mode);
}

void BrisalEditor::setPresetKeepOpen (bool keepOpen)
{
    vemo::settings::writeFlag (vemo::settings::keys::presetKeepOpen, keepOpen);
    // Refreshes an open browser so it follows the new setting.
    refreshBrowser();
}

//==============================================================================
juce::PopupMenu BrisalEditor::buildMainMenu()
{
    using vemo::menuItem;
    using vemo::tipItem;

    juce::PopupMenu menu;
    auto& platform = brisalProcessor.getPlatform();
    auto& checker = vemo::online::UpdateChecker::instance();

    // Each main-menu item pairs an action with a tip line. Items that need the editor go through
    // act; items that only touch settings or the desktop run plain lambdas.
    menu.addItem (tipItem (menuItem ("Init preset", {}, act (*this, [] (BrisalEditor& e) { e.brisalProcessor.getPlatform().loadInit(); })),
                           "INIT " + utf8 ("\xc2\xb7") + " every musical control back to its default (the session settings stay)"));

    // The update item appears only while the checker reports an update.
    if (checker.isUpdateAvailable())
    {
        const auto info = checker.getInfo();
        menu.addItem (tipItem (menuItem ("Update available: " + info.latest + utf8 ("\xe2\x80\xa6"), {}, act (*this, [] (BrisalEditor& e)
        {
            // The info is read again when the item is chosen, not taken from the copy made when
            // the menu was built.
            const auto latest = vemo::online::UpdateChecker::instance().getInfo();
            vemo::showUpdateAlert (&e.view, &e.menuLook, vemo::online::updateAlertTitle(), vemo::online::updateAlertText (latest), latest.download);
        })), utf8 ("UPDATE \xc2\xb7 what is new, and the download link")));
    }

    menu.addItem (tipItem (menuItem (utf8 ("Load preset file\xe2\x80\xa6"), {}, act (*this, [] (BrisalEditor& e) { e.loadPresetFile(); })),
                           utf8 ("LOAD FILE \xc2\xb7 opens a .brisal preset file from anywhere")));
    menu.addItem (tipItem (menuItem (utf8 ("Save preset file\xe2\x80\xa6"), {}, act (*this, [] (BrisalEditor& e) { e.savePresetFile(); })),
                           utf8 ("SAVE FILE \xc2\xb7 saves the current settings as a .brisal file to share")));
    menu.addItem (tipItem (menuItem ("Open presets folder", {}, [] { openFolderCreating (tessara::presetsFolder()); }),
                           utf8 ("PRESETS FOLDER \xc2\xb7 opens the folder with your user presets")));
    menu.addItem (tipItem (menuItem ("Show hidden presets", onOff (vemo::settings::readFlag (vemo::settings::keys::showHiddenPresets)),
                                     act (*this, [] (BrisalEditor& e)
                                          {
                                              // Flips the stored flag, then refreshes an open
                                              // browser so the hidden presets appear or vanish.
                                              flipFlag (vemo::settings::keys::showHiddenPresets);
                                              e.refreshBrowser();
                                          })),
                           utf8 ("HIDDEN PRESETS \xc2\xb7 show the factory presets you hid (right-click a preset > Hide)")));
    menu.addSeparator();

    juce::PopupMenu sizeMenu;
    // One item per entry of uiScaleSteps; the step matching the current scale is ticked.
    for (auto step : uiScaleSteps)
        sizeMenu.addItem (menuItem (percent (step), {}, act (*this, [step] (BrisalEditor& e) { e.setUserScale (step); }), true,
                                    std::abs (step - scale) < scaleStepTolerance));

    menu.addItem (tipItem (vemo::subMenuItem ("UI size", sizeMenu, percent (scale)),
                           utf8 ("UI SIZE \xc2\xb7 window size from 75 to 200 % (100 % by default); the corner grip resizes freely")));

    // Read once at build time: the item sets the opposite of the value shown when the menu opened.
    const auto keepOpen = presetKeepOpenSetting();
    menu.addItem (tipItem (menuItem ("Keep preset list open", onOff (keepOpen),
                                     act (*this, [keepOpen] (BrisalEditor& e) { e.setPresetKeepOpen (! keepOpen); })),
                           utf8 ("KEEP OPEN \xc2\xb7 on: a click in the preset list loads the preset and the list stays open (audition); "
                                 "off: a click loads it and closes the list")));

    menu.addItem (tipItem (menuItem ("Tooltips", onOff (tooltipsSetting()), act (*this, [] (BrisalEditor& e)
                                     {
                                         // Read again at click time and inverted, then stored and
                                         // applied.
                                         const auto on = ! tooltipsSetting();
                                         vemo::settings::writeFlag (vemo::settings::keys::tooltips, on);
                                         e.setTooltipsEnabled (on);
                                     })),
                           utf8 ("TOOLTIPS \xc2\xb7 show or hide these help balloons")));

    static const juce::StringArray analyzerNames { "Off", "Pre", "Post" };
    // The tick follows the processor's analyserTap, clamped to 0..2, rather than the stored
    // setting. Post (2) is labelled as the default.
    const auto mode = juce::jlimit (0, 2, brisalProcessor.analyserTap.load (std::memory_order_relaxed));
    juce::PopupMenu analyzerMenu;
    for (int m = 0; m < analyzerNames.size(); ++m)
        analyzerMenu.addItem (menuItem (analyzerNames[m], m == 2 ? "default" : "", act (*this, [m] (BrisalEditor& e) { e.setAnalyzerMode (m); }),
                                        true, m == mode));

    menu.addItem (tipItem (vemo::subMenuItem ("Analyzer", analyzerMenu, analyzerNames[mode]),
                           utf8 ("ANALYZER \xc2\xb7 spectrum under the curves: the input (Pre) or the output (Post)")));
    menu.addItem (tipItem (menuItem ("Quick tour", {}, act (*this, [] (BrisalEditor& e) { e.showQuickTour (true); })),
                           utf8 ("QUICK TOUR \xc2\xb7 six steps through the panel")));
    menu.addSeparator();

    menu.addSectionHeader ("ADVANCED");

    // The oversampling submenu appears only when "os" is a choice parameter; its side text is the
    // current choice.
    if (auto* os = dynamic_cast<juce::AudioParameterChoice*> (brisalProcessor.apvts.getParameter ("os")))
    {
        menu.addItem (tipItem (vemo::subMenuItem ("Oversampling", oversamplingMenu (*os), os->choices[os->getIndex()]),
                               tessara::ui::parameterHelpText ("os")));
    }

    menu.addSeparator();

    auto& map = platform.midiMap;
    const auto mappings = map.mappings();
    const auto target = map.learnTarget();

    juce::PopupMenu learnMenu;
    for (auto* parameter : brisalProcessor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        // Only automatable ranged parameters can be learned.
        if (ranged == nullptr || ! ranged->isAutomatable())
            continue;

        const auto id = ranged->getParameterID();
        const auto cc = map.ccOfParam (id);
        // Each entry shows its CC when mapped and is ticked while it is the learn target.
        learnMenu.addItem (menuItem (ranged->getName (nameLength), cc >= 0 ? "CC " + juce::String (cc) : juce::String(),
                                     act (*this, [id] (BrisalEditor& e) { e.brisalProcessor.getPlatform().midiMap.startLearn (id); }),
                                     true, id == target));
    }

    juce::PopupMenu midiMenu;
    midiMenu.addItem (tipItem (vemo::subMenuItem ("Learn", learnMenu),
                               utf8 ("LEARN \xc2\xb7 pick a control, then move a knob or fader on your MIDI controller")));

    // The cancel item shows the target's name and appears only while learning.
    if (target.isNotEmpty())
        midiMenu.addItem (menuItem ("Cancel learn", parameterName (brisalProcessor, target),
                                    act (*this, [] (BrisalEditor& e) { e.brisalProcessor.getPlatform().midiMap.cancelLearn(); })));

    midiMenu.addSeparator();

    // A disabled placeholder when there are no mappings.
    if (mappings.empty())
        midiMenu.addItem (menuItem ("No mappings yet", "Right-click a control", nullptr, false));

    for (const auto& mapping : mappings)
    {
        const auto id = mapping.paramId;
        midiMenu.addItem (tipItem (menuItem ("Forget CC " + juce::String (mapping.controller) + "  " + parameterName (brisalProcessor, id), {},
                                             act (*this, [id] (BrisalEditor& e) { e.brisalProcessor.getPlatform().midiMap.forgetParam (id); })),
                                   utf8 ("FORGET \xc2\xb7 removes this controller from the control")));
    }

    midiMenu.addSeparator();
    // Disabled when there is nothing to clear.
    midiMenu.addItem (menuItem ("Clear all", {}, act (*this, [] (BrisalEditor& e) { e.brisalProcessor.getPlatform().midiMap.clearAll(); }),
                                ! mappings.empty()));

    // The side text counts the mappings, for example "3 CC", and is empty when there are none.
    menu.addItem (tipItem (vemo::subMenuItem ("MIDI learn", midiMenu, mappings.empty() ? juce::String() : juce::String ((int) mappings.size()) + " CC"),
                           utf8 ("MIDI \xc2\xb7 learn a controller for a control, forget one, or clear them all (right-click a control too)")));
    menu.addSeparator();

    // Flips the setting directly, without going through the editor.
    menu.addItem (tipItem (menuItem ("Check for updates", onOff (vemo::settings::readFlag (vemo::settings::keys::checkForUpdates)),
                                     [] { flipFlag (vemo::settings::keys::checkForUpdates); }),
                           utf8 ("UPDATES \xc2\xb7 once a day at most, when the plug-in opens; a plain request, no personal data")));
    menu.addItem (tipItem (menuItem ("Check now", {}, act (*this, [] (BrisalEditor& e) { e.updateLink.checkNow(); })),
                           utf8 ("CHECK NOW \xc2\xb7 look for a newer version right away")));
    menu.addSeparator();

    menu.addItem (tipItem (menuItem ("User manual", {}, [] { tessara::ui::openUserManual(); }),
                           utf8 ("MANUAL \xc2\xb7 opens the PDF user manual")));
    // Copies the system report to the clipboard when chosen.
    menu.addItem (tipItem (menuItem ("Copy system info", {}, act (*this, [] (BrisalEditor& e)
                                     { juce::SystemClipboard::copyTextToClipboard (tessara::ui::systemInfoReport (e.brisalProcessor)); })),
                           utf8 ("SYSTEM INFO \xc2\xb7 copies version, format, host, OS, sample rate, buffer and latency for support (no personal data)")));
    menu.addItem (tipItem (menuItem ("Open log folder", {}, [] { openFolderCreating (vemo::online::logFolder()); }),
                           utf8 ("LOG FOLDER \xc2\xb7 opens the plug-in's log folder")));
    menu.addItem (tipItem (menuItem ("About BRISAL EQ", juce::String ("v") + vemo::online::kProductVersion, act (*this, [] (BrisalEditor& e) { e.showAbout(); })),
                           utf8 ("ABOUT \xc2\xb7 version, build, credits and the user manual")));

    return menu;
}

void BrisalEditor::showMainMenu()
{
    auto menu = buildMainMenu();
    // The menu carries the editor's own look, and opens under the top bar's menu key at no less
    // than menuMinimumWidth.
    menu.setLookAndFeel (&menuLook);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&topBar.menuKey).withMinimumWidth (menuMinimumWidth));
}
