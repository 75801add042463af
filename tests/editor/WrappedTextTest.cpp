// Wrapped texts of the editor never part a number from its unit: the quick tour's steps as the card
// breaks them, and the tips of the main menu and of the panel's controls as JUCE's text layout wraps a
// tooltip, at every width a tip may be given.
#include "tests/editor/EditorFixture.h"
#include "tests/editor/PointerDriver.h"
#include "ui/MenuItems.h"
#include "ui/QuickTour.h"

#include <regex>

using editortest::EditorFixture;

namespace
{
const juce::String noBreakSpace = juce::String::charToString (0x00a0);

std::string utf8 (const juce::String& s)
{
    return s.toStdString();
}

// Where a line ends in a number and the next line begins with that number's unit: "RANGE 5" / "dB".
juce::String firstNumberPartedFromItsUnit (const juce::StringArray& lines)
{
    static const std::regex endsInNumber (R"((^|[\s(])[+\-]?\d+([.,]\d+)?$)");
    static const std::regex beginsWithUnit (R"(^(dB|dBFS|LUFS|%|Hz|kHz|ms|s)([\s.,;:!?)]|$))");
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (std::regex_search (utf8 (lines[i].trimEnd()), endsInNumber) && std::regex_search (utf8 (lines[i + 1].trimStart()), beginsWithUnit))
            return "\"" + lines[i] + "\" / \"" + lines[i + 1] + "\"";
    return {};
}

// The lines JUCE's text layout makes of a tooltip's text (the tooltip look's bold 13-pixel font) at a width.
juce::StringArray tooltipLines (const juce::String& text, float width, bool balanced)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.append (text, juce::Font (13.0f, juce::Font::bold), juce::Colours::black);
    juce::TextLayout layout;
    if (balanced)
        layout.createLayoutWithBalancedLineLengths (attributed, width);
    else
        layout.createLayout (attributed, width);

    juce::StringArray lines;
    for (auto& line : layout)
        lines.add (text.substring (line.stringRange.getStart(), line.stringRange.getEnd()));
    return lines;
}

void collectTips (const juce::PopupMenu& menu, juce::StringArray& tips)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (auto* row = dynamic_cast<vemo::TipRow*> (item.customComponent.get()))
            tips.addIfNotAlreadyThere (row->getTooltip());
        if (item.subMenu != nullptr)
            collectTips (*item.subMenu, tips);
    }
}

struct WrappedTextTest : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        markTourSeen();
    }
};
} // namespace

TEST_F (WrappedTextTest, TheTourKeepsEveryNumberOnTheLineOfItsUnit)
{
    auto editor = open();
    pointer::OnDesktop shown (*editor);
    editor->showQuickTour (true);
    auto* tour = dynamic_cast<vemo::QuickTour*> (editor->getTour());
    ASSERT_NE (tour, nullptr);

    // The no-break space is drawn as the space it stands for.
    const auto font = vemo::QuickTour::stepTextFont();
    EXPECT_FLOAT_EQ (font.getStringWidthFloat ("RANGE 5" + noBreakSpace + "dB"), font.getStringWidthFloat ("RANGE 5 dB"));

    const auto steps = editor->quickTourSteps();
    for (int i = 0; i < (int) steps.size(); ++i)
    {
        tour->goToStep (i);
        const auto lines = tour->textLines();
        SCOPED_TRACE ("step " + std::to_string (i + 1) + ": " + utf8 (lines.joinIntoString (" | ")));
        EXPECT_EQ (firstNumberPartedFromItsUnit (lines), "");
        // The same visible text, whole.
        EXPECT_EQ (lines.joinIntoString (" ").replace (noBreakSpace, " "), steps[(size_t) i].text);
    }

    tour->goToStep (3);
    pointer::savePng (*editor, 1.0f, "tour-step-4-1x.png");
    pointer::savePng (*editor, 2.0f, "tour-step-4-2x.png");
}

TEST_F (WrappedTextTest, TipsKeepEveryNumberOnTheLineOfItsUnitAtAnyWidth)
{
    auto editor = open();
    pointer::OnDesktop shown (*editor);
    pumpMessagesFor (30);

    juce::StringArray tips;
    collectTips (editor->buildMainMenu(), tips);

    // The panel's tips, read where the pointer rests on each control.
    auto& panel = editor->getPanel();
    for (int y = 0; y < panel.getHeight(); y += 10)
        for (int x = 0; x < panel.getWidth(); x += 10)
        {
            pointer::hover (panel, { (float) x, (float) y });
            if (const auto tip = panel.getTooltip(); tip.isNotEmpty())
                tips.addIfNotAlreadyThere (tip);
        }

    ASSERT_TRUE (tips.joinIntoString ("\n").contains ("(100")) << "the UI size tip is among them";
    ASSERT_TRUE (tips.joinIntoString ("\n").contains ("220")) << "the LOW FREQ tip is among them";

    // The tooltip font draws the no-break space as the space it stands for.
    const juce::Font tipFont (13.0f, juce::Font::bold);
    EXPECT_FLOAT_EQ (tipFont.getStringWidthFloat ("100" + noBreakSpace + "%"), tipFont.getStringWidthFloat ("100 %"));

    for (const auto& tip : tips)
        for (float width = 60.0f; width <= 420.0f; width += 1.0f)
            for (bool balanced : { true, false })
            {
                const auto lines = tooltipLines (tip, width, balanced);
                ASSERT_EQ (firstNumberPartedFromItsUnit (lines), "") << "\"" << tip << "\" at " << width << " px";
            }
}
