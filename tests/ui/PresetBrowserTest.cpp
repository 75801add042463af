// The preset browser's own logic over plain callbacks: sections, search, sources, Recent order,
// favourites, selection after a rename, and refresh after a confirmed delete.
#include "tests/editor/PointerDriver.h"
#include "ui/PresetBrowser.h"

#include <gtest/gtest.h>

using vemo::PresetBrowser;
using Item = PresetBrowser::Item;

namespace
{
// Builds a row from the given fields; the source defaults to factory. The tests expect a row's
// list key to be "F:" or "U:" (factory or user) followed by its name.
Item row (const juce::String& name, const juce::String& category, Item::Source source = Item::factory,
          const juce::String& description = {}, juce::StringArray tags = {})
{
    Item item;
    item.name = name;
    item.category = category;
    item.source = source;
    item.description = description;
    item.tags = tags;
    return item;
}

// Reduces rows to their names, so an expectation checks both which rows are left and their order.
juce::StringArray names (const std::vector<Item>& rows)
{
    juce::StringArray out;
    for (const auto& r : rows)
        out.add (r.name);
    return out;
}

// Callbacks over lists the test holds, counting what the browser asks for.
struct Store
{
    // Each callback reads these members at the moment it is called. A change the test makes to
    // them reaches the browser only the next time the browser asks for it.
    std::vector<Item> rows;
    juce::StringArray favourites, recent;
    juce::String current;
    // Counts of the remove, load and close requests the browser has made.
    int removeCalls = 0, loads = 0, closes = 0;
    // What removeItem reports back to the browser. Setting it to false lets a test check what the
    // browser does after a failed removal.
    bool removeResult = true;
    bool keepOpen = false;

    PresetBrowser::Callbacks callbacks()
    {
        PresetBrowser::Callbacks c;
        c.items = [this] { return rows; };
        c.categories = { "Mastering", "Mix Bus" };
        c.favourites = [this] { return favourites; };
        c.setFavourites = [this] (const juce::StringArray& f) { favourites = f; };
        c.recent = [this] { return recent; };
        c.currentKey = [this] { return current; };
        // Renames, in place, the first stored row whose key matches and returns the new name. If
        // no row matches, it returns an empty string.
        c.renameItem = [this] (const Item& r, const juce::String& newName) -> juce::String {
            for (auto& x : rows)
                if (x.listKey() == r.listKey())
                {
                    x.name = newName;
                    return newName;
                }
            return {};
        };
        // Only counts the call and reports removeResult. No row is taken out of the store.
        c.removeItem = [this] (const Item&) {
            ++removeCalls;
            return removeResult;
        };
        c.loadItem = [this] (const Item&) { ++loads; };
        c.close = [this] { ++closes; };
        c.keepOpen = [this] { return keepOpen; };
        c.setKeepOpen = [this] (bool on) { keepOpen = on; };
        return c;
    }
};
} // namespace

// Expected section order: All, Favourites and Recent first, then the given categories in their
// order, with "Mix Bus" listed though no row uses it. Then come categories found only on factory
// rows (Drums), then User last. Init and the user row's Vocals get no section of their own.
TEST (PresetBrowserLogic, SectionsFollowCategoriesAndFactoryRowsWithUserLast)
{
    const std::vector<Item> rows { row ("Init", "Init"), row ("M1", "Mastering"), row ("D1", "Drums"),
                                   row ("V1", "Vocals", Item::user) };
    EXPECT_EQ (PresetBrowser::buildSections (rows, { "Mastering", "Mix Bus" }),
               juce::StringArray ({ "All", "Favourites", "Recent", "Mastering", "Mix Bus", "Drums", "User" }));
    // A "User" entry in the category list is not listed where it stands: it still comes once, at
    // the end.
    EXPECT_EQ (PresetBrowser::buildSections (rows, { "User", "Mastering" }),
               juce::StringArray ({ "All", "Favourites", "Recent", "Mastering", "Drums", "User" }));
}

