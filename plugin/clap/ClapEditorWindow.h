// The plug-in's editor inside a CLAP host's X11 window: the native window that joins the host's,
// sizes in the host's physical pixels, the editor's resize limits as the host's hints, and the
// editor's own size changes passed on to the host as resize requests.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace brisal::clap
{
class ClapEditorWindow final : public juce::Component, private juce::ComponentListener
{
public:
    /** Asks the host for a new size in physical pixels; true when the host accepted it. */
    using ResizeRequest = std::function<bool (std::uint32_t width, std::uint32_t height)>;

    ClapEditorWindow (std::unique_ptr<juce::AudioProcessorEditor> editor, ResizeRequest);
    ~ClapEditorWindow() override;

    /** Makes this window a child of the host's X11 window and shows it, leaving the window it was in
        before (a host that docks or undocks the view hands it another one); false when no window was made. */
    bool attachToHostWindow (unsigned long hostWindow);

    /** The editor's size in physical pixels. */
    juce::Point<std::uint32_t> physicalSize() const;
    /** Resizes the editor to the host's size, or to the nearest one it accepts; true only when the
        editor now has exactly the size asked. */
    bool setPhysicalSize (std::uint32_t width, std::uint32_t height);
    /** The nearest size the editor accepts (limits and aspect), in physical pixels. */
    juce::Point<std::uint32_t> adjustedPhysicalSize (std::uint32_t width, std::uint32_t height) const;

    bool isResizable() const;
    /** The editor's fixed aspect ratio as a ratio of small integers; {0, 0} when it has none. */
    juce::Point<std::uint32_t> aspectRatio() const;

    juce::AudioProcessorEditor& getEditor() const noexcept { return *editor; }

    /** Pixels of the host per editor unit: the display's scale, which the X11 peer reads from the system. */
    double pixelScale() const;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void takeBackHostSize();

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    ResizeRequest requestResize;
    juce::Rectangle<int> hostSize; // the last size the host gave or accepted, in editor units
    bool isFollowingHost = false;
    unsigned long attachedHostWindow = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapEditorWindow)
};

/** The closest ratio p / q with q up to maxDenominator (continued fractions); {0, 0} for ratios <= 0. */
juce::Point<std::uint32_t> smallRatio (double ratio, std::uint32_t maxDenominator = 10000);
} // namespace brisal::clap
