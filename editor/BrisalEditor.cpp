/*
 * Implements the plug-in editor: a scaled View holding the top bar and the parameter panel, with
 * overlays, tours and preset commands attached to it. The constructor wires the top bar's buttons
 * to the processor's platform, registers for change broadcasts, then lays out and scales; the
 * destructor undoes these and closes every window still using its looks. Scale flows two ways.
 * setScale applies a chosen scale with applyingScale raised, while resized reads a host or user
 * drag back into the platform's stored size. Deferred work goes through closeLater, which drops
 * the call if the editor has been deleted.
 */
#include "editor/BrisalEditor.h"

#include "LogoData.h"
#include "editor/HelpTexts.h"
#include "ui/PresetBrowser.h"
#include "editor/PanelLayout.h"
#include "online/Diagnostics.h"
#include "platform/Settings.h"
#include "ui/AboutCard.h"
#include "ui/LookWindows.h"
#include "ui/Theme.h"

namespace
{
// About 30 ticks a second; the preset display refreshes on every eighth tick, roughly every 264
// ms.
constexpr int timerMs = 33;
// Scales closer than this count as equal, so rounding in a window's width is not taken as a user
// resize.
constexpr float scaleTolerance = 0.0001f;

// A function-local static shared by every editor; when set, it replaces the real display area so
// tests get fixed bounds.
std::optional<juce::Rectangle<int>>& displayAreaOverride()
{
    static std::optional<juce::Rectangle<int>> area;
    return area;
}

std::unique_ptr<juce::Drawable> embeddedSvg (const char* resourceName)
{
    int size = 0;
    const auto* data = LogoData::getNamedResource (resourceName, size);

    if (data == nullptr || size <= 0)
        return nullptr;

    auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}

juce::Rectangle<int> roundedEdges (juce::Rectangle<double> area)
{
    const auto left = juce::roundToInt (area.getX()), top = juce::roundToInt (area.getY());
    const auto right = juce::roundToInt (area.getRight()), bottom = juce::roundToInt (area.getBottom());
    return { left, top, right - left, bottom - top };
}
} // namespace

std::function<void()> act (BrisalEditor& editor, std::function<void (BrisalEditor&)> fn)
{
    // The SafePointer turns a call that arrives after the editor is deleted into a no-op; an empty
    // fn is also skipped.
    return [safe = juce::Component::SafePointer<BrisalEditor> (&editor), fn = std::move (fn)]
    {
        if (safe != nullptr && fn != nullptr)
            fn (*safe);
    };
}

//==============================================================================
BrisalEditor::View::View()
{
    // paint fills the whole bounds, which is what lets the view declare itself opaque.
    setOpaque (true);
}

void BrisalEditor::View::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

