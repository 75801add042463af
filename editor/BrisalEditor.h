// The plug-in's editor window: the top bar over the control panel inside one view that is scaled as a
// whole (75 % to 200 %), wired to the platform's presets, slots and undo, with the status display,
// shortcuts, menus and the overlays shown over the view.
#pragma once

#include "editor/BrisalPanel.h"
#include "editor/PresetCommands.h"
#include "engine/BrisalProcessor.h"
#include "online/EditorLink.h"
#include "ui/FocusKeeper.h"
#include "ui/PendingInput.h"
#include "ui/LookAndFeels.h"
#include "ui/MenuLook.h"
#include "ui/MenuTipWindow.h"
#include "ui/QuickTour.h"
#include "ui/TopBar.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class BrisalEditor : public juce::AudioProcessorEditor, public juce::ChangeListener, private juce::Timer
{
public:
    explicit BrisalEditor (BrisalProcessor&);
    ~BrisalEditor() override;

    /** The scaled inner component holding the top bar and the panel, in layout units. */
    class View : public juce::Component
    {
    public:
        View();
        void paint (juce::Graphics&) override;
    };

    static constexpr int topBarHeight = 40;
    static constexpr float minScale = 0.75f;
    static constexpr float maxScale = 2.0f;
    static constexpr std::array<float, 5> uiScaleSteps { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };

    //==============================================================================
    // Scale and layout
    void setScale (float s, bool fit);
    void setUserScale (float s);
    void layoutContent();
    float getScale() const noexcept { return scale; }
    /** The layout size W x H of the panel (the view is W x (H + 40) at scale 1). */
    static juce::Point<int> layoutSize();

    static juce::Rectangle<int> displayAreaFor (const juce::Component&);
    static float bestFittingScale (juce::Rectangle<int> area, float s);
    static bool scaleFits (float s, juce::Rectangle<int> area);
    /** Replaces the display area of every editor's fit rule (tests); nullopt restores the real one. */
    static void setDisplayAreaForTests (std::optional<juce::Rectangle<int>> area);

    //==============================================================================
    // Status, update notices and keys
    void updatePresetDisplay();
    void statusBadgeClicked();
    void notifyUpdateAvailable (const vemo::online::UpdateInfo& info);
    void deliverMessage (const juce::String& text);
    void showMessage (const juce::String& text);
    bool keyPressed (const juce::KeyPress&) override;

    //==============================================================================
    // Overlays, tour, menus and preset commands
    void showQuickTour (bool show);
    void showPresetBrowser (bool show);
    void showAbout();
    void closeOverlay();
    void closeLater (std::function<void (BrisalEditor&)> fn);
    void updateLearnMarks();
    void showMainMenu();
    void setTooltipsEnabled (bool enabled);
    void setAnalyzerMode (int mode);
    void setPresetKeepOpen (bool keepOpen);
    juce::PopupMenu buildMainMenu();
    static bool tooltipsSetting();
    static bool presetKeepOpenSetting();
    static int analyzerModeSetting();
    /** The quick tour's six steps, their highlights taken from the panel's current layout. */
    std::vector<vemo::QuickTour::Step> quickTourSteps() const;
    void saveCurrentPreset();
    void showSaveAs();
    void showEditMeta (const juce::String& presetName);
    void loadPresetFile();
    void savePresetFile();

    //==============================================================================
    // The control menu of one panel control
    juce::PopupMenu buildControlMenu (const juce::String& parameterId);
    void showControlMenu (const juce::String& parameterId);

    //==============================================================================
    BrisalProcessor& getProcessor() const noexcept { return brisalProcessor; }
    vemo::TopBar& getTopBar() noexcept { return topBar; }
    BrisalPanel& getPanel() noexcept { return panel; }
    View& getView() noexcept { return view; }
    vemo::MenuLook& getMenuLook() noexcept { return menuLook; }
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }
    /** The desktop tooltip window for the rows of this editor's popup menus; present with `tooltipWindow`. */
    juce::TooltipWindow* getMenuTipWindow() const noexcept { return menuTipWindow.get(); }
    juce::Component* getOverlay() const noexcept { return overlay.get(); }
    juce::Component* getTour() const noexcept { return tour.get(); }
    juce::Component* getBrowser() const noexcept { return browser; }
    juce::Component* getAboutCard() const noexcept { return aboutCard; }

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void timerCallback() override;
    void copySlot();
    void openOverlay (std::unique_ptr<juce::Component> content, juce::Point<int> contentSize, float margin, float maxScale);
    void showFirstRunTour();
    void refreshBrowser();

    BrisalProcessor& brisalProcessor;
    // Sees the clicks on the editor and where the focus goes after them, for as long as the editor exists.
    vemo::FocusKeeper focusKeeper { *this };
    // Hands over the input that JUCE's own reads left waiting, while the editor's windows take input.
    vemo::PendingInput pendingInput;

    vemo::MenuLook menuLook;
    vemo::TooltipLook tooltipLook;
    vemo::online::EditorLink updateLink;
    View view;
    vemo::TopBar topBar { "BRISAL EQ" };
    BrisalPanel panel;
    std::unique_ptr<juce::Component> overlay;
    std::unique_ptr<juce::Component> tour;
    juce::Component* browser = nullptr;
    juce::Component* aboutCard = nullptr;
    std::function<void (const juce::String&)> pendingStatus;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<vemo::MenuTipWindow> menuTipWindow;
    std::unique_ptr<PresetCommands> presetCommands;
    float scale = 1.0f;
    bool applyingScale = false;
    bool peerSeen = false;
    bool hostWindowBoundsReapplied = false;
    bool firstRunTourWaits = false;
    int tickCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrisalEditor)
};

/** Wraps an editor action so that it runs only while the editor still exists. */
std::function<void()> act (BrisalEditor& editor, std::function<void (BrisalEditor&)> fn);