TEST (PresetBrowserLogic, SearchTermsMustAllMatchSomeField)
{
    // The leading '#' is dropped and the run of spaces splits the text into two terms.
    EXPECT_EQ (PresetBrowser::searchTerms ("#Warm  bass"), juce::StringArray ({ "Warm", "bass" }));

    const std::vector<Item> rows { row ("Warm Pad", "Bass"), row ("Warm Pad 2", "Keys"),
                                   row ("Thick", "Keys", Item::user, "warm and round", { "BASS" }) };
    // "Warm Pad" matches warm in its name and bass in its category. "Warm Pad 2" has no field with
    // bass. "Thick" matches through its description and its upper-case BASS tag, so matching
    // ignores case.
    EXPECT_EQ (names (PresetBrowser::filterItems (rows, "All", "#Warm  bass", {}, {})), juce::StringArray ({ "Warm Pad", "Thick" }));
    // A search of spaces only filters nothing out: all 3 rows stay.
    EXPECT_EQ (names (PresetBrowser::filterItems (rows, "All", "   ", {}, {})).size(), 3);
}

TEST (PresetBrowserLogic, SectionsFilterByFavouritesUserAndCategory)
{
    const std::vector<Item> rows { row ("A", "Drums"), row ("B", "Drums", Item::user), row ("C", "Bass") };
    EXPECT_EQ (names (PresetBrowser::filterItems (rows, "Favourites", {}, { "U:B", "F:C" }, {})), juce::StringArray ({ "B", "C" }));
    EXPECT_EQ (names (PresetBrowser::filterItems (rows, "User", {}, {}, {})), juce::StringArray ({ "B" }));
    // A category section also lists user rows of that category (B).
    EXPECT_EQ (names (PresetBrowser::filterItems (rows, "Drums", {}, {}, {})), juce::StringArray ({ "A", "B" }));
}

TEST (PresetBrowserLogic, RecentListsRowsInRecentOrderAndSkipsMissingKeys)
{
    const std::vector<Item> rows { row ("A", "Drums"), row ("B", "Drums", Item::user), row ("C", "Bass") };
    // Rows follow the Recent key order. "U:gone" has no row and is skipped. "F:B" does not match
    // B, which is a user row, so B appears once.
    EXPECT_EQ (names (PresetBrowser::filterItems (rows, "Recent", {}, {}, { "F:C", "U:gone", "U:B", "F:B" })),
               juce::StringArray ({ "C", "B" }));
}

TEST (PresetBrowserLogic, TagLineIsLowerCaseWithHashes)
{
    // " Warm" is trimmed and lower-cased, the empty tag is dropped, and "#deep" keeps its own '#'
    // after the added one.
    EXPECT_EQ (PresetBrowser::tagLine (row ("A", "x", Item::user, {}, { " Warm", "", "#deep" })), "#warm ##deep");
}

TEST (PresetBrowserLogic, SourceKeysKeepAtLeastOneSourceListed)
{
    Store store;
    store.rows = { row ("A", "Drums"), row ("B", "Drums", Item::user) };
    PresetBrowser browser (store.callbacks());
    browser.setSize (1610, 560);

    // Button 0 toggles FACTORY and button 1 toggles USER. JUCE's triggerClick posts its click as a
    // message, so each click is followed by a short pump.
    auto& factory = browser.getButton (0);
    factory.triggerClick();
    pumpMessagesFor (5);
    EXPECT_EQ (names (browser.rebuildVisible()), juce::StringArray ({ "B" }));
    factory.triggerClick();
    pumpMessagesFor (5);
    EXPECT_EQ (names (browser.rebuildVisible()), juce::StringArray ({ "A", "B" }));

    browser.getButton (1).triggerClick(); // USER off: only FACTORY lit
    pumpMessagesFor (5);
    // With USER already off, this click would leave no source lit, so FACTORY stays on.
    factory.triggerClick();
    pumpMessagesFor (5);
    EXPECT_TRUE (browser.isShowingFactory());
    EXPECT_EQ (names (browser.rebuildVisible()), juce::StringArray ({ "A" }));
}

TEST (PresetBrowserLogic, ToggleFavouriteStartsFromTheStoredList)
{
    Store store;
    store.rows = { row ("A", "Drums"), row ("B", "Drums") };
    // Two browsers share one store, as two open editors would.
    PresetBrowser first (store.callbacks());
    PresetBrowser second (store.callbacks());

    first.toggleFavourite (store.rows[0]);
    ASSERT_EQ (store.favourites, juce::StringArray ({ "F:A" }));

    // The second browser refreshed before the first one's star: its toggle must keep that star.
    second.toggleFavourite (store.rows[1]);
    EXPECT_EQ (store.favourites, juce::StringArray ({ "F:A", "F:B" }));

    // Removes A from the stored list {F:A, F:B}, which leaves only F:B.
    second.toggleFavourite (store.rows[0]);
    EXPECT_EQ (store.favourites, juce::StringArray ({ "F:B" }));
}

