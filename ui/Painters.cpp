/*
 * Small drawing helpers that keep no state between calls. The text helpers measure and draw
 * through the symbol helper, so glyphs the embedded faces lack still appear. The shadow helpers
 * move a path by the offset and then either fill it hard or hand it to a DropShadow.
 * applyGlassSheen changes the image's pixels in place from a per-column light profile that is
 * computed once per call. The two blur passes share one line routine that keeps a running sum; the
 * caller supplies the scratch buffer and the divisor, and runs rows and columns in whatever order
 * it needs.
 */
#include "ui/Painters.h"

#include "ui/Fonts.h"
#include "ui/Symbols.h"

#include <cmath>

namespace vemo
{
void drawGlyph (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, const char* glyphUtf8, float height)
{
    // A null glyph draws nothing and leaves the graphics colour unchanged.
    if (glyphUtf8 == nullptr)
        return;
    g.setColour (colour);
    // The embedded faces carry the plain glyphs; the rest are drawn as paths by the symbol helper.
    drawSymbolText (g, juce::String::fromUTF8 (glyphUtf8), area, juce::Justification::centred, makeFont (1, height, 0.0f), false);
}

void drawTextAt (juce::Graphics& g, const juce::String& text, float x, float y, float height, int anchor,
                 const juce::Font& font, juce::Colour colour)
{
    const float w = symbolTextWidth (text, font);
    // The anchor picks the left edge from the measured width. For a 40 px wide text at x = 100,
    // anchor 0 starts at 100, anchor 1 starts at 80 and any other anchor starts at 60.
    const float left = anchor == 0 ? x : (anchor == 1 ? x - w * 0.5f : x - w);
    g.setColour (colour);
    // The box is 4 px wider than the measured text, so the last glyph is not cut. Because the text
    // is left-justified, the extra width lies only to the right.
    drawSymbolText (g, text, { left, y, w + 4.0f, height }, juce::Justification::centredLeft, font, false);
}

void drawPathDropShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float dx, float dy, float radius)
{
    auto moved = path;
    moved.applyTransform (juce::AffineTransform::translation (dx, dy));
    // At a radius of 0.5 or less the moved path is filled hard. An empty clip or an empty path
    // returns before the colour is set.
    if (radius <= 0.5f)
    {
        if (g.getClipBounds().isEmpty() || moved.isEmpty())
            return;
        g.setColour (colour);
        g.fillPath (moved);
        return;
    }
    // The offset given to DropShadow is zero because the path has already been moved. The radius
    // is rounded, so 2.6 blurs as 3.
    juce::DropShadow (colour, juce::roundToInt (radius), {}).drawForPath (g, moved);
}

void drawPathShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float dx, float dy, float radius)
{
    // The frame reaches far enough past the path that neither its offset nor its blur brings its
    // outer edge inside the path. For dx 2, dy 3 and radius 4 the margin is 2 + 8 + 3 + 4 = 17 px.
    const float m = std::abs (dx) + 2.0f * radius + std::abs (dy) + 4.0f;
    const auto b = path.getBounds();
    juce::Path surround;
    surround.addRectangle (b.getX() - m, b.getY() - m, b.getWidth() + 2.0f * m, b.getHeight() + 2.0f * m);
    surround.addPath (path);
    // Even-odd filling turns the path into a hole in the rectangle. Once the clip is reduced to
    // the path, only the part of the moved frame that slides over the path's edges shows, and that
    // forms the inner shadow.
    surround.setUsingNonZeroWinding (false);
    surround.applyTransform (juce::AffineTransform::translation (dx, dy));

    // The clip reduction below is undone when this state goes out of scope.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (path);
    if (radius <= 0.5f)
    {
        g.setColour (colour);
        g.fillPath (surround);
    }
    else
    {
        juce::DropShadow (colour, juce::roundToInt (radius), {}).drawForPath (g, surround);
    }
}

