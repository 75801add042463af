/*
 * Builds the glass frame over the editor. At construction the overlay snapshots its parent,
 * shrinks the snapshot to a quarter of its size, box-blurs it three times and keeps the result as
 * the backdrop. resized centres the fixed-size content and pins the close key to its top-right
 * corner. paint dims the whole overlay, then fills the rounded panel with the stretched backdrop,
 * a tint, a sheen gradient and a rim. The close key, a plain Escape and a click outside the
 * content all call onClose.
 */
#include "ui/GlassOverlay.h"

#include "ui/Painters.h"
#include "ui/Theme.h"

#include <vector>

namespace vemo
{
namespace
{
constexpr float kPanelCorner = 16.0f;
constexpr int kCloseKeySize = 28;
constexpr int kBlurRadius = 4;

juce::Colour black (int alpha)
{
    return juce::Colours::black.withAlpha ((juce::uint8) alpha);
}

// Each pixel of the half-size image is the rounded mean of its 2 × 2 block, per premultiplied byte.
juce::Image halved (const juce::Image& source)
{
    // Integer halving drops an odd last row or column: a 7 × 5 source gives a 3 × 2 image.
    const int w = source.getWidth() / 2, h = source.getHeight() / 2;
    juce::Image half (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (half, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
    {
        const auto* top = in.getLinePointer (2 * y);
        const auto* bottom = in.getLinePointer (2 * y + 1);
        auto* dest = out.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            const auto* a = top + (size_t) (2 * x * in.pixelStride);
            const auto* c = bottom + (size_t) (2 * x * in.pixelStride);
            auto* d = dest + (size_t) (x * out.pixelStride);
            // The + 2 rounds to the nearest value: bytes 1, 2, 2 and 2 sum to 7, and (7 + 2) >> 2
            // gives 2 for a mean of 1.75. The offset of one pixelStride reaches the right-hand
            // pixel of each 2 × 2 block.
            for (int ch = 0; ch < 4; ++ch)
                d[ch] = (juce::uint8) ((a[ch] + a[ch + in.pixelStride] + c[ch] + c[ch + in.pixelStride] + 2) >> 2);
        }
    }
    return half;
}
} // namespace

GlassOverlay::CloseButton::CloseButton() : juce::Button ("close")
{
    setTooltip ("Close");
}

GlassOverlay::CloseButton::~CloseButton() = default;

void GlassOverlay::CloseButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const float w = (float) juce::jmax (0, getWidth() - 1), h = (float) juce::jmax (0, getHeight() - 1);
    const juce::Rectangle<float> ring (0.5f, 0.5f, w, h);
    g.setColour (theme::sheen().withAlpha ((juce::uint8) juce::roundToInt ((isHighlighted ? 0.16f : 0.1f) * 255.0f)));
    g.fillEllipse (ring);
    g.setColour (theme::sheen().withAlpha ((juce::uint8) 0x33));
    g.drawEllipse (ring, 1.0f);

    const float d = isDown ? 0.5f : 0.0f;
    // For the 28-pixel key, w and h are 27, so span and rise are both 8 and each stroke runs from
    // 10 to 18 on both axes, giving a cross centred in the ring. Pressing moves both strokes half
    // a pixel down.
    const float span = juce::jmax (0.0f, w - 19.0f), rise = juce::jmax (0.0f, h - 19.0f);
    g.setColour (theme::tintedText());
    g.drawLine (10.0f, 10.0f + d, 10.0f + span, 10.0f + d + rise, 1.6f);
    g.drawLine (10.0f + span, 10.0f + d, 10.0f, 10.0f + d + rise, 1.6f);
}

GlassOverlay::GlassOverlay (juce::Component& parent, std::unique_ptr<juce::Component> contentToShow,
                            juce::Point<int> sizeOfContent, std::function<void()> closeRequest)
    : content (std::move (contentToShow)), contentSize (sizeOfContent), onClose (std::move (closeRequest))
{
    // A parent with no size cannot be snapshotted. The backdrop then stays null, and paint draws
    // the panel without the frosted layer.
    if (parent.getWidth() > 0 && parent.getHeight() > 0)
        backdrop = makeFrostedBackdrop (snapshotUnderGlass (parent, 1.0f));

    if (content != nullptr)
        addAndMakeVisible (*content);
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    setWantsKeyboardFocus (true);
}

GlassOverlay::~GlassOverlay()
{
    // The content goes before the members it may still point into while it is torn down.
    if (content != nullptr)
        removeChildComponent (content.get());
    content.reset();
}

void GlassOverlay::resized()
{
    // Each half is taken separately, so an 801-wide overlay with 400-wide content places the
    // content at 400 − 200 = 200. Content wider than the overlay gets a negative origin.
    const int x = getWidth() / 2 - contentSize.x / 2;
    const int y = getHeight() / 2 - contentSize.y / 2;
    contentBounds = { x, y, contentSize.x, contentSize.y };
    if (content != nullptr)
        content->setBounds (contentBounds);
    // The key's right edge sits 42 − 28 = 14 pixels inside the content's right edge, matching its
    // 14-pixel top margin.
    closeButton.setBounds (x + contentSize.x - 42, y + 14, kCloseKeySize, kCloseKeySize);
}

void GlassOverlay::paint (juce::Graphics& g)
{
    // The dim wash covers the whole overlay, and the panel's shadow and layers are then drawn over
    // it.
    g.fillAll (black (0x59));

    const auto area = contentBounds.toFloat();
    juce::Path panel;
    panel.addRoundedRectangle (area, kPanelCorner);
    drawPathDropShadow (g, panel, black (0x73), 0.0f, 8.0f, 30.0f);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    if (backdrop.isValid())
    {
        // Stretched over the whole overlay, so the blurred copy lies exactly over what it shows.
        const auto fit = juce::AffineTransform::scale ((float) getWidth() / (float) backdrop.getWidth(),
                                                       (float) getHeight() / (float) backdrop.getHeight());
        // Example: an 800 × 600 parent gives a 200 × 150 backdrop, which this transform scales by
        // 4 on both axes. That matches the picture only while the overlay has the parent's size.
        g.setFillType (juce::FillType (backdrop, fit));
        g.fillPath (panel);
    }

    // The tint must come after the backdrop fill so that it softens the blurred copy; at alpha
    // 0xdb the backdrop shows through only faintly.
    g.setColour (theme::tintedWindowBackground().withAlpha ((juce::uint8) 0xdb));
    g.fillPath (panel);

    g.setGradientFill (juce::ColourGradient (theme::sheen().withAlpha ((juce::uint8) 0x0f), 0.0f, area.getY(),
                                             theme::sheen().withAlpha ((juce::uint8) 0), 0.0f, area.getBottom(), false));
    g.fillPath (panel);

    g.setColour (theme::sheen().withAlpha ((juce::uint8) 0x24));
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                            juce::jmax (0.0f, area.getHeight() - 1.0f), kPanelCorner, 1.0f);
}