TEST (PresetBrowserLogic, RenameMovesTheSelectionAndATrailingSpaceChangesNothing)
{
    Store store;
    store.rows = { row ("A", "User", Item::user) };
    store.current = "U:A";
    PresetBrowser browser (store.callbacks());
    browser.setSize (1610, 560);
    pointer::OnDesktop shown (browser);

    // Fills the dialog's "name" field and closes the dialog with the given result: 1 confirms, 0
    // cancels.
    auto answer = [] (const juce::String& text, int result) {
        auto* window = dynamic_cast<juce::AlertWindow*> (pointer::topModal());
        ASSERT_NE (window, nullptr);
        window->getTextEditor ("name")->setText (text);
        window->exitModalState (result);
        pumpMessagesFor (20);
    };

    browser.rename (store.rows[0]);
    // The trailing space is trimmed away, leaving the current name, so the name and the selected
    // key stay as they were.
    answer ("A ", 1);
    EXPECT_EQ (store.rows[0].name, "A");
    EXPECT_EQ (browser.getSelectedKey(), "U:A");

    browser.rename (store.rows[0]);
    answer ("B", 0);
    EXPECT_EQ (store.rows[0].name, "A");

    browser.rename (store.rows[0]);
    answer ("B", 1);
    EXPECT_EQ (store.rows[0].name, "B");
    EXPECT_EQ (browser.getSelectedKey(), "U:B");
    // The browser's own copy of the rows shows the new name, so a confirmed rename refreshed it.
    EXPECT_EQ (browser.getAllItems()[0].name, "B");
    pointer::dismissAllDialogs();
}

TEST (PresetBrowserLogic, AConfirmedDeleteRefreshesEvenWhenRemovalFails)
{
    Store store;
    store.rows = { row ("A", "User", Item::user) };
    store.removeResult = false;
    PresetBrowser browser (store.callbacks());
    browser.setSize (1610, 560);
    pointer::OnDesktop shown (browser);

    // Z is added after construction. The browser's row count shows whether a refresh has happened
    // since.
    store.rows.push_back (row ("Z", "User", Item::user)); // appears only on a refresh
    browser.remove (store.rows[0]);
    auto* window = dynamic_cast<juce::AlertWindow*> (pointer::topModal());
    ASSERT_NE (window, nullptr);
    // Cancelled: removeItem is never asked and no refresh runs, so the count stays at 1.
    window->exitModalState (0);
    pumpMessagesFor (20);
    EXPECT_EQ (store.removeCalls, 0);
    EXPECT_EQ (browser.getAllItems().size(), 1u);

    browser.remove (store.rows[0]);
    window = dynamic_cast<juce::AlertWindow*> (pointer::topModal());
    ASSERT_NE (window, nullptr);
    window->exitModalState (1);
    pumpMessagesFor (20);
    EXPECT_EQ (store.removeCalls, 1);
    // Removal reported failure, yet the refresh ran: Z now makes 2 rows.
    EXPECT_EQ (browser.getAllItems().size(), 2u);
    pointer::dismissAllDialogs();
}

TEST (PresetBrowserLogic, ARowGoneAtRefreshStaysSelectedButDisablesLoadAndDelete)
{
    Store store;
    store.rows = { row ("A", "User", Item::user) };
    store.current = "U:A";
    PresetBrowser browser (store.callbacks());
    // Button 4 is LOAD and button 2 is DELETE. Both are enabled because "U:A" is current at
    // construction.
    EXPECT_TRUE (browser.getButton (4).isEnabled());
    EXPECT_TRUE (browser.getButton (2).isEnabled());

    store.rows.clear();
    browser.refresh();
    EXPECT_EQ (browser.getSelectedKey(), "U:A");
    EXPECT_FALSE (browser.getButton (4).isEnabled());
    EXPECT_FALSE (browser.getButton (2).isEnabled());
}
