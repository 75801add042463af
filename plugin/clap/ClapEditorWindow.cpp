#include "plugin/clap/ClapEditorWindow.h"

#include <cmath>

namespace brisal::clap
{
juce::Point<std::uint32_t> smallRatio (double ratio, std::uint32_t maxDenominator)
{
    if (! (ratio > 0.0) || ! std::isfinite (ratio))
        return {};

    // Convergents h/k of the continued fraction of the ratio.
    double hPrev = 1.0, h = std::floor (ratio), kPrev = 0.0, k = 1.0;
    double rest = ratio - std::floor (ratio);

    while (rest > 1.0e-12)
    {
        const double inverse = 1.0 / rest;
        const double a = std::floor (inverse);
        const double hNext = a * h + hPrev, kNext = a * k + kPrev;

        if (kNext > maxDenominator)
            break;

        hPrev = h;
        h = hNext;
        kPrev = k;
        k = kNext;

        if (std::abs (h / k - ratio) < 1.0e-12 * ratio)
            break;

        rest = inverse - a;
    }

    return { static_cast<std::uint32_t> (h), static_cast<std::uint32_t> (k) };
}

ClapEditorWindow::ClapEditorWindow (std::unique_ptr<juce::AudioProcessorEditor> editorIn, ResizeRequest request)
    : editor (std::move (editorIn)), requestResize (std::move (request))
{
    setOpaque (true);
    addAndMakeVisible (*editor);
    editor->setTopLeftPosition (0, 0);
    hostSize = editor->getLocalBounds();
    setSize (editor->getWidth(), editor->getHeight());
    editor->addComponentListener (this);
}

ClapEditorWindow::~ClapEditorWindow()
{
    editor->removeComponentListener (this);
    removeFromDesktop();

    // The editor goes first: its destructor tells the processor it is closing.
    removeChildComponent (editor.get());
    editor.reset();
}

bool ClapEditorWindow::attachToHostWindow (unsigned long hostWindow)
{
    // JUCE keeps the native window it has made when asked again for the same style, whatever the parent:
    // for another host window the old one goes, and a new one is made inside the new parent.
    if (isOnDesktop() && hostWindow != attachedHostWindow)
        removeFromDesktop();

    setVisible (true);
    addToDesktop (0, reinterpret_cast<void*> (hostWindow));
    attachedHostWindow = isOnDesktop() ? hostWindow : 0;
    return attachedHostWindow != 0;
}

double ClapEditorWindow::pixelScale() const
{
    if (auto* peer = getPeer())
        return peer->getPlatformScaleFactor();

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->scale;

    return 1.0;
}

juce::Point<std::uint32_t> ClapEditorWindow::physicalSize() const
{
    const auto scale = pixelScale();
    return { static_cast<std::uint32_t> (juce::jmax (0, juce::roundToInt (editor->getWidth() * scale))),
             static_cast<std::uint32_t> (juce::jmax (0, juce::roundToInt (editor->getHeight() * scale))) };
}

juce::Point<std::uint32_t> ClapEditorWindow::adjustedPhysicalSize (std::uint32_t width, std::uint32_t height) const
{
    auto* constrainer = editor->getConstrainer();

    if (! editor->isResizable() || constrainer == nullptr)
        return physicalSize();

    const auto scale = pixelScale();
    const auto clampToLimits = [constrainer] (int& w, int& h)
    {
        w = juce::jlimit (constrainer->getMinimumWidth(), constrainer->getMaximumWidth(), w);
        h = juce::jlimit (constrainer->getMinimumHeight(), constrainer->getMaximumHeight(), h);
    };

    int w = juce::roundToInt (width / scale), h = juce::roundToInt (height / scale);
    clampToLimits (w, h);

    // The largest size of the editor's proportion inside the one asked for; the editor's scale follows
    // its width, so the width is kept whole where it can be.
    if (const auto aspect = constrainer->getFixedAspectRatio(); aspect > 0.0)
    {
        w = juce::jmin (w, juce::roundToInt (h * aspect));
        h = juce::roundToInt (w / aspect);
        clampToLimits (w, h);
    }

    return { static_cast<std::uint32_t> (juce::jmax (0, juce::roundToInt (w * scale))),
             static_cast<std::uint32_t> (juce::jmax (0, juce::roundToInt (h * scale))) };
}

bool ClapEditorWindow::setPhysicalSize (std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0)
        return false;

    // A host that skipped adjust_size still gets a size the editor can show.
    const auto adjusted = adjustedPhysicalSize (width, height);
    const auto scale = pixelScale();
    const juce::Rectangle<int> size (0, 0, juce::roundToInt (adjusted.x / scale), juce::roundToInt (adjusted.y / scale));

    if (size.isEmpty())
        return false;

    hostSize = size;
    const juce::ScopedValueSetter<bool> following (isFollowingHost, true);
    editor->setBounds (size);
    setSize (size.getWidth(), size.getHeight());

    // The host learns through false that it has to read the size back.
    return physicalSize() == juce::Point<std::uint32_t> (width, height);
}

bool ClapEditorWindow::isResizable() const
{
    return editor->isResizable();
}

juce::Point<std::uint32_t> ClapEditorWindow::aspectRatio() const
{
    auto* constrainer = editor->getConstrainer();
    return constrainer != nullptr ? smallRatio (constrainer->getFixedAspectRatio()) : juce::Point<std::uint32_t>();
}

void ClapEditorWindow::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (&component != editor.get() || ! wasResized || isFollowingHost)
        return;

    // The editor changed its own size (its fit rule, a window-size item): the host decides.
    setSize (editor->getWidth(), editor->getHeight());
    const auto wanted = physicalSize();

    if (requestResize != nullptr && requestResize (wanted.x, wanted.y))
    {
        hostSize = editor->getLocalBounds();
        return;
    }

    // Refused: the editor takes the host's size back once the change that asked for it has finished.
    juce::MessageManager::callAsync ([window = juce::Component::SafePointer<ClapEditorWindow> (this)]
                                     {
                                         if (window != nullptr)
                                             window->takeBackHostSize();
                                     });
}

void ClapEditorWindow::takeBackHostSize()
{
    if (editor->getLocalBounds() == hostSize)
        return;

    const juce::ScopedValueSetter<bool> following (isFollowingHost, true);
    editor->setBounds (hostSize);
    setSize (hostSize.getWidth(), hostSize.getHeight());
}
} // namespace brisal::clap
