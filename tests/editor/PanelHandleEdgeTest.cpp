// Band handles whose value lies beyond the screen (a high band above 20 kHz, shelves and bands
// adding up past the ±12 dB the screen shows): the handle stays on the glass where it can be seen
// and grabbed, the bezel and the meters beside it grab nothing, and a drag on the pinned handle moves
// the value on from where it is. Real mouse events through the panel's window.
#include "PanelTestSupport.h"
#include "PointerDriver.h"

using paneltest::PanelFixture;

namespace
{
// The embedded layout's screen: plot from x 74 to 910, glass from y 21 to 159 with a 3 px rim, and
// 56 px for 12 dB around y 90. A handle's disc is 13 px across.
constexpr float kPlotRight = 910.0f;
constexpr float kGlassTop = 21.0f + 3.0f;
constexpr float kHandleRadius = 6.5f;
constexpr float kGlassBottom = 159.0f - 3.0f;
constexpr float kPinnedTop = kGlassTop + kHandleRadius;
constexpr float kPinnedBottom = kGlassBottom - kHandleRadius;
constexpr float kPxPerDb = 56.0f / 12.0f;

juce::int64 eventTime = 200000;

void mouse (juce::Component& target, juce::Point<float> at, juce::ModifierKeys buttons)
{
    if (auto* peer = target.getPeer())
    {
        eventTime += 40;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pointer::inPeer (*peer, target, at), buttons,
                                buttons.isAnyMouseButtonDown() ? 1.0f : 0.0f, 0.0f, eventTime);
    }
}

// The panel's top left corner: no control, no hotspot.
const juce::Point<float> kOverNothing { 4.0f, 4.0f };
const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

bool isAmber (juce::Colour c)
{
    return c.getRed() > 170 && c.getGreen() > 100 && c.getGreen() < c.getRed() - 30 && c.getBlue() < 110;
}

// Whether a handle is drawn around `centre` (panel coordinates) in an image taken at `scale`: amber of
// its ring above and below the centre, clear of a flat curve through it, and of its digit in between.
bool handleDrawnAt (const juce::Image& image, juce::Point<float> centre, float scale)
{
    auto amberIn = [&] (float fromX, float toX, float fromY, float toY)
    {
        for (int y = (int) std::floor ((centre.y + fromY) * scale); y <= (int) std::floor ((centre.y + toY) * scale); ++y)
            for (int x = (int) std::floor ((centre.x + fromX) * scale); x <= (int) std::floor ((centre.x + toX) * scale); ++x)
                if (isAmber (image.getPixelAt (x, y)))
                    return true;
        return false;
    };
    return amberIn (-3.0f, 3.0f, -7.0f, -4.5f) && amberIn (-3.0f, 3.0f, 4.5f, 7.0f) && amberIn (-2.0f, 2.0f, -2.5f, 2.5f);
}

struct EdgePanel : PanelFixture
{
    EdgePanel() : onDesktop (*panel) {}

    juce::Image snapshot() { return panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f); }

    pointer::OnDesktop onDesktop;
};

struct Setting
{
    const char* id;
    float value;
};

struct Case
{
    const char* name;
    std::vector<Setting> settings;
    juce::Point<float> pinnedAt;   // where the handle must show
    juce::Point<float> truePlace;  // where its value would put it: off the glass
    juce::Point<float> drag;       // a drag on the pinned handle...
    const char* movedId;           // ...moves this value...
    float movedTo;                 // ...to this, on from where it was
};