//==============================================================================
BrisalEditor::BrisalEditor (BrisalProcessor& p)
    : juce::AudioProcessorEditor (p), brisalProcessor (p), panel (p)
{
    auto& platform = brisalProcessor.getPlatform();

    vemo::setAccentColour (theme::productAccent());

    setLookAndFeel (&menuLook);
    vemo::makeDefaultLook (menuLook);

    tooltipLook.setColour (juce::TooltipWindow::backgroundColourId, theme::tooltipBackground());
    tooltipLook.setColour (juce::TooltipWindow::textColourId, theme::tooltipText());
    tooltipLook.setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0x00000000u));

    setTooltipsEnabled (tooltipsSetting());

    topBar.setLogos (embeddedSvg ("symbolreversed_svg"), embeddedSvg ("wordmarkreversed_svg"));

    topBar.onPrev = [this] { brisalProcessor.getPlatform().step (-1); };
    topBar.onNext = [this] { brisalProcessor.getPlatform().step (+1); };
    topBar.onLoadDefault = [this] { brisalProcessor.getPlatform().loadInit(); };
    topBar.onSave = [this] { saveCurrentPreset(); };
    topBar.onSaveAs = [this] { showSaveAs(); };
    topBar.onUndo = [this] { brisalProcessor.getPlatform().undo(); };
    topBar.onRedo = [this] { brisalProcessor.getPlatform().redo(); };
    topBar.onCopySlot = [this] { copySlot(); };
    topBar.onMenu = [this] { showMainMenu(); };
    topBar.onPresetNameClicked = [this] { showPresetBrowser (browser == nullptr); };
    topBar.onBadgeClicked = [this] { statusBadgeClicked(); };
    // The slot is clamped to 0 or 1 whatever index the top bar passes.
    topBar.onSelectSlot = [this] (int slot) { brisalProcessor.getPlatform().selectSlot (juce::jlimit (0, 1, slot)); };

    panel.onControlMenu = [this] (const juce::String& id) { showControlMenu (id); };
    panel.onQuickTour = [this] { showQuickTour (true); };
    panel.helpTextFor = [] (const juce::String& id) { return tessara::ui::parameterHelpText (id); };

    panel.setAnalyzerMode (analyzerModeSetting());

    view.addAndMakeVisible (topBar);
    view.addAndMakeVisible (panel);
    addAndMakeVisible (view);

    PresetCommands::Context commandContext;
    commandContext.editor = this;
    commandContext.view = &view;
    commandContext.look = [this]() -> juce::LookAndFeel* { return &menuLook; };
    // Sizes in the preset commands are relative to a layout 900 wide: a layout 1350 wide gives
    // 1.5.
    commandContext.plateScale = [] { return (float) layoutSize().x / 900.0f; };
    commandContext.refreshBrowser = [this] {
        if (auto* list = dynamic_cast<vemo::PresetBrowser*> (browser))
            list->refresh();
    };
    commandContext.showMessage = [this] (const juce::String& text) { showMessage (text); };
    presetCommands = std::make_unique<PresetCommands> (brisalProcessor, std::move (commandContext));

    // Each listener added here is removed in the destructor, so no broadcast reaches a deleted
    // editor.
    platform.changes.addChangeListener (this);
    brisalProcessor.undoManager.addChangeListener (this);
    platform.midiMap.changes.addChangeListener (this);

    updateLink.onUpdateStateChanged = [this]
    {
        updatePresetDisplay();

        if (auto* card = dynamic_cast<vemo::AboutCard*> (aboutCard))
            card->refreshRows();
    };
    updateLink.onUpdateAvailable = [this] (const vemo::online::UpdateInfo& info) { notifyUpdateAvailable (info); };
    updateLink.onMessage = [this] (const juce::String& text) { deliverMessage (text); };

    setWantsKeyboardFocus (true);
    setResizable (true, true);

    // The view's bounds, resize limits and aspect ratio are set before setScale sizes the editor
    // from the stored scale, fitted to the display.
    layoutContent();
    setScale (platform.getUiSize(), true);

    updatePresetDisplay();
    updateLearnMarks();

    updateLink.opened();

    startTimer (timerMs);

    // The tour is posted to the message queue rather than shown inside the constructor.
    if (! vemo::settings::readFlag (vemo::settings::keys::quickTourSeen))
        closeLater ([] (BrisalEditor& editor) { editor.showFirstRunTour(); });
}

BrisalEditor::~BrisalEditor()
{
    // The timer stops first, so no tick runs against parts torn down below.
    stopTimer();

    // Delta must not stay on with nobody to hear why the mix sounds thin.
    if (auto* delta = brisalProcessor.apvts.getParameter ("delta"); delta != nullptr && delta->getValue() > 0.5f)
    {
        delta->beginChangeGesture();
        delta->setValueNotifyingHost (0.0f);
        delta->endChangeGesture();
    }

    // The processor's solo request and analyser tap are put back to -1 and 0 when the editor
    // closes.
    brisalProcessor.soloRequest.store (-1, std::memory_order_relaxed);
    brisalProcessor.analyserTap.store (0, std::memory_order_relaxed);

    auto& platform = brisalProcessor.getPlatform();
    platform.changes.removeChangeListener (this);
    brisalProcessor.undoManager.removeChangeListener (this);
    platform.midiMap.changes.removeChangeListener (this);

    // presetCommands holds this editor and its view in its context, so it is released here, before
    // either goes.
    closeOverlay();
    tour.reset();
    presetCommands.reset();

    setTooltipsEnabled (false);

    // Menus and dialogs are windows of their own and would outlive the editor, painting with a look that
    // is about to go: they close now, unanswered, and the default look passes to the editor opened last
    // that is still open. The panel's handle menu paints with the panel's own look.
    vemo::closeWindowsUsing (panel.menuLook(), *this);
    vemo::closeWindowsUsing (menuLook, *this);

    // Detached only after every window painting with menuLook has been closed.
    setLookAndFeel (nullptr);
}

//==============================================================================
juce::Point<int> BrisalEditor::layoutSize()
{
    const auto size = panelSizeFromLayout();
    return { size.width, size.height };
}

