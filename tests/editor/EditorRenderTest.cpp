// Pictures to look at, reached as a user reaches them: the main menu and each of its sub-menus dropped
// from the menu key, every quick-tour step over the live editor, and the about card opened from the
// menu; each drawn at pixel scales 1 and 2.
#include "tests/editor/EditorFixture.h"
#include "tests/support/PeerInput.h"
#include "tests/ui/UiEvents.h"
#include "ui/QuickTour.h"

using editortest::EditorFixture;

namespace
{
struct EditorRenderTest : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        markTourSeen();
        // Two mappings and a learn target, so the MIDI sub-menu shows all of its kinds of row.
        platform.midiMap.startLearn ("midGain");
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessagesFor (50);
        EditorFixture::TearDown();
    }
};

// The open popup-menu windows, first opened first.
std::vector<juce::Component*> menuWindows (juce::Component& editor)
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &editor && c->isShowing() && c->getName() == "menu")
            windows.push_back (c);

    return windows;
}

// The editor with the menu windows over it, as the screen shows them, at a pixel scale.
juce::Image composite (juce::Component& editor, float scale)
{
    const auto origin = editor.getScreenPosition();
    auto area = editor.getScreenBounds();
    const auto windows = menuWindows (editor);

    for (auto* w : windows)
        area = area.getUnion (w->getScreenBounds());

    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) area.getWidth() * scale), juce::roundToInt ((float) area.getHeight() * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff303030));

    const auto draw = [&] (juce::Component& c)
    {
        const auto at = (c.getScreenPosition() - area.getPosition()).toFloat() * scale;
        g.drawImageAt (c.createComponentSnapshot (c.getLocalBounds(), true, scale), juce::roundToInt (at.x), juce::roundToInt (at.y));
    };

    draw (editor);
    for (auto* w : windows)
        draw (*w);

    juce::ignoreUnused (origin);
    return image;
}

void saveBoth (juce::Component& editor, const juce::String& name)
{
    for (auto scale : { 1.0f, 2.0f })
        EXPECT_TRUE (uitest::savePng (composite (editor, scale), name + (scale > 1.5f ? "_2x.png" : "_1x.png"))) << name;
}

// The item row of a menu window at the index of the menu's items (rows are the window's children).
juce::Component* rowAt (juce::Component& window, int index)
{
    return index < window.getNumChildComponents() ? window.getChildComponent (index) : nullptr;
}

int indexOf (const juce::PopupMenu& menu, const juce::String& text)
{
    int index = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++index)
        if (it.getItem().text == text)
            return index;
    return -1;
}

// Popup menus follow the system pointer itself, so move it there as well as telling the window.
void pointAt (juce::Component& target)
{
    const auto centre = target.getLocalBounds().getCentre();
    juce::Desktop::setMousePosition (target.localPointToGlobal (centre));
    uitest::hover (target, centre.toFloat());
    pumpMessagesFor (30);
}

void openMainMenuByClick (BrisalEditor& editor)
{
    auto& key = editor.getTopBar().menuKey;
    pointAt (key);
    uitest::click (key, key.getLocalBounds().getCentre().toFloat());
    pumpMessagesFor (150);
}
} // namespace

TEST_F (EditorRenderTest, MainMenuAndEachSubMenu)
{
    auto editor = open();
    peerinput::ShownOnDesktop shown (*editor, 40, 40);
    auto mapping = [this] (const juce::String& id, int cc)
    {
        platform.midiMap.startLearn (id);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, 64), 0);
        platform.midiMap.processMidi (midi);
        platform.midiMap.applyPending();
    };
    mapping ("lowFreq", 7);
    mapping ("midGain", 12);
    platform.midiMap.startLearn ("iron");
    pumpMessagesFor (30);

    openMainMenuByClick (*editor);
    auto windows = menuWindows (*editor);
    ASSERT_EQ (windows.size(), 1u);
    saveBoth (*editor, "main_menu");

    const auto menu = editor->buildMainMenu();

    for (const auto* name : { "UI size", "Analyzer", "Oversampling", "MIDI learn" })
    {
        auto* row = rowAt (*windows.front(), indexOf (menu, name));
        ASSERT_NE (row, nullptr) << name;
        pointAt (*row);
        pumpMessagesFor (400);
        EXPECT_EQ (menuWindows (*editor).size(), 2u) << name;
        saveBoth (*editor, "main_menu_" + juce::String (name).removeCharacters (" ").toLowerCase());

        if (juce::String (name) == "MIDI learn" && menuWindows (*editor).size() == 2u)
        {
            auto* midiWindow = menuWindows (*editor)[1];
            if (auto* learnRow = rowAt (*midiWindow, 0))
            {
                pointAt (*learnRow);
                pumpMessagesFor (400);
                EXPECT_EQ (menuWindows (*editor).size(), 3u);
                saveBoth (*editor, "main_menu_midilearn_learn");
            }
        }
    }
}

TEST_F (EditorRenderTest, EveryTourStepAndTheAboutCard)
{
    auto editor = open();
    peerinput::ShownOnDesktop shown (*editor, 40, 40);
    pumpMessagesFor (30);

    // The tour, from the panel's hotspot by a click, stepped by keys to DONE.
    auto& panel = editor->getPanel();
    uitest::click (panel, panel.tourHotspot().getCentre().toFloat());
    auto* tour = dynamic_cast<vemo::QuickTour*> (editor->getTour());
    ASSERT_NE (tour, nullptr);

    for (int step = 0; step < 6; ++step)
    {
        EXPECT_EQ (tour->getCurrentStep(), step);
        pumpMessagesFor (30);
        saveBoth (*editor, "tour_step" + juce::String (step + 1));
        uitest::pressKey (*tour, juce::KeyPress::returnKey);
        pumpMessagesFor (30);
    }

    pumpMessagesFor (30);
    EXPECT_EQ (editor->getTour(), nullptr) << "DONE closes the tour";

    // The about card, from the main menu by clicks.
    openMainMenuByClick (*editor);
    auto windows = menuWindows (*editor);
    ASSERT_EQ (windows.size(), 1u);
    // The menu follows the system's own buttons, which a test cannot press; keys it takes through its
    // window: Up wraps round to the last entry, Return chooses it.
    auto* menuPeer = windows.front()->getPeer();
    ASSERT_NE (menuPeer, nullptr);
    menuPeer->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
    pumpMessagesFor (50);
    menuPeer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessagesFor (300);
    ASSERT_NE (editor->getAboutCard(), nullptr);
    saveBoth (*editor, "about_overlay");
}
