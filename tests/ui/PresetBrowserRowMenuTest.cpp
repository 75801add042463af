// The preset browser's row menu, entry by entry in its order for each kind of row and what each entry asks
// of the owner, and the DELETE key, which only a selected user preset enables.
#include "tests/editor/PointerDriver.h"
#include "ui/PresetBrowser.h"

#include <gtest/gtest.h>

using vemo::PresetBrowser;
using Item = PresetBrowser::Item;

namespace
{
Item row (const juce::String& name, const juce::String& category, Item::Source source, bool hidden = false)
{
    Item item;
    item.name = name;
    item.category = category;
    item.source = source;
    item.hidden = hidden;
    return item;
}

// An owner that writes down every request the browser makes of it.
struct Owner
{
    std::vector<Item> rows;
    juce::StringArray favourites, log;

    PresetBrowser::Callbacks callbacks (bool offersEditAndReveal, bool offersHiding)
    {
        PresetBrowser::Callbacks c;
        c.items = [this] { return rows; };
        c.favourites = [this] { return favourites; };
        c.setFavourites = [this] (const juce::StringArray& f) {
            favourites = f;
            log.add ("favourites [" + f.joinIntoString (",") + "]");
        };
        c.loadItem = [this] (const Item& r) { log.add ("load " + r.listKey()); };
        if (offersEditAndReveal)
        {
            c.editItem = [this] (const Item& r) { log.add ("edit " + r.listKey()); };
            c.revealItem = [this] (const Item& r) { log.add ("reveal " + r.listKey()); };
        }
        if (offersHiding)
            c.setHidden = [this] (const Item& r, bool hide) { log.add ((hide ? "hide " : "unhide ") + r.listKey()); };
        return c;
    }
};

// The menu's rows as text, "-" for a separator; `run` gets each entry's text and action.
juce::StringArray entriesOf (const juce::PopupMenu& menu, const std::function<void (const juce::String&, const std::function<void()>&)>& run = {})
{
    juce::StringArray entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.add (item.isSeparator ? juce::String ("-") : item.text);
        if (run && ! item.isSeparator)
            run (item.text, item.action);
    }
    return entries;
}
} // namespace

TEST (PresetBrowserRowMenu, EntriesInTheirOrderForEachKindOfRow)
{
    struct Case
    {
        const char* what;
        Item row;
        bool favourite;
        bool offersEditAndReveal;
        bool offersHiding;
        juce::StringArray entries;
        juce::StringArray requests; // of every entry but the two that open dialogs, in menu order
    };
    const Case cases[] = {
        { "factory preset", row ("Warm", "Mastering", Item::factory), false, true, true,
          { "Load", "Add to favourites", "-", "Hide" },
          { "load F:Warm", "favourites [F:Warm]", "hide F:Warm" } },
        { "hidden favourite factory preset", row ("Warm", "Mastering", Item::factory, true), true, true, true,
          { "Load", "Remove from favourites", "-", "Unhide" },
          { "load F:Warm", "favourites []", "unhide F:Warm" } },
        { "the Init preset", row ("Init", "Init", Item::factory), false, true, true,
          { "Load", "Add to favourites" },
          { "load F:Init", "favourites [F:Init]" } },
        { "factory preset, owner without hiding", row ("Warm", "Mastering", Item::factory), false, true, false,
          { "Load", "Add to favourites" },
          { "load F:Warm", "favourites [F:Warm]" } },
        { "favourite user preset", row ("Mine", "Drums", Item::user), true, true, true,
          { "Load", "Remove from favourites", "-", "Edit category / tags...", "Rename...", "Delete...", "Show in folder" },
          { "load U:Mine", "favourites []", "edit U:Mine", "reveal U:Mine" } },
        { "user preset, owner without edit and folder", row ("Mine", "Drums", Item::user), false, false, true,
          { "Load", "Add to favourites", "-", "Rename...", "Delete..." },
          { "load U:Mine", "favourites [U:Mine]" } },
    };

    for (const auto& c : cases)
    {
        Owner owner;
        owner.rows = { c.row };
        if (c.favourite)
            owner.favourites.add (c.row.listKey());
        PresetBrowser browser (owner.callbacks (c.offersEditAndReveal, c.offersHiding));
        owner.log.clear();

        const auto menu = browser.rowMenu (c.row);
        EXPECT_EQ (entriesOf (menu).joinIntoString (" | "), c.entries.joinIntoString (" | ")) << c.what;

        entriesOf (menu, [] (const juce::String& text, const std::function<void()>& action) {
            if (text != "Rename..." && text != "Delete..." && action)
                action();
        });
        EXPECT_EQ (owner.log.joinIntoString (" | "), c.requests.joinIntoString (" | ")) << c.what;
    }
}

TEST (PresetBrowserKeys, DeleteIsOnlyForASelectedUserPreset)
{
    Owner owner;
    owner.rows = { row ("Warm", "Mastering", Item::factory), row ("Init", "Init", Item::factory),
                   row ("Mine", "Mastering", Item::factory), row ("Mine", "Drums", Item::user) };
    PresetBrowser browser (owner.callbacks (true, true));
    browser.setSize (1610, 560);
    pointer::OnDesktop shown (browser);
    auto& deleteKey = browser.getButton (2);
    auto& loadKey = browser.getButton (4);

    EXPECT_FALSE (deleteKey.isEnabled()) << "nothing selected";
    EXPECT_FALSE (loadKey.isEnabled()) << "nothing selected";

    struct Case
    {
        int slot;
        const char* key;
        bool deleteEnabled;
    };
    // A factory preset named like a user one is still a factory preset.
    const Case cases[] = { { 3, "U:Mine", true }, { 0, "F:Warm", false }, { 3, "U:Mine", true },
                           { 1, "F:Init", false }, { 2, "F:Mine", false } };
    for (const auto& c : cases)
    {
        // A press on the row's name selects (and loads) it, as a user picks a preset.
        pointer::click (browser, { 500.0f, 140.0f + 40.0f * (float) c.slot + 19.0f });
        ASSERT_EQ (browser.getSelectedKey(), c.key);
        EXPECT_EQ (deleteKey.isEnabled(), c.deleteEnabled) << c.key;
        EXPECT_TRUE (loadKey.isEnabled()) << c.key;
    }

    // With a factory preset selected, a press on DELETE asks nothing and opens nothing.
    const auto windows = juce::Desktop::getInstance().getNumComponents();
    const auto modals = juce::ModalComponentManager::getInstance()->getNumModalComponents();
    pointer::click (deleteKey, deleteKey.getLocalBounds().getCentre().toFloat());
    pumpMessagesFor (20);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), modals);
    pointer::dismissAllDialogs();
}