void BrisalEditor::layoutContent()
{
    const auto size = layoutSize();
    const int w = size.x, h = size.y;

    // The view keeps the unscaled layout size and setScale's transform enlarges it, so the
    // editor's bounds are the view's times the scale.
    view.setBounds (0, 0, w, h + topBarHeight);
    topBar.setBounds (0, 0, w, topBarHeight);
    panel.setBounds (0, topBarHeight, w, h);

    if (tour != nullptr)
        tour->setBounds (view.getLocalBounds());

    // Raised so that a resize caused by the new limits is not stored by resized as a user scale.
    const juce::ScopedValueSetter<bool> applying (applyingScale, true);
    setResizeLimits (juce::roundToInt ((float) w * minScale), juce::roundToInt ((float) (h + topBarHeight) * minScale),
                     juce::roundToInt ((float) w * maxScale), juce::roundToInt ((float) (h + topBarHeight) * maxScale));

    if (auto* aspect = getConstrainer())
        aspect->setFixedAspectRatio (h + topBarHeight > 0 ? (double) w / (double) (h + topBarHeight) : 0.0);
}

juce::Rectangle<int> BrisalEditor::displayAreaFor (const juce::Component& component)
{
    if (const auto& injected = displayAreaOverride(); injected.has_value())
        return *injected;

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = nullptr;

    // Only a showing component has screen bounds to match against a display. Otherwise the primary
    // display is used, and with no display at all a fixed 1920 by 1040 area.
    if (component.isShowing())
        display = displays.getDisplayForRect (component.getScreenBounds());

    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    if (display == nullptr)
        return { 0, 0, 1920, 1040 };

    return roundedEdges (display->userArea.toDouble());
}

bool BrisalEditor::scaleFits (float s, juce::Rectangle<int> area)
{
    const auto size = layoutSize();
    // 40 pixels of width and 120 of height stay free: a layout 900 wide at scale 1.5 needs an area
    // at least 1390 wide.
    return (float) size.x * s <= (float) (area.getWidth() - 40)
           && (float) (size.y + topBarHeight) * s <= (float) (area.getHeight() - 120);
}

float BrisalEditor::bestFittingScale (juce::Rectangle<int> area, float s)
{
    float best = minScale;

    // The last step in the list's order that does not exceed s and fits wins; if none fits, the
    // result is minScale.
    for (auto step : uiScaleSteps)
        if (step <= s + scaleTolerance && scaleFits (step, area))
            best = step;

    return best;
}

void BrisalEditor::setDisplayAreaForTests (std::optional<juce::Rectangle<int>> area)
{
    displayAreaOverride() = area;
}

void BrisalEditor::setScale (float s, bool fit)
{
    // Non-positive input means 1.0; anything else is clamped to minScale..maxScale before fitting.
    s = s > 0.0f ? juce::jlimit (minScale, maxScale, s) : 1.0f;

    // Fitting only lowers a scale above 1 and never takes it below 1. A stored 2.0 that does not
    // fit becomes the best fitting step, or 1.0 when that step is smaller.
    if (fit && s > 1.0f)
    {
        const auto area = displayAreaFor (*this);

        if (! scaleFits (s, area))
            s = juce::jmax (bestFittingScale (area, s), 1.0f);
    }

    scale = s;
    view.setTransform (juce::AffineTransform::scale (s));

    {
        // The raised flag keeps resized from storing the size back while setBounds runs.
        const juce::ScopedValueSetter<bool> applying (applyingScale, true);
        const auto size = layoutSize();
        setBounds (getX(), getY(), juce::roundToInt ((float) size.x * s), juce::roundToInt ((float) (size.y + topBarHeight) * s));
    }

    view.repaint();
}

void BrisalEditor::setUserScale (float s)
{
    setScale (s, false);
    // The applied, clamped scale is stored rather than the raw argument. Fit is off, so a user's
    // choice stands even where it overflows the display.
    brisalProcessor.getPlatform().setUiSize (scale);
}

void BrisalEditor::resized()
{
    if (getWidth() <= 0)
        return;

    // The scale comes from the width alone, because the fixed aspect ratio keeps the height in
    // step: a layout 900 wide shown 1350 pixels wide gives 1.5.
    const float s = (float) getWidth() / (float) layoutSize().x;
    view.setTransform (juce::AffineTransform::scale (s));

    // The transform is applied either way, but only a change not made by setScale or layoutContent
    // is stored as the user's size.
    if (applyingScale || std::abs (s - scale) <= scaleTolerance)
        return;

    scale = s;
    brisalProcessor.getPlatform().setUiSize (juce::jlimit (minScale, maxScale, s));
}

