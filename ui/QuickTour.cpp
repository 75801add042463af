/*
 * Shows a guided tour over its own bounds: it dims everything except a rounded hole around the
 * current step's highlight rectangle and floats a card beside that hole, with a pointer toward it,
 * a header, title, wrapped text, step pills and Skip/Back/Next keys. goToStep is the only place
 * the step changes; it clamps the index, updates the keys, re-runs layoutCard and repaints.
 * layoutCard sets cardBounds and cardBelow, which paint, pointerTipX and mouseDown then read, so
 * it must run after each step or size change. finish only reports to onDone (true when Next or
 * Return passes the last step, false for Skip or Escape) and leaves removal to the caller.
 */
#include "ui/QuickTour.h"

#include "ui/Fonts.h"
#include "ui/Painters.h"
#include "ui/Symbols.h"
#include "ui/TextWrapping.h"
#include "ui/Theme.h"

namespace vemo
{
using theme::alpha;

namespace
{
// The keys are placed at fixed offsets inside the card (key row at 128..154, Next's right edge at
// 334 = 352 - 18), so changing the card size means moving them too.
constexpr int kCardWidth = 352;
constexpr int kCardHeight = 168;
constexpr int kMargin = 12;
constexpr int kGap = 15;
constexpr float kHighlightGrowth = 8.0f;
constexpr float kRingRoom = 4.0f; // least distance of the ring's line from the tour's edges
constexpr float kHoleCorner = 12.0f;
constexpr float kCardCorner = 16.0f;
constexpr int kMaxTextLines = 3;
constexpr float kLineSpacing = 1.2f;
} // namespace

QuickTour::QuickTour (juce::String tourTitle, std::vector<Step> tourSteps, std::function<void (bool)> whenDone)
    : title (std::move (tourTitle)), steps (std::move (tourSteps)), onDone (std::move (whenDone))
{
    // The tour takes the keys itself and its buttons refuse focus, so Return and the arrow keys
    // keep reaching keyPressed after a button is clicked.
    setWantsKeyboardFocus (true);
    for (auto* key : { &skipButton, &backButton, &nextButton })
    {
        key->setWantsKeyboardFocus (false);
        addAndMakeVisible (*key);
    }
    skipButton.onClick = [this] { finish (false); };
    backButton.onClick = [this] { goToStep (currentStep - 1); };
    nextButton.onClick = [this]
    {
        if (currentStep + 1 < (int) steps.size())
            goToStep (currentStep + 1);
        else
            finish (true);
    };
    goToStep (0);
}

QuickTour::~QuickTour() = default;

void QuickTour::finish (bool finished)
{
    if (onDone)
        onDone (finished);
}

void QuickTour::goToStep (int index)
{
    // With no steps the index becomes 0; Back on the first step asks for -1 and stays at 0.
    currentStep = juce::jlimit (0, juce::jmax (0, (int) steps.size() - 1), index);
    backButton.setEnabled (currentStep > 0);
    nextButton.setButtonText (currentStep + 1 < (int) steps.size() ? "NEXT" : "DONE");
    layoutCard();
    repaint();
}

juce::Rectangle<float> QuickTour::highlightBounds() const
{
    if (steps.empty())
        return {};
    const auto h = steps[(size_t) currentStep].highlight;
    // A zero-sized highlight means no hole and no pointer, and the card is centred.
    if (h.getWidth() <= 0 || h.getHeight() <= 0)
        return {};
    // A highlight at the view's edge (the top bar's keys) would put the ring on the window's edge, cut
    // off there: it stays far enough inside for the whole line to show.
    const auto grown = h.toFloat().expanded (kHighlightGrowth);
    const auto room = getLocalBounds().toFloat().reduced (kRingRoom);
    const auto inside = grown.getIntersection (room);
    // Example: a highlight at x = 0 grows to x = -8, the room starts at 4, so the ring's left line
    // sits at 4. If the grown rectangle lies wholly outside the room, it is used unchanged.
    return inside.isEmpty() ? grown : inside;
}

std::optional<float> QuickTour::pointerTipX() const
{
    const auto hl = highlightBounds();
    if (hl.isEmpty())
        return {};
    const float card = (float) cardBounds.getX();
    const float centre = hl.getCentreX();
    // Keeps the tip 28 px inside the card's ends, clear of its corners: a card at x = 12 and 352
    // wide gives tips from 40 to 336.
    if (centre < card + 28.0f)
        return card + 28.0f;
    return juce::jmin (centre, card + (float) cardBounds.getWidth() - 28.0f);
}

juce::Font QuickTour::stepTextFont()
{
    return makeFont (4, 14.0f, 0.0f);
}

juce::StringArray QuickTour::textLines() const
{
    if (steps.empty())
        return {};
    // 18 px of padding on each side, the same column that paint draws the text in.
    const float width = (float) juce::roundToInt (juce::jmax (0.0f, (float) cardBounds.getWidth() - 36.0f));
    return wrapLines (steps[(size_t) currentStep].text, stepTextFont(), width, kMaxTextLines);
}

juce::String QuickTour::headerText() const
{
    // The step is shown one-based: the third of seven steps reads "3 / 7" after the label.
    return juce::String (juce::CharPointer_UTF8 ("QUICK TOUR \xc2\xb7 ")) + juce::String (currentStep + 1) + " / "
           + juce::String ((int) steps.size());
}

void QuickTour::resized()
{
    layoutCard();
}

void QuickTour::layoutCard()
{
    const int aw = juce::jmax (0, getWidth() - 2 * kMargin);
    const int ah = juce::jmax (0, getHeight() - 2 * kMargin);
    const auto hl = highlightBounds();

    int x, y;
    if (hl.isEmpty())
    {
        // Centres the card on the whole component: a width of 800 gives aw = 776 and x = 388 - 164
        // = 224, so the card's centre lands at 224 + 176 = 400.
        x = aw / 2 - (kCardWidth / 2 - kMargin);
        y = ah / 2 - (kCardHeight / 2 - kMargin);
    }
    else
    {
        // The card goes below when it and the gap fit above the bottom margin, otherwise above.
        // cardBelow is only set here; with no highlight there is no pointer, so its old value goes
        // unused.
        cardBelow = (float) (ah + kMargin) >= hl.getBottom() + (float) (kGap + kCardHeight);
        const int wantedY = cardBelow ? juce::roundToInt (hl.getBottom()) + kGap : juce::roundToInt (hl.getY()) - (kCardHeight + kGap);
        const int wantedX = juce::roundToInt (hl.getCentreX()) - kCardWidth / 2;
        // Keeps the card between the margins: aw - (kCardWidth - kMargin) puts its right edge at
        // getWidth() - 12.
        x = wantedX < kMargin ? kMargin : juce::jmin (wantedX, aw - (kCardWidth - kMargin));
        y = wantedY < kMargin ? kMargin : juce::jmin (wantedY, ah - (kCardHeight - kMargin));
    }
    cardBounds = { x, y, kCardWidth, kCardHeight };

    const int keyY = y + 128;
    skipButton.setBounds (x + 120, keyY, 60, 26);
    backButton.setBounds (x + 188, keyY, 64, 26);
    nextButton.setBounds (x + 260, keyY, 74, 26);
}

void QuickTour::paint (juce::Graphics& g)
{
    const auto hl = highlightBounds();
    const float W = (float) getWidth(), H = (float) getHeight();

    juce::Path dim;
    dim.addRectangle (0.0f, 0.0f, W, H);
    juce::Path hole;
    if (! hl.isEmpty())
    {
        hole.addRoundedRectangle (hl, kHoleCorner);
        dim.addPath (hole);
    }
    // Even-odd filling turns the hole's subpath into a gap in the dim layer.
    dim.setUsingNonZeroWinding (false);
    g.setColour (alpha (theme::tintedMenuBackground(), 0xb2));
    g.fillPath (dim);

    if (! hl.isEmpty())
    {
        {
            juce::Graphics::ScopedSaveState state (g);
            // Clipping to the dim layer keeps the glow outside the hole, so the highlighted
            // controls are not tinted.
            g.reduceClipRegion (dim);
            drawPathDropShadow (g, hole, alpha (accentColour(), 0x8c), 0.0f, 0.0f, 16.0f);
        }
        g.setColour (accentColour().withAlpha (1.0f));
        g.strokePath (hole, juce::PathStrokeType (2.0f));
    }

    const auto card = cardBounds.toFloat();
    juce::Path body;
    body.addRoundedRectangle (card, kCardCorner);
    juce::Path pointer, pointerSides;
    const auto tip = pointerTipX();
    if (tip)
    {
        const float p = *tip;
        // The base sits 1 px inside the card so the triangle overlaps the edge without a seam; the
        // point stands 9 px out.
        const float base = cardBelow ? card.getY() + 1.0f : card.getBottom() - 1.0f;
        const float point = cardBelow ? card.getY() - 9.0f : card.getBottom() + 9.0f;
        pointer.addTriangle (p - 9.0f, base, p + 9.0f, base, p, point);
        // The free sides start where they cross the card's edge, 8.1 either side of the tip.
        const float edge = cardBelow ? card.getY() : card.getBottom();
        // The card's edge is 1 px along the triangle's 10 px height, so the half-width there is 9
        // × 0.9 = 8.1.
        pointerSides.startNewSubPath (p - 8.1f, edge);
        pointerSides.lineTo (p, point);
        pointerSides.lineTo (p + 8.1f, edge);
    }
    auto shape = body;
    shape.addPath (pointer);

    const auto cardFill = alpha (theme::tintedWindowBackground(), 0xf5);
    const auto cardOutline = alpha (theme::sheen(), 0x29);
    drawPathDropShadow (g, shape, alpha (juce::Colours::black, 0x73), 0.0f, 8.0f, 24.0f);
    g.setColour (cardFill);
    g.fillPath (shape);
    g.setColour (cardOutline);
    g.strokePath (body, juce::PathStrokeType (1.0f));
    if (tip)
    {
        // The pointer grows out of the card: the card's edge stops where the pointer joins it, and only
        // the pointer's two free sides are outlined.
        const float edge = cardBelow ? card.getY() : card.getBottom();
        g.setColour (cardFill);
        // A 14 px strip, narrower than the pointer's 16.2 px crossing, paints over the card
        // outline where the pointer joins it.
        g.fillRect (juce::Rectangle<float> (*tip - 7.0f, edge - 0.75f, 14.0f, 1.5f));
        g.setColour (cardOutline);
        g.strokePath (pointerSides, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (shape);
        g.setGradientFill (juce::ColourGradient (alpha (theme::sheen(), 0x12), 0.0f, card.getY(),
                                                 alpha (theme::sheen(), 0), 0.0f, card.getY() + 60.0f, false));
        g.fillRect (card.withHeight (60.0f));
    }

    if (steps.empty())
        return;
    const auto& step = steps[(size_t) currentStep];

    const float x = card.getX() + 18.0f, width = juce::jmax (0.0f, card.getWidth() - 36.0f);
    float y = card.getY() + 14.0f;
    float r = juce::jmax (0.0f, card.getHeight() - 28.0f);
    // take hands out rows from the top and never more than what is left, so a short card gets
    // zero-height rows instead of text spilling out.
    auto take = [&] (float wanted)
    {
        const float h = juce::jmin (r, wanted);
        const juce::Rectangle<float> block (x, y, width, h);
        y += h;
        r -= h;
        return block;
    };

    g.setColour (theme::tintedTextDim());
    drawSymbolText (g, headerText(), take (14.0f), juce::Justification::centredLeft, makeFont (2, 11.0f, 0.24f), true);
    take (4.0f);
    g.setColour (theme::tintedText());
    drawSymbolText (g, step.title, take (26.0f), juce::Justification::centredLeft, makeFont (2, 22.0f, 0.02f), true);
    take (4.0f);

    // Snapped to whole pixels so the text lines start on pixel rows.
    const auto textArea = take (60.0f).toNearestInt().toFloat();
    const auto textFont = stepTextFont();
    const float pitch = textFont.getHeight() * kLineSpacing;
    g.setColour (theme::tintedTextSoft());
    float lineY = textArea.getY();
    for (const auto& line : textLines())
    {
        // A line that would end more than half a pixel below the text area is dropped, with the
        // lines after it.
        if (lineY + textFont.getHeight() > textArea.getBottom() + 0.5f)
            break;
        drawSymbolText (g, line, { textArea.getX(), lineY, textArea.getWidth(), textFont.getHeight() },
                        juce::Justification::topLeft, textFont, false);
        lineY += pitch;
    }

    const float q = juce::jmax (0.0f, card.getHeight() - 28.0f), k = juce::jmin (q, 26.0f);
    // With a 168 px card this is y + 14 + 114 + 13 - 3 = y + 138: a 6 px pill centred in the
    // bottom 26 px band, the same band as the key row.
    const float pillY = card.getY() + 14.0f + q - k + k / 2.0f - 3.0f;
    float pillX = card.getX() + 18.0f;
    for (int i = 0; i < (int) steps.size(); ++i)
    {
        const bool current = i == currentStep;
        const float w = current ? 16.0f : 6.0f;
        // Steps already seen are drawn brighter than those still ahead.
        g.setColour (current ? accentColour() : alpha (theme::sheen(), i < currentStep ? 115 : 51));
        g.fillRoundedRectangle (pillX, pillY, w, 6.0f, 3.0f);
        pillX += w + 5.0f;
    }
}

bool QuickTour::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Modified keys are left unhandled so that shortcuts reach other components.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const int code = key.getKeyCode();
    if (code == juce::KeyPress::escapeKey)
    {
        finish (false);
        return true;
    }
    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::rightKey)
    {
        // Going through the button means that on the last step this finishes the tour, just like
        // clicking DONE.
        nextButton.triggerClick();
        return true;
    }
    if (code == juce::KeyPress::leftKey)
    {
        goToStep (currentStep - 1);
        return true;
    }
    return false;
}

void QuickTour::mouseDown (const juce::MouseEvent& event)
{
    // Clicks on the card or inside the highlight do nothing; a click anywhere else on the dimmed
    // area advances as Next would.
    if (cardBounds.contains (event.getPosition()) || highlightBounds().contains (event.position))
        return;
    nextButton.triggerClick();
}
} // namespace vemo
