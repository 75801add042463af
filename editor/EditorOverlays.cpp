// What the editor shows over its view: one glass overlay at a time (the preset browser or the about
// card), the quick tour and its six steps, and the first-run tour. Content never deletes itself: it
// asks through a callback, and the editor removes it on a later turn of the message loop.
#include "editor/BrisalEditor.h"

#include "editor/AboutData.h"
#include "editor/PresetCallbacks.h"
#include "platform/FactoryPresets.h"
#include "platform/PresetLibrary.h"
#include "platform/Settings.h"
#include "ui/AboutCard.h"
#include "ui/GlassOverlay.h"
#include "ui/PresetBrowser.h"
#include "ui/QuickTour.h"

namespace
{
constexpr int overlayMargin = 24;
// The largest scale an overlay may take, whatever room the window has.
constexpr float overlayMaxScale = 6.0f / 7.0f;
// The content's design sizes in unscaled units. openOverlay scales them down to fit.
const juce::Point<int> aboutCardSize { 960, 420 };
const juce::Point<int> browserSize { 1610, 560 };

juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
} // namespace

void BrisalEditor::openOverlay (std::unique_ptr<juce::Component> content, juce::Point<int> contentSize, float margin, float maxScale)
{
    // Only one overlay shows at a time: any open overlay is closed and the tour hidden first.
    closeOverlay();
    showQuickTour (false);

    auto glass = std::make_unique<vemo::GlassOverlay> (view, std::move (content), contentSize, [this]
    {
        // Closing is deferred through closeLater. Focus then returns to the editor if it is on
        // screen.
        closeLater ([] (BrisalEditor& editor)
                    {
                        editor.closeOverlay();

                        if (editor.isShowing())
                            editor.grabKeyboardFocus();
                    });
    });

    const auto size = layoutSize();
    const auto w = (float) size.x, h = (float) (size.y + topBarHeight);
    // Picks the scale that fits the content inside the window less the margin, capped at maxScale.
    // For a 1200 × 560 layout with topBarHeight 40: w = 1200, h = 600, so g = min(0.857, 1176/1610
    // ≈ 0.730, 576/560 ≈ 1.03) = 0.730.
    const auto g = juce::jmin (maxScale, (w - margin) / (float) contentSize.x, (h - margin) / (float) contentSize.y);

    // The glass is sized in pre-scale units, w / g by h / g (about 1644 × 822 in that example), so
    // after the transform it covers the whole window.
    glass->setBounds (0, 0, juce::roundToInt (w / g), juce::roundToInt (h / g));
    glass->setTransform (juce::AffineTransform::scale (g));

    overlay = std::move (glass);
    view.addAndMakeVisible (*overlay);
    // Focus moves to the overlay only when the editor is showing.
    overlay->toFront (isShowing());
}

void BrisalEditor::showPresetBrowser (bool show)
{
    if (! show)
    {
        // Only an open browser is closed, so hiding the browser leaves another overlay such as the
        // about card alone.
        if (browser != nullptr)
            closeOverlay();

        return;
    }

    if (browser != nullptr)
        return;

    using Item = vemo::PresetBrowser::Item;
    auto callbacks = tessara::ui::presetCallbacks (brisalProcessor);

    // Captures only the processor, so loading does not go through the editor.
    callbacks.loadItem = [&processor = brisalProcessor] (const Item& item)
    {
        auto& platform = processor.getPlatform();

        // User items load by file name, and an empty name loads nothing. A factory name that
        // indexOfFactoryPreset cannot find (negative index) also loads nothing.
        if (item.source == Item::user)
        {
            if (item.name.isNotEmpty())
                platform.loadFile (tessara::userPresetFile (item.name));
        }
        else if (const auto index = tessara::indexOfFactoryPreset (item.name); index >= 0)
        {
            platform.loadFactory (index, true);
        }
    };
    callbacks.saveAs = act (*this, [] (BrisalEditor& e) { e.showSaveAs(); });
    // Does nothing once the SafePointer is null.
    callbacks.editItem = [safe = juce::Component::SafePointer<BrisalEditor> (this)] (const Item& item)
    {
        if (safe != nullptr)
            safe->showEditMeta (item.name);
    };
    callbacks.close = [this]
    {
        // Deferred, and it closes only if the browser is still the open overlay when it runs.
        closeLater ([] (BrisalEditor& e)
                    {
                        if (e.browser != nullptr)
                            e.closeOverlay();
                    });
    };
    callbacks.keepOpen = [] { return presetKeepOpenSetting(); };
    callbacks.setKeepOpen = [safe = juce::Component::SafePointer<BrisalEditor> (this)] (bool on)
    {
        if (safe != nullptr)
            safe->setPresetKeepOpen (on);
    };

    auto presetBrowser = std::make_unique<vemo::PresetBrowser> (std::move (callbacks));
    // The raw pointer is taken before ownership moves into the glass. browser is set only after
    // openOverlay, whose closeOverlay runs first.
    auto* browserPointer = presetBrowser.get();
    openOverlay (std::move (presetBrowser), browserSize, (float) overlayMargin, overlayMaxScale);
    browser = browserPointer;

    if (browser->isShowing())
        browser->grabKeyboardFocus();
}