void BrisalEditor::paint (juce::Graphics& g)
{
    const auto id = juce::ResizableWindow::backgroundColourId;
    // Opaque black is used when the look has no background colour.
    g.fillAll (menuLook.isColourSpecified (id) ? menuLook.findColour (id) : juce::Colour (0xff000000));
}

void BrisalEditor::parentHierarchyChanged()
{
    // The scale is fitted once, when a peer first appears, and asynchronously. The SafePointer and
    // the isShowing check skip it if the editor is gone or hidden by then.
    if (! peerSeen && getPeer() != nullptr)
    {
        peerSeen = true;

        // The window's display is known only now: fit the scale to it once.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<BrisalEditor> (this)]
                                         {
                                             if (safe != nullptr && safe->isShowing())
                                                 safe->setScale (safe->scale, true);
                                         });
    }

    // The first-run tour found no window yet: look again now that there is one.
    if (firstRunTourWaits && getPeer() != nullptr)
        closeLater ([] (BrisalEditor& editor) { editor.showFirstRunTour(); });

    // Inside a CLAP host's window the X11 peer reads its scale from the display; the window's bounds
    // are given to the peer once more when it is first found, so it is sized in that scale.
    if (! hostWindowBoundsReapplied && vemo::online::wrapperTypeName (brisalProcessor) == "CLAP")
    {
        auto* top = getTopLevelComponent();

        if (top != nullptr && top != this)
        {
            if (auto* peer = top->getPeer())
            {
                // Set before the peer is resized, so this runs at most once per editor.
                hostWindowBoundsReapplied = true;
                peer->setBounds (top->getBounds(), false);
            }
        }
    }
}

//==============================================================================
void BrisalEditor::timerCallback()
{
    ++tickCount;

    // While a MIDI learn target is set, the panel repaints on every tick.
    if (brisalProcessor.getPlatform().midiMap.learnTarget().isNotEmpty())
        panel.repaint();

    if (tickCount % 8 == 0)
        updatePresetDisplay();
}

void BrisalEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto& platform = brisalProcessor.getPlatform();

    // MIDI map changes only touch the learn marks. Every other source refreshes the preset
    // display, and platform changes also repaint an open browser.
    if (source == &platform.midiMap.changes)
    {
        updateLearnMarks();
        return;
    }

    updatePresetDisplay();

    if (source == &platform.changes && browser != nullptr)
        browser->repaint();
}

void BrisalEditor::updateLearnMarks()
{
    const auto& map = brisalProcessor.getPlatform().midiMap;
    panel.setLearnMarks (map.learnTarget(), map.mappings());
}

void BrisalEditor::copySlot()
{
    brisalProcessor.getPlatform().copySlotToOther();
    topBar.showCopied();
}

//==============================================================================
void BrisalEditor::closeOverlay()
{
    if (overlay != nullptr)
    {
        view.removeChildComponent (overlay.get());
        overlay.reset();
    }

    // These pointers are cleared even when no overlay is shown.
    browser = nullptr;
    aboutCard = nullptr;
    pendingStatus = nullptr;
}

void BrisalEditor::closeLater (std::function<void (BrisalEditor&)> fn)
{
    // Always deferred rather than run inside the caller; act drops it if the editor is gone by
    // then.
    juce::MessageManager::callAsync (act (*this, std::move (fn)));
}

//==============================================================================
// The preset commands: save, save as, metadata and preset files.
void BrisalEditor::saveCurrentPreset() { presetCommands->saveCurrentPreset(); }
// Each of these forwards to presetCommands, which exists from the constructor until the destructor
// resets it.
void BrisalEditor::showSaveAs() { presetCommands->showSaveAs(); }
void BrisalEditor::showEditMeta (const juce::String& presetName) { presetCommands->showEditMeta (presetName); }
void BrisalEditor::loadPresetFile() { presetCommands->loadPresetFile(); }
void BrisalEditor::savePresetFile() { presetCommands->savePresetFile(); }

//==============================================================================
juce::AudioProcessorEditor* BrisalProcessor::createEditor()
{
    // The caller takes ownership of the returned editor, as JUCE's createEditor requires.
    return new BrisalEditor (*this);
}