std::vector<Case> edgeCases (const BrisalPanel& panel)
{
    const float at28k = panel.frequencyToX (28000.0);
    const float at220 = panel.frequencyToX (220.0);
    const float at250 = panel.frequencyToX (250.0);
    const std::vector<Setting> stacked { { "lowFreq", 220.0f }, { "lowGain", 15.0f }, { "midFreq", 250.0f },
                                         { "midGain", 10.0f }, { "midQ", 0.35f } };
    const std::vector<Setting> cut { { "lowFreq", 220.0f }, { "lowGain", -15.0f }, { "midFreq", 250.0f },
                                     { "midGain", -10.0f }, { "midQ", 0.35f } };
    return {
        // Flat curve: the high handle sits on 0 dB, past the plot's right end over the IN meters.
        { "high band at 28 kHz", { { "highFreq", 28000.0f } }, { kPlotRight, 90.0f }, { at28k, 90.0f }, { -10.0f, 0.0f },
          "highFreq", 28000.0f * std::pow (1000.0f, -10.0f / 836.0f) },
        // Low shelf +15 dB with the mid band +10 dB beside it: both handles above the glass, on the bezel.
        { "low shelf above the screen", stacked, { at220, kPinnedTop }, { at220, 8.8f }, { 0.0f, 10.0f },
          "lowGain", 15.0f - 10.0f / kPxPerDb },
        { "mid band above the screen", stacked, { at250, kPinnedTop }, { at250, 13.2f }, { 0.0f, 10.0f },
          "midGain", 10.0f - 10.0f / kPxPerDb },
        // The same cut: below the glass, on the bezel under it.
        { "low shelf below the screen", cut, { at220, kPinnedBottom }, { at220, 171.2f }, { 0.0f, -10.0f },
          "lowGain", -15.0f + 10.0f / kPxPerDb },
    };
}
} // namespace

TEST_F (EdgePanel, AHandleBeyondTheScreenIsDrawnAndGrabbedOnlyOnTheGlass)
{
    int caseNumber = 0;
    for (auto& c : edgeCases (*panel))
    {
        SCOPED_TRACE (c.name);
        for (auto* id : { "lowFreq", "lowGain", "midFreq", "midGain", "midQ", "highFreq", "highGain" })
            set (id, processor.apvts.getParameter (id)->convertFrom0to1 (processor.apvts.getParameter (id)->getDefaultValue()));
        for (auto& s : c.settings)
            set (s.id, s.value);
        ASSERT_GT (c.truePlace.getDistanceFrom (c.pinnedAt), 10.0f);
        mouse (*panel, kOverNothing, {});

        // Drawn where it is pinned, at both scales.
        const auto doubled = panel->createComponentSnapshot (panel->getLocalBounds(), true, 2.0f);
        EXPECT_TRUE (handleDrawnAt (doubled, c.pinnedAt, 2.0f)) << "handle at " << c.pinnedAt.toString();
        const auto before = snapshot();
        EXPECT_TRUE (handleDrawnAt (before, c.pinnedAt, 1.0f)) << "handle at " << c.pinnedAt.toString();
        const juce::String name = "panel-handle-pinned-" + juce::String (++caseNumber);
        pointer::savePng (before, name + "-1x.png");
        pointer::savePng (doubled, name + "-2x.png");

        // The bezel or the meters where its value would put it: nothing to point at, nothing grabbed.
        const float start = get (c.movedId);
        mouse (*panel, c.truePlace, {});
        EXPECT_TRUE (panel->getMouseCursor() == juce::MouseCursor::NormalCursor);
        mouse (*panel, c.truePlace, leftButton);
        mouse (*panel, c.truePlace + c.drag, leftButton);
        tick();
        const auto pressed = snapshot();
        int changed = 0;
        for (int y = 0; y < before.getHeight(); ++y)
            for (int x = 0; x < before.getWidth(); ++x)
                changed += before.getPixelAt (x, y) != pressed.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (changed, 0) << "no bubble, no lit handle";
        mouse (*panel, c.truePlace + c.drag, {});
        EXPECT_EQ (get (c.movedId), start);

        // The pinned handle takes the press and moves its value on from where it is.
        mouse (*panel, c.pinnedAt, {});
        EXPECT_TRUE (panel->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
        mouse (*panel, c.pinnedAt, leftButton);
        mouse (*panel, c.pinnedAt + c.drag * 0.5f, leftButton);
        mouse (*panel, c.pinnedAt + c.drag, leftButton);
        mouse (*panel, c.pinnedAt + c.drag, {});
        EXPECT_NEAR (get (c.movedId), c.movedTo, std::abs (c.movedTo) * 0.002f);
    }
}
