// Reads what a rendered picture shows at known points, for render tests that must fail when the picture
// is wrong: a pixel's colour within a tolerance for anti-aliasing, the mean of an area, and the marks of a
// line of text (where its ink ends, and whether it ends in an ellipsis).
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace pixels
{
// The image pixel under a point given in the units the picture was laid out in, rendered at `scale`.
inline juce::Colour at (const juce::Image& image, float scale, juce::Point<float> point)
{
    return image.getPixelAt ((int) std::floor (point.x * scale), (int) std::floor (point.y * scale));
}

// An area given in layout units, as the image pixels that lie wholly inside it at `scale`.
inline juce::Rectangle<int> area (juce::Rectangle<float> layoutArea, float scale)
{
    const auto s = layoutArea * scale;
    const int left = (int) std::ceil (s.getX()), top = (int) std::ceil (s.getY());
    return { left, top, juce::jmax (0, (int) std::floor (s.getRight()) - left), juce::jmax (0, (int) std::floor (s.getBottom()) - top) };
}

// The largest difference of any channel, 0..255.
inline int difference (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()), std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
}

// What `top` painted over `bottom` gives.
inline juce::Colour over (juce::Colour top, juce::Colour bottom)
{
    return bottom.overlaidWith (top);
}

inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const int d = difference (actual, expected);
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is " << d << " from the expected "
                                         << expected.toDisplayString (true) << " (tolerance " << tolerance << ")";
}

inline ::testing::AssertionResult far (juce::Colour actual, juce::Colour unwanted, int atLeast)
{
    const int d = difference (actual, unwanted);
    if (d >= atLeast)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is only " << d << " from "
                                         << unwanted.toDisplayString (true) << " (wanted at least " << atLeast << ")";
}

// The mean colour of an area of image pixels (unpremultiplied channels averaged as they read).
inline juce::Colour mean (const juce::Image& image, juce::Rectangle<int> pixelArea)
{
    double r = 0, g = 0, b = 0, a = 0;
    int n = 0;
    const auto inside = pixelArea.getIntersection (image.getBounds());
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
            a += c.getAlpha();
            ++n;
        }
    if (n == 0)
        return {};
    return juce::Colour ((juce::uint8) juce::roundToInt (r / n), (juce::uint8) juce::roundToInt (g / n),
                         (juce::uint8) juce::roundToInt (b / n), (juce::uint8) juce::roundToInt (a / n));
}

