// The frame in which the editor shows its larger panels: the editor dimmed, one content component on a
// rounded frosted-glass panel (a blurred copy of what lies behind it) and a round close key. Escape, a
// click outside the panel and the close key ask the owner to close; the overlay never deletes itself.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vemo
{
class GlassOverlay : public juce::Component
{
public:
    class CloseButton : public juce::Button
    {
    public:
        CloseButton();
        ~CloseButton() override;

    protected:
        void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
    };

    // Takes the frosted snapshot of `parent` now; the owner sets the bounds, adds the overlay to the
    // parent and deletes it after `onClose` has returned. `contentSize` is in the overlay's own units.
    GlassOverlay (juce::Component& parent, std::unique_ptr<juce::Component> content, juce::Point<int> contentSize,
                  std::function<void()> onClose);
    ~GlassOverlay() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    juce::Component* getContent() const { return content.get(); }
    juce::Rectangle<int> getContentBounds() const { return contentBounds; }
    const juce::Image& getBackdrop() const { return backdrop; }
    CloseButton& getCloseButton() { return closeButton; }

private:
    juce::Image backdrop;
    std::unique_ptr<juce::Component> content;
    juce::Point<int> contentSize;
    juce::Rectangle<int> contentBounds;
    CloseButton closeButton;
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassOverlay)
};

// What a window opened from `c` (a menu, a dialog) takes its size from: inside a glass overlay, the area
// the overlay covers, for the overlay only reduces its content to fit; elsewhere `c` itself.
juce::Component& sizeSourceFor (juce::Component& c);

// What lies under a glass pane about to cover `parent`: the parent drawn now at `scale`, without a tip its
// tooltip window may still show (the click that opens the pane has dismissed it; it only has not gone yet).
juce::Image snapshotUnderGlass (juce::Component& parent, float scale);

// The frosted image of a snapshot: a quarter of its size, blurred three times; null for a null snapshot.
juce::Image makeFrostedBackdrop (const juce::Image& snapshot);

// An ARGB copy of `source` at width × height: halved by 2 × 2 averaging while it is at least twice the
// target in both directions, then resampled once only when the size still differs. Null when the source
// is null or the size is not positive.
juce::Image downscaleImage (const juce::Image& source, int width, int height);

// One row-then-column box blur of radius 4 with clamped edges, on all four channels, in place.
void blurPass (juce::Image& image);
} // namespace vemo