bool GlassOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only Escape without Shift, Ctrl or Alt closes the overlay. Any other key, or a missing
    // onClose, returns false so the key passes on to other handlers.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()
        || ! onClose)
        return false;
    onClose();
    return true;
}

void GlassOverlay::mouseDown (const juce::MouseEvent& event)
{
    // Only a click on the dimmed area outside contentBounds closes the overlay; a click inside it
    // is ignored here.
    if (! contentBounds.contains (event.getPosition()) && onClose)
        onClose();
}

juce::Image makeFrostedBackdrop (const juce::Image& snapshot)
{
    if (! snapshot.isValid())
        return {};
    // Example: an 801 × 601 snapshot gives a 200 × 150 target, reached by two halvings (400 × 300,
    // then 200 × 150) with no resampling. jmax keeps a snapshot under 4 pixels wide at one pixel
    // rather than zero.
    auto frosted = downscaleImage (snapshot, juce::jmax (1, snapshot.getWidth() / 4), juce::jmax (1, snapshot.getHeight() / 4));
    for (int pass = 0; pass < 3; ++pass)
        blurPass (frosted);
    return frosted;
}

juce::Image downscaleImage (const juce::Image& source, int width, int height)
{
    if (! source.isValid() || width <= 0 || height <= 0)
        return {};

    // Converting to a software ARGB image lets halved read and write the pixel bytes directly.
    auto current = juce::SoftwareImageType().convert (source.convertedToFormat (juce::Image::ARGB));
    // Example: 300 × 200 to 100 × 100 halves once to 150 × 100 and then stops, because 150 is less
    // than 200. The stretch below then squeezes 150 × 100 into 100 × 100.
    while (current.getWidth() >= 2 * width && current.getHeight() >= 2 * height)
        current = halved (current);

    if (current.getWidth() == width && current.getHeight() == height)
        return current == source ? current.createCopy() : current; // the caller may blur it in place

    // The result is cleared to transparent, so the stretched draw starts from empty pixels.
    juce::Image result (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (result);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (current, result.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    return result;
}

void blurPass (juce::Image& image)
{
    if (! image.isValid())
        return;
    const int w = image.getWidth(), h = image.getHeight();
    // One scratch buffer, sized from the longer side, serves every row pass and every column pass.
    std::vector<int> scratch ((size_t) (4 * juce::jmax (w, h)));
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    constexpr int window = 2 * kBlurRadius + 1;
    // All rows are blurred before any column, so each column pass reads pixels that are already
    // row-blurred.
    for (int row = 0; row < h; ++row)
        boxBlurRows (w, data, row, kBlurRadius, scratch.data(), window);
    for (int column = 0; column < w; ++column)
        boxBlurColumns (h, data, column, kBlurRadius, scratch.data(), window);
}

juce::Image snapshotUnderGlass (juce::Component& parent, float scale)
{
    // Only tooltip windows that are direct children of the parent are hidden.
    for (auto* child : parent.getChildren())
        if (auto* tips = dynamic_cast<juce::TooltipWindow*> (child))
            tips->hideTip();

    return parent.createComponentSnapshot (parent.getLocalBounds(), true, scale);
}

juce::Component& sizeSourceFor (juce::Component& c)
{
    // Inside an overlay that is still attached, the overlay's parent is returned rather than the
    // overlay or its content.
    if (auto* overlay = c.findParentComponentOfClass<GlassOverlay>(); overlay != nullptr && overlay->getParentComponent() != nullptr)
        return *overlay->getParentComponent();

    return c;
}
} // namespace vemo