// Relative luminance of an opaque sRGB colour (0 black .. 1 white), as the WCAG contrast formula uses it.
inline double relativeLuminance (juce::Colour c)
{
    auto linear = [] (juce::uint8 channel)
    {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

// The WCAG contrast ratio of two colours: 1 for equal ones, 21 for black on white; 4.5 is the least that
// body text should have.
inline double contrastRatio (juce::Colour a, juce::Colour b)
{
    const double la = relativeLuminance (a), lb = relativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

// The distance between two colours as a length in RGB space (0 .. about 441).
inline float rgbDistance (juce::Colour a, juce::Colour b)
{
    const float dr = (float) a.getRed() - (float) b.getRed(), dg = (float) a.getGreen() - (float) b.getGreen(),
                db = (float) a.getBlue() - (float) b.getBlue();
    return std::sqrt (dr * dr + dg * dg + db * db);
}

// One group of neighbouring image columns that hold ink, with the rows the ink spans.
struct InkRun
{
    int left = 0, right = 0; // columns, right exclusive
    int top = 0, bottom = 0; // rows, bottom exclusive
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The runs of ink along a line of text inside `pixelArea`, left to right; `isInk` says which pixels are ink.
inline std::vector<InkRun> inkRuns (const juce::Image& image, juce::Rectangle<int> pixelArea, const std::function<bool (juce::Colour)>& isInk)
{
    std::vector<InkRun> runs;
    const auto inside = pixelArea.getIntersection (image.getBounds());
    bool open = false;
    for (int x = inside.getX(); x < inside.getRight(); ++x)
    {
        int top = -1, bottom = -1;
        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            if (isInk (image.getPixelAt (x, y)))
            {
                top = top < 0 ? y : top;
                bottom = y + 1;
            }
        if (top < 0)
        {
            open = false;
            continue;
        }
        if (! open)
            runs.push_back ({ x, x + 1, top, bottom });
        auto& run = runs.back();
        run.right = x + 1;
        run.top = juce::jmin (run.top, top);
        run.bottom = juce::jmax (run.bottom, bottom);
        open = true;
    }
    return runs;
}

// The rows of the first line of text from the top of `pixelArea`: the first band of rows holding ink, up
// to the next row without any (a line's height in pixels is the band's height).
inline InkRun firstLine (const juce::Image& image, juce::Rectangle<int> pixelArea, const std::function<bool (juce::Colour)>& isInk)
{
    const auto inside = pixelArea.getIntersection (image.getBounds());
    InkRun line { inside.getRight(), inside.getX(), -1, -1 };

    for (int y = inside.getY(); y < inside.getBottom(); ++y)
    {
        int left = -1, right = -1;
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            if (isInk (image.getPixelAt (x, y)))
            {
                left = left < 0 ? x : left;
                right = x + 1;
            }
        if (left < 0)
        {
            if (line.top >= 0)
                break;
            continue;
        }
        line.top = line.top < 0 ? y : line.top;
        line.bottom = y + 1;
        line.left = juce::jmin (line.left, left);
        line.right = juce::jmax (line.right, right);
    }
    return line.top < 0 ? InkRun {} : line;
}

// Ink that is darker than `threshold` (0..1), for dark text on a light ground.
inline std::function<bool (juce::Colour)> darkerThan (float threshold)
{
    return [threshold] (juce::Colour c) { return c.getAlpha() > 128 && c.getPerceivedBrightness() < threshold; };
}

// Ink that is brighter than `threshold` (0..1), for light text on a dark ground.
inline std::function<bool (juce::Colour)> brighterThan (float threshold)
{
    return [threshold] (juce::Colour c) { return c.getPerceivedBrightness() > threshold; };
}

inline juce::String describe (const std::vector<InkRun>& runs)
{
    juce::StringArray parts;
    for (const auto& r : runs)
        parts.add ("[" + juce::String (r.left) + ".." + juce::String (r.right) + " x " + juce::String (r.top) + ".." + juce::String (r.bottom) + "]");
    return parts.joinIntoString (" ");
}

// Whether a line of text ends in an ellipsis: its last three marks are dots, small next to the glyph
// height, alike in size, level with each other, evenly spaced and sitting low in the line's ink.
inline ::testing::AssertionResult endsInEllipsis (const std::vector<InkRun>& runs, float glyphHeightPixels)
{
    if (runs.size() < 4)
        return ::testing::AssertionFailure() << "too few marks for text ending in an ellipsis: " << describe (runs);
    const auto n = runs.size();
    const auto& a = runs[n - 3];
    const auto& b = runs[n - 2];
    const auto& c = runs[n - 1];
    const float small = juce::jmax (3.0f, 0.3f * glyphHeightPixels);
    int lineTop = runs.front().top;
    for (const auto& r : runs)
        lineTop = juce::jmin (lineTop, r.top);
    for (const auto* dot : { &a, &b, &c })
    {
        if ((float) dot->width() > small || (float) dot->height() > small)
            return ::testing::AssertionFailure() << "a last mark is not a dot: " << describe (runs);
        if (dot->top - lineTop < dot->height())
            return ::testing::AssertionFailure() << "a last mark does not sit low in the line: " << describe (runs);
    }
    if (std::abs (a.top - c.top) > 1 || std::abs (a.bottom - c.bottom) > 1 || std::abs (a.width() - c.width()) > 1)
        return ::testing::AssertionFailure() << "the last three marks are not alike: " << describe (runs);
    if (std::abs ((b.left - a.left) - (c.left - b.left)) > 1)
        return ::testing::AssertionFailure() << "the last three marks are not evenly spaced: " << describe (runs);
    return ::testing::AssertionSuccess();
}

// The pitch of an ellipsis's dots at the end of a line, in image pixels (after `endsInEllipsis`).
inline float ellipsisPitch (const std::vector<InkRun>& runs)
{
    const auto n = runs.size();
    return n < 3 ? 0.0f : (float) (runs[n - 1].left - runs[n - 3].left) * 0.5f;
}
} // namespace pixels