void BrisalEditor::showAbout()
{
    // A second request while the card is open does nothing.
    if (aboutCard != nullptr)
        return;

    auto info = tessara::ui::aboutInfo();
    info.checkForUpdates = [safe = juce::Component::SafePointer<BrisalEditor> (this)] (std::function<void (const juce::String&)> status)
    {
        if (safe == nullptr)
            return;

        // The card's status callback waits in pendingStatus. notifyUpdateAvailable or
        // deliverMessage answers it once the check reports.
        safe->pendingStatus = std::move (status);
        safe->updateLink.checkNow();
    };

    auto card = std::make_unique<vemo::AboutCard> (std::move (info));
    auto* cardPointer = card.get();
    openOverlay (std::move (card), aboutCardSize, (float) overlayMargin, overlayMaxScale);
    aboutCard = cardPointer;
}

std::vector<vemo::QuickTour::Step> BrisalEditor::quickTourSteps() const
{
    // Moves panel rectangles down by topBarHeight into the view, which the tour covers.
    const auto below = [] (juce::Rectangle<int> r) { return r.translated (0, topBarHeight); };
    // The second step spotlights the union of the low and high band parts.
    const auto bands = below (panel.partsBounds ({ "low_freq", "low_gain", "low_ms", "hpf" }))
                           .getUnion (below (panel.partsBounds ({ "high_freq", "high_gain", "high_ms", "lpf" })));
    const auto width = layoutSize().x;

    // Six steps in order. The last one spotlights a strip across the top of the view, sized from
    // the layout width.
    return {
        { "The curve",
          "Drag a numbered handle (Shift fine, Ctrl one axis). Wheel: MID Q. Hold Alt to solo a band, right-click for more. "
          "Amber: MID / LEFT, blue: SIDE / RIGHT.",
          below (panel.sectionBounds (0)) },
        { "Three bands", "FREQ and GAIN for LOW, MID and HIGH. Red dots mark the original console steps.", bands },
        { "Stereo and edit",
          "ST, L/R or M/S: in L/R and M/S, EDIT picks the side the knobs show. A high shelf on SIDE adds air and width.",
          below (panel.sectionBounds (4)) },
        { "STEP and RANGE", "ORIG snaps to the console steps, FINE is continuous. RANGE 5 dB gives fine control for mastering.",
          below (panel.sectionBounds (4)) },
        { "Output",
          "IRON adds transformer colour, MIX blends in the dry signal, LEVEL sets the output. AUTO holds the loudness, "
          "DELTA plays only the change.",
          below (panel.sectionBounds (5)) },
        { "Presets and A / B", utf8 ("Browse presets, compare two settings with A / B. The \xe2\x98\xb0 menu opens this tour again."),
          { 10, 9, width - 20, 22 } },
    };
}

void BrisalEditor::showQuickTour (bool show)
{
    if (! show)
    {
        if (tour != nullptr)
        {
            // Removed from the view before it is destroyed.
            view.removeChildComponent (tour.get());
            tour.reset();
        }

        return;
    }

    if (tour != nullptr)
        return;

    // Closes any overlay. openOverlay in turn hides the tour, so the two never show together.
    closeOverlay();

    // Opening the tour by any route marks it seen, which stops showFirstRunTour from offering it
    // again.
    if (! vemo::settings::readFlag (vemo::settings::keys::quickTourSeen))
        vemo::settings::writeFlag (vemo::settings::keys::quickTourSeen, true);

    tour = std::make_unique<vemo::QuickTour> ("BRISAL EQ", quickTourSteps(), [this] (bool)
    {
        // The tour's close request is handled on a later turn through closeLater.
        closeLater ([] (BrisalEditor& editor) { editor.showQuickTour (false); });
    });

    tour->setBounds (view.getLocalBounds());
    view.addAndMakeVisible (*tour);

    if (tour->isShowing())
        tour->grabKeyboardFocus();
}

void BrisalEditor::showFirstRunTour()
{
    // Nothing to wait for when something already covers the view or the tour has been seen.
    if (overlay != nullptr || tour != nullptr || vemo::settings::readFlag (vemo::settings::keys::quickTourSeen))
    {
        firstRunTourWaits = false;
        return;
    }

    // A host may attach the window on a later turn of the loop: then try again once it is there.
    firstRunTourWaits = ! isShowing();

    if (! firstRunTourWaits)
        showQuickTour (true);
}

void BrisalEditor::refreshBrowser()
{
    // browser points at whatever component was opened. The cast finds the preset browser, and for
    // anything else the call does nothing.
    if (auto* presetBrowser = dynamic_cast<vemo::PresetBrowser*> (browser))
        presetBrowser->refresh();
}
