// The 40-pixel strip across the top of the editor: product mark, preset stepping around the name pill
// (name, source label, status badge), save, undo and redo, the A/B slots, copy and the menu key.
// It knows nothing of presets: every click goes to a callback, and the owner pushes what it shows.
#pragma once

#include "ui/ToolKey.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vemo
{
class TopBar : public juce::Component, public juce::TooltipClient
{
public:
    explicit TopBar (const juce::String& productName);
    ~TopBar() override;

    // Empty until the owner assigns them; an empty callback makes its click do nothing.
    std::function<void()> onPrev, onNext, onLoadDefault, onSave, onSaveAs, onUndo, onRedo, onCopySlot, onMenu,
        onPresetNameClicked, onBadgeClicked;
    std::function<void (int)> onSelectSlot; // 0 = A, 1 = B

    /** Repaints the pill only when the name or the source label changed. */
    void setPreset (const juce::String& name, const juce::String& source);
    /** Lights the active slot key; the copy label shows unless "COPIED" is still flashing. */
    void setSlot (int slot, const juce::String& newCopyLabel);
    /** Flashes "COPIED" on the copy key for 900 ms. */
    void showCopied();
    /** Empty text: no badge. */
    void setBadgeText (const juce::String& text);
    void setUndoRedoEnabled (bool undoEnabled, bool redoEnabled);
    void setLogos (std::unique_ptr<juce::Drawable> newLogo, std::unique_ptr<juce::Drawable> newWordmark);

    const juce::String& getPresetName() const noexcept { return presetName; }
    const juce::String& getSourceLabel() const noexcept { return sourceLabel; }
    const juce::String& getBadgeText() const noexcept { return badgeText; }
    int getActiveSlot() const noexcept { return activeSlot; }
    bool isNameHovered() const noexcept { return nameHovered; }

    /** The badge's rectangle in bar coordinates; empty without a badge. */
    juce::Rectangle<float> badgeBounds() const;

    static constexpr int barHeight = 40;
    static constexpr int naturalWidth = 1000;
    static constexpr int copiedMs = 900;
    static const juce::Rectangle<float> namePill;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::String getTooltip() override;

private:
    void setHovered (juce::Point<float> position);
    void renderBackground (float pixelScale);
    void paintPill (juce::Graphics&);

    juce::String productName;
    juce::String presetName { "Default" };
    juce::String sourceLabel { "FACTORY" };
    juce::String badgeText;
    juce::String copyLabel;
    int activeSlot = 0;
    bool nameHovered = false;
    juce::Point<float> lastPointer { -1.0f, -1.0f }; // where the pointer last moved over the bar
    std::unique_ptr<juce::Drawable> logo, wordmark;
    juce::Image backgroundCache;
    float backgroundScale = 0.0f;

public:
    // The keys, left to right. Public so that the owner can anchor menus to them (the menu drops from menuKey).
    parts::ToolKey prevKey, nextKey, defaultKey, saveKey, saveAsKey, undoKey, redoKey, slotAKey, slotBKey, copyKey, menuKey;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};

// The mark drawn in place of a missing symbol logo, in a 256 × 256 square.
juce::Path topBarFallbackMark();
} // namespace vemo
