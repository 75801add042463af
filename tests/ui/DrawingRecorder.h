// A graphics context that draws nothing and remembers what a paint routine asked for: every filled shape
// with its bounds and colour, and the origin of every glyph of text, in the painted component's own
// coordinates. Geometry then reads to the hundredth of a pixel, where a rendered image would round it.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace uitest
{
class DrawingRecorder : public juce::LowLevelGraphicsContext
{
public:
    struct Shape
    {
        juce::Rectangle<float> bounds;
        juce::Colour colour;
    };

    struct Glyph
    {
        juce::Point<float> origin; // on the baseline, at the glyph's left side
        int glyph = 0;
        juce::Font font;
    };

    std::vector<Shape> shapes;
    std::vector<Glyph> glyphs;

    // The glyphs whose baseline lies in [top, bottom).
    std::vector<Glyph> glyphsBetween (float top, float bottom) const
    {
        std::vector<Glyph> found;
        for (const auto& g : glyphs)
            if (g.origin.y >= top && g.origin.y < bottom)
                found.push_back (g);
        return found;
    }

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> o) override { addTransform (juce::AffineTransform::translation ((float) o.x, (float) o.y)); }
    void addTransform (const juce::AffineTransform& t) override { state().transform = t.followedBy (state().transform); }
    float getPhysicalPixelScaleFactor() override { return 1.0f; }

    // Nothing is clipped: the recorder keeps everything that is asked for.
    bool clipToRectangle (const juce::Rectangle<int>&) override { return true; }
    bool clipToRectangleList (const juce::RectangleList<int>&) override { return true; }
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override {}
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override {}
    bool clipRegionIntersects (const juce::Rectangle<int>&) override { return true; }
    juce::Rectangle<int> getClipBounds() const override { return { -100000, -100000, 200000, 200000 }; }
    bool isClipEmpty() const override { return false; }

    void saveState() override { stack.push_back (stack.back()); }
    void restoreState() override
    {
        if (stack.size() > 1)
            stack.pop_back();
    }
    void beginTransparencyLayer (float) override { saveState(); }
    void endTransparencyLayer() override { restoreState(); }

    void setFill (const juce::FillType& f) override { state().fill = f; }
    void setOpacity (float opacity) override { state().fill.setOpacity (opacity); }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}

    void fillRect (const juce::Rectangle<int>& r, bool) override { fillRect (r.toFloat()); }
    void fillRect (const juce::Rectangle<float>& r) override { record (r.transformedBy (state().transform)); }
    void fillRectList (const juce::RectangleList<float>& list) override
    {
        for (const auto& r : list)
            fillRect (r);
    }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        record (p.getBoundsTransformed (t.followedBy (state().transform)));
    }
    void drawImage (const juce::Image&, const juce::AffineTransform&) override {}
    void drawLine (const juce::Line<float>& l) override
    {
        record (juce::Rectangle<float> (l.getStart(), l.getEnd()).transformedBy (state().transform));
    }

    void setFont (const juce::Font& f) override { state().font = f; }
    const juce::Font& getFont() override { return state().font; }
    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        glyphs.push_back ({ juce::Point<float>().transformedBy (t.followedBy (state().transform)), glyphNumber, state().font });
    }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::FillType fill;
        juce::Font font;
    };

    State& state() { return stack.back(); }

    void record (juce::Rectangle<float> bounds)
    {
        const auto& fill = state().fill;
        shapes.push_back ({ bounds, fill.isColour() ? fill.colour : juce::Colours::transparentBlack });
    }

    std::vector<State> stack { State {} };
};
} // namespace uitest