void applyGlassSheen (juce::Image& image, int maxRows)
{
    const int width = image.getWidth();
    // A negative maxRows covers every row; otherwise the count is capped at the image height.
    const int rows = maxRows < 0 ? image.getHeight() : juce::jmin (image.getHeight(), maxRows);
    if (width <= 0 || rows <= 0)
        return;

    // A logistic step with softness b, so the product of two steps is a soft-edged band. There is
    // one band from about c = 0.66 to 0.8 with weight 0.2, and a brighter one from 0.835 to 0.985
    // with weight 0.26. The ramp adds light rising from c = 0.3 to the right edge and darkens
    // towards the left, so c = 0.05 gives about -0.057 and c = 1 gives 0.08.
    auto logistic = [] (double x, double b) { return 1.0 / (1.0 + std::exp (-x / b)); };
    std::vector<double> band ((size_t) width), ramp ((size_t) width);
    for (int i = 0; i < width; ++i)
    {
        const double c = (i + 0.5) / width;
        band[(size_t) i] = 0.2 * logistic (c - 0.66, 0.012) * logistic (0.8 - c, 0.012)
                           + 0.26 * logistic (0.985 - c, 0.012) * logistic (c - 0.835, 0.012);
        ramp[(size_t) i] = 0.08 * std::pow (juce::jlimit (0.0, 1.0, (c - 0.3) / 0.7), 1.5) - 0.06 * (1.0 - c);
    }

    juce::Image::BitmapData data (image, 0, 0, width, rows, juce::Image::BitmapData::readWrite);
    for (int j = 0; j < rows; ++j)
    {
        // The bands fade downwards: e is almost 1 on the first row and 0.75 on the last.
        const double e = 0.75 + 0.25 * (1.0 - (j + 0.5) / rows);
        for (int i = 0; i < width; ++i)
        {
            const double s = 0.42 * (e * band[(size_t) i] + ramp[(size_t) i]);
            // Strengths near zero and fully transparent pixels are skipped, which saves the read
            // and write.
            if (std::abs (s) < 0.0001)
                continue;
            const auto pixel = data.getPixelColour (i, j);
            if (pixel.getAlpha() == 0)
                continue;
            const double r = pixel.getFloatRed(), gr = pixel.getFloatGreen(), b = pixel.getFloatBlue();
            double nr, ng, nb;
            // Positive strength screens the colour towards white, and green and blue less than
            // red. For r = 0.5 and s = 0.1 the new red is 1 - 0.5 * 0.9 = 0.55. Negative strength
            // scales all three channels down.
            if (s > 0.0)
            {
                nr = 1.0 - (1.0 - r) * (1.0 - s);
                ng = 1.0 - (1.0 - gr) * (1.0 - 0.98 * s);
                nb = 1.0 - (1.0 - b) * (1.0 - 0.94 * s);
            }
            else
            {
                nr = r * (1.0 + s);
                ng = gr * (1.0 + s);
                nb = b * (1.0 + s);
            }
            // The original alpha byte is written back unchanged.
            data.setPixelColour (i, j, juce::Colour::fromFloatRGBA ((float) nr, (float) ng, (float) nb, pixel.getFloatAlpha())
                                           .withAlpha (pixel.getAlpha()));
        }
    }
}

namespace
{
// The window of 2 * radius + 1 samples slides with one addition and one subtraction per pixel.
// Reads past either end repeat the edge sample. Results go to scratch and are written back only at
// the end, because writing in place would feed blurred values back into the sum. For example,
// radius 1 and divisor 3 over 10, 20, 30 give 13, 20, 26.
void blurLine (juce::uint8* first, int step, int length, int channels, int radius, int* scratch, int divisor)
{
    // An empty line or a zero divisor leaves the pixels untouched.
    if (length <= 0 || divisor == 0)
        return;
    auto value = [&] (int p, int ch) { return (int) first[(size_t) (juce::jlimit (0, length - 1, p) * step + ch)]; };
    for (int ch = 0; ch < channels; ++ch)
    {
        int sum = 0;
        for (int p = -radius; p <= radius; ++p)
            sum += value (p, ch);
        for (int p = 0; p < length; ++p)
        {
            scratch[p * 4 + ch] = sum / divisor;
            sum += value (juce::jmin (p + 1 + radius, length - 1), ch) - value (juce::jmax (p - radius, 0), ch);
        }
    }
    for (int p = 0; p < length; ++p)
        for (int ch = 0; ch < channels; ++ch)
            first[(size_t) (p * step + ch)] = (juce::uint8) juce::jlimit (0, 255, scratch[p * 4 + ch]);
}
} // namespace

void boxBlurRows (int rowLength, juce::Image::BitmapData& bitmap, int row, int radius, int* scratch, int divisor)
{
    // Along a row, consecutive pixels lie pixelStride bytes apart. At most four channels are
    // blurred, matching the four scratch slots per pixel.
    blurLine (bitmap.getLinePointer (row), bitmap.pixelStride, rowLength, juce::jmin (4, bitmap.pixelStride), radius, scratch, divisor);
}

void boxBlurColumns (int columnLength, juce::Image::BitmapData& bitmap, int column, int radius, int* scratch, int divisor)
{
    // Down a column the step is the line stride, starting from the column's pixel in the first
    // line.
    blurLine (bitmap.getPixelPointer (column, 0), bitmap.lineStride, columnLength, juce::jmin (4, bitmap.pixelStride), radius, scratch, divisor);
}
} // namespace vemo
