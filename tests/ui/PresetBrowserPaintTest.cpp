// Where the preset browser draws its table at the editor's content size (1610 × 560): the column edges
// of the header and of the rows, and the scroll thumb's place and length, read from its paint calls.
#include "tests/ui/DrawingRecorder.h"
#include "ui/PresetBrowser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

using vemo::PresetBrowser;
using Item = PresetBrowser::Item;

namespace
{
constexpr float kTolerance = 0.01f;

std::vector<Item> numberedRows (int count)
{
    std::vector<Item> rows;
    for (int i = 0; i < count; ++i)
    {
        Item item;
        item.index = i;
        item.name = "Preset " + juce::String (i + 1);
        item.category = "Drums";
        item.summary = "LOW +2 dB";
        item.chip = "M/S";
        rows.push_back (item);
    }
    return rows;
}

struct Browser
{
    Browser (int rowCount, const juce::String& chipLabel, int currentRow = -1) : rows (numberedRows (rowCount))
    {
        PresetBrowser::Callbacks c;
        c.items = [this] { return rows; };
        c.chipGroupLabel = chipLabel;
        c.currentKey = [this, currentRow] { return currentRow >= 0 ? rows[(size_t) currentRow].listKey() : juce::String(); };
        browser = std::make_unique<PresetBrowser> (std::move (c));
        browser->setSize (1610, 560);
    }

    uitest::DrawingRecorder paint()
    {
        uitest::DrawingRecorder recorder;
        juce::Graphics g (recorder);
        browser->paint (g);
        return recorder;
    }

    std::vector<Item> rows;
    std::unique_ptr<PresetBrowser> browser;
};

// True when some glyph of `glyphs` starts at x (a text drawn left-aligned from a column's edge).
bool aTextStartsAt (const std::vector<uitest::DrawingRecorder::Glyph>& glyphs, float x)
{
    return std::any_of (glyphs.begin(), glyphs.end(), [x] (const auto& g) { return std::abs (g.origin.x - x) < kTolerance; });
}
} // namespace

TEST (PresetBrowserPaint, ColumnsStartAtTheirShareOfTheRowWidth)
{
    // w = 1610: the row is 1310 wide, 1276 after the star column, which ends at x 296.
    struct Case
    {
        const char* chipLabel;
        std::vector<float> headerStarts; // NAME (4 in from its edge), CATEGORY, the chip label, SETTINGS
        std::vector<float> rowTextStarts; // name, category, settings (a row's chip text is centred in its box)
        std::vector<float> chipBoxStarts;
    };
    const Case cases[] = {
        // 296 + 0.34 × 1276 = 729.84, + 0.18 × 1276 = 959.52, + 0.14 × 1276 = 1138.16.
        { "STEREO", { 300.0f, 729.84f, 959.52f, 1138.16f }, { 300.0f, 729.84f, 1138.16f }, { 959.52f } },
        // Without the chip column: 296 + 0.40 × 1276 = 806.4, + 0.20 × 1276 = 1061.6.
        { "", { 300.0f, 806.4f, 1061.6f }, { 300.0f, 806.4f, 1061.6f }, {} },
    };

    for (const auto& c : cases)
    {
        Browser b (3, c.chipLabel);
        const auto drawn = b.paint();

        const auto header = drawn.glyphsBetween (108.0f, 134.0f);
        const auto firstRow = drawn.glyphsBetween (140.0f, 178.0f);
        for (auto x : c.headerStarts)
            EXPECT_TRUE (aTextStartsAt (header, x)) << "header column at " << x << " (chip label '" << c.chipLabel << "')";
        for (auto x : c.rowTextStarts)
            EXPECT_TRUE (aTextStartsAt (firstRow, x)) << "row column at " << x << " (chip label '" << c.chipLabel << "')";

        // The chip is a box from its column's edge, 9 below the row's top, 20 high.
        int chips = 0;
        for (const auto& shape : drawn.shapes)
            if (shape.bounds.getY() == 149.0f && shape.bounds.getHeight() == 20.0f)
            {
                ++chips;
                ASSERT_FALSE (c.chipBoxStarts.empty()) << "a chip drawn without a chip column at " << shape.bounds.getX();
                EXPECT_NEAR (shape.bounds.getX(), c.chipBoxStarts.front(), kTolerance);
            }
        EXPECT_EQ (chips, c.chipBoxStarts.empty() ? 0 : 1) << "chip label '" << c.chipLabel << "'";
    }
}

TEST (PresetBrowserPaint, ScrollThumbShowsWhichPartOfTheListIsOnScreen)
{
    // h = 560: 8 rows on screen, a 320-pixel track from y 140 at x 1578 (w − 32), 3 wide.
    struct Case
    {
        int rows;
        int currentRow; // the first layout shows it as the third row
        int scrollOffset;
        std::optional<juce::Rectangle<float>> thumb;
    };
    const Case cases[] = {
        // Thumb 8 × 320 / 30 = 85.33 long, at 140 + (320 − 85.33) × 22 / 22 = 374.67.
        { 30, 24, 22, juce::Rectangle<float> (1578.0f, 140.0f + 320.0f - 256.0f / 3.0f, 3.0f, 256.0f / 3.0f) },
        { 30, -1, 0, juce::Rectangle<float> (1578.0f, 140.0f, 3.0f, 256.0f / 3.0f) },
        // 8 × 320 / 100 = 25.6 long, at 140 + (320 − 25.6) × 50 / 92 = 300.
        { 100, 52, 50, juce::Rectangle<float> (1578.0f, 300.0f, 3.0f, 25.6f) },
        // Never shorter than 24: 8 × 320 / 200 = 12.8 gives 24, at the end 140 + 296.
        { 200, 199, 192, juce::Rectangle<float> (1578.0f, 436.0f, 3.0f, 24.0f) },
        // A list that fits has no thumb.
        { 8, 7, 0, std::nullopt },
    };

    for (const auto& c : cases)
    {
        Browser b (c.rows, "STEREO", c.currentRow);
        ASSERT_EQ (b.browser->getScrollOffset(), c.scrollOffset) << c.rows << " rows";
        const auto drawn = b.paint();

        std::vector<juce::Rectangle<float>> thumbs;
        for (const auto& shape : drawn.shapes)
            if (shape.bounds.getX() >= 1570.0f && shape.bounds.getWidth() <= 4.0f && shape.bounds.getY() >= 140.0f
                && shape.bounds.getBottom() <= 461.0f)
                thumbs.push_back (shape.bounds);

        if (! c.thumb.has_value())
        {
            EXPECT_TRUE (thumbs.empty()) << c.rows << " rows";
            continue;
        }
        ASSERT_EQ (thumbs.size(), 1u) << c.rows << " rows";
        EXPECT_NEAR (thumbs[0].getX(), c.thumb->getX(), kTolerance) << c.rows << " rows";
        EXPECT_NEAR (thumbs[0].getWidth(), c.thumb->getWidth(), kTolerance) << c.rows << " rows";
        EXPECT_NEAR (thumbs[0].getY(), c.thumb->getY(), kTolerance) << c.rows << " rows";
        EXPECT_NEAR (thumbs[0].getHeight(), c.thumb->getHeight(), kTolerance) << c.rows << " rows";
    }
}
