// A processor and its editor in fresh user folders, with update checks that never leave the machine,
// and the helpers the overlay, tour and menu tests share: menus read as rows, windows and renders.
#pragma once

#include "editor/BrisalEditor.h"
#include "online/Fetch.h"
#include "online/Job.h"
#include "online/UpdateChecker.h"
#include "platform/Settings.h"
#include "tests/platform/MessagePump.h"
#include "tests/platform/TemporaryUserFolders.h"

#include <gtest/gtest.h>

namespace editortest
{
struct MenuRow
{
    juce::String text, right;
    bool isHeader = false, isSeparator = false, isEnabled = true, isTicked = false;
    const juce::PopupMenu* subMenu = nullptr;
    std::function<void()> action;
};

inline std::vector<MenuRow> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuRow> rows;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        rows.push_back ({ item.text, item.shortcutKeyDescription, item.isSectionHeader, item.isSeparator, item.isEnabled,
                          item.isTicked, item.subMenu.get(), item.action });
    }

    return rows;
}

inline const MenuRow& rowNamed (const std::vector<MenuRow>& rows, const juce::String& text)
{
    for (const auto& row : rows)
        if (row.text == text)
            return row;

    static const MenuRow missing { "<missing>" };
    ADD_FAILURE() << "no row " << text;
    return missing;
}

// "text|right" per row, "-" for a separator and "#text" for a header: one line shows a whole menu.
inline juce::StringArray describe (const std::vector<MenuRow>& rows)
{
    juce::StringArray lines;

    for (const auto& row : rows)
        lines.add (row.isSeparator ? juce::String ("-")
                                   : (row.isHeader ? "#" : "") + row.text + (row.right.isNotEmpty() ? "|" + row.right : juce::String())
                                         + (row.isTicked ? "*" : "") + (row.isEnabled ? "" : "(off)"));

    return lines;
}

struct EditorFixture : ::testing::Test
{
    TemporaryUserFolders folders;
    BrisalProcessor processor;
    tessara::Platform& platform = processor.getPlatform();
    vemo::online::UpdateChecker& checker = vemo::online::UpdateChecker::instance();

    void SetUp() override
    {
        BrisalEditor::setDisplayAreaForTests (juce::Rectangle<int> (0, 0, 2560, 1400));
        checker.fetch = [] (const juce::URL&, const juce::String&, int) { return juce::String(); };
        checker.autoCheckStarted = true;
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessagesFor (20);
        vemo::online::shutdownJobs();
        pumpMessagesFor (20);
        checker.fetch = vemo::online::fetchUrl;
        BrisalEditor::setDisplayAreaForTests (std::nullopt);
    }

    // Keeps the first-run tour out of tests about something else.
    static void markTourSeen() { vemo::settings::writeFlag (vemo::settings::keys::quickTourSeen, true); }

    std::unique_ptr<BrisalEditor> open()
    {
        return std::unique_ptr<BrisalEditor> (static_cast<BrisalEditor*> (processor.createEditor()));
    }
};
// The popup-menu windows now shown on the desktop.
inline juce::Array<juce::Component*> shownMenus()
{
    juce::Array<juce::Component*> menus;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->isVisible() && c->getName() == "menu")
            menus.add (c);

    return menus;
}
// The text key with this caption in the component or its children (a dialog's answer keys); null when none.
inline juce::TextButton* keyNamed (juce::Component& c, const juce::String& text)
{
    if (auto* key = dynamic_cast<juce::TextButton*> (&c); key != nullptr && key->getButtonText() == text)
        return key;
    for (auto* child : c.getChildren())
        if (auto* key = keyNamed (*child, text))
            return key;
    return nullptr;
}
} // namespace editortest
