/*
 * The preset list shows presets from the caller's callbacks, filtered by a section, by search text
 * and by the factory and user toggles; the user can select, load, star, hide, rename and delete
 * them. refresh stores snapshots of the items and favourites. The visible list is never stored:
 * rebuildVisible derives it again for every paint, hit test, key and wheel event, so it always
 * matches the current search and toggles. The selection is kept as a list key rather than an
 * index, so it survives filtering and scrolling. Loading and closing go through callbacks that may
 * destroy the browser, so every member access after such a call is guarded by a SafePointer.
 */
#include "ui/PresetBrowser.h"

#include "ui/Dialogs.h"
#include "ui/Fonts.h"
#include "ui/GlassOverlay.h"
#include "ui/GlassPanel.h"
#include "ui/Painters.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <algorithm>

namespace vemo
{
namespace
{
// These fixed sections are matched by name. Any other section name is treated as a category and
// compared with each row's category.
const juce::String allSection { "All" }, favouritesSection { "Favourites" }, recentSection { "Recent" }, userSection { "User" };

// A translucent tint of the theme's sheen colour, used for the faint fills, lines and highlights.
juce::Colour ink (float alpha) { return theme::sheen().withAlpha (alpha); }

// Covers the window for one double-click interval after a click has loaded a preset and closed the
// list, so that the second press of a double-click does not land on a control beneath the list.
class PressShield : public juce::Component, private juce::Timer
{
public:
    // The shield owns itself. The window holds it as a child until the single timer tick deletes
    // it. toFront (false) raises it above its siblings without taking the keyboard focus.
    explicit PressShield (juce::Component& window)
    {
        setInterceptsMouseClicks (true, false);
        setBounds (window.getLocalBounds());
        window.addAndMakeVisible (this);
        toFront (false);
        startTimer (juce::MouseEvent::getDoubleClickTimeout());
    }

    // Every point hits, and the empty handlers absorb the presses, so nothing beneath receives
    // them.
    bool hitTest (int, int) override { return true; }
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}

private:
    // The timer is stopped before the deletion so that it cannot fire on a destroyed object.
    // Deleting the component also takes it off the window.
    void timerCallback() override
    {
        stopTimer();
        delete this;
    }
};

// Areas with no width are skipped. The final true lets drawText shorten text that does not fit
// with an ellipsis.
void drawEllipsised (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification j)
{
    if (area.getWidth() <= 0.0f)
        return;
    g.drawText (text, area, j, true);
}
} // namespace

juce::String PresetBrowser::Item::listKey() const
{
    // A user and a factory preset with the same name therefore get different keys, such as "U:Pad"
    // and "F:Pad". These keys are what the selection, the favourites and the recent list store.
    return (source == user ? "U:" : "F:") + name;
}

//==============================================================================
PresetBrowser::PresetBrowser (Callbacks callbacksToUse) : callbacks (std::move (callbacksToUse))
{
    styleTextEditor (searchBox, "Search presets, tags, descriptions...", true);
    searchBox.applyFontToAllText (makeFont (1, 17.0f, 0.02f));
    // applyFontToAllText restyles the text already in the box; setFont covers what is typed later.
    searchBox.setFont (makeFont (1, 17.0f, 0.02f));
    searchBox.setTextToShowWhenEmpty ("Search presets, tags, descriptions...", theme::tintedTextDim().withAlpha ((juce::uint8) 0xbf));
    searchBox.addListener (this);
    addAndMakeVisible (searchBox);

    factoryButton.onClick = [this] {
        // A source turns off only while both are shown, so at least one stays on. With both on, a
        // click hides factory presets. With only factory shown, a click leaves it on. With only
        // user shown, a click turns factory back on.
        showFactory = ! (showFactory && showUser);
        scrollOffset = 0;
        updateButtons();
    };
    userButton.onClick = [this] {
        showUser = ! (showUser && showFactory);
        scrollOffset = 0;
        updateButtons();
    };
    deleteButton.onClick = [this] {
        // Only a selected user preset can be deleted, and remove asks for confirmation first.
        if (const auto row = selectedItem(); row.has_value() && row->isUser())
            remove (*row);
    };
    saveAsButton.onClick = [this] {
        if (callbacks.saveAs)
            callbacks.saveAs();
    };
    loadButton.onClick = [this] {
        // Loading can destroy the browser, so close is called only if it still exists.
        juce::Component::SafePointer<PresetBrowser> safe (this);
        loadSelected();
        if (safe != nullptr && callbacks.close)
            callbacks.close();
    };
    keepOpenButton.onClick = [this] {
        // The keep-open state lives with the caller. The button is refreshed from isKeepOpen after
        // the change rather than toggled locally.
        if (callbacks.setKeepOpen)
            callbacks.setKeepOpen (! isKeepOpen());
        keepOpenButton.active = isKeepOpen();
        keepOpenButton.repaint();
    };
    keepOpenButton.active = isKeepOpen();

    factoryButton.setTooltip (juce::String::fromUTF8 ("FACTORY \xc2\xb7 Show the factory presets."));
    userButton.setTooltip (juce::String::fromUTF8 ("USER \xc2\xb7 Show your own presets."));
    deleteButton.setTooltip (juce::String::fromUTF8 ("DELETE \xc2\xb7 Move the selected user preset to the recycle bin."));
    saveAsButton.setTooltip (juce::String::fromUTF8 ("SAVE AS \xc2\xb7 Save the current settings as a new user preset."));
    loadButton.setTooltip (juce::String::fromUTF8 ("LOAD \xc2\xb7 Load the selected preset and close the list."));
    keepOpenButton.setTooltip (juce::String::fromUTF8 (
        "KEEP OPEN \xc2\xb7 On: a click loads the preset and the list stays open, the arrow keys load as you go. "
        "Off: a click loads it and closes the list."));

    for (auto* b : { &factoryButton, &userButton, &deleteButton, &saveAsButton, &loadButton })
        addAndMakeVisible (b);
    addChildComponent (keepOpenButton);
    // The keep-open key is shown only when the caller can store that state.
    keepOpenButton.setVisible (static_cast<bool> (callbacks.setKeepOpen));

    // The browser takes focus so that keyPressed receives the arrow, Return and Escape keys.
    setWantsKeyboardFocus (true);

    if (callbacks.currentKey)
        selectedKey = callbacks.currentKey();

    refresh();
}

PresetBrowser::~PresetBrowser()
{
    searchBox.removeListener (this);
}

GlassButton& PresetBrowser::getButton (int which)
{
    GlassButton* buttons[] = { &factoryButton, &userButton, &deleteButton, &saveAsButton, &loadButton, &keepOpenButton };
    // Out-of-range indices are clamped, so anything below 0 gives the factory button and anything
    // above 5 gives keep-open.
    return *buttons[juce::jlimit (0, 5, which)];
}

bool PresetBrowser::isKeepOpen() const
{
    // This is false when the caller supplies no keepOpen callback.
    return callbacks.keepOpen && callbacks.keepOpen();
}

//==============================================================================
juce::StringArray PresetBrowser::searchTerms (const juce::String& text)
{
    juce::StringArray terms;
    // Words are split on spaces and lose any leading '#'. "#bass  pad" gives "bass" and "pad"; a
    // lone "#" gives nothing.
    const auto words = juce::StringArray::fromTokens (text.trim(), " ", {});
    for (auto word : words)
    {
        while (word.startsWithChar ('#'))
            word = word.substring (1);
        word = word.trim();
        if (word.isNotEmpty())
            terms.add (word);
    }
    return terms;
}

bool PresetBrowser::matchesSearch (const Item& row, const juce::StringArray& terms)
{
    const auto tagText = row.tags.joinIntoString (" ");
    // Every term must appear in the name, the category, the description or the tags, ignoring
    // case. An empty term list matches every row.
    for (const auto& term : terms)
        if (! (row.name.containsIgnoreCase (term) || row.category.containsIgnoreCase (term)
               || row.description.containsIgnoreCase (term) || tagText.containsIgnoreCase (term)))
            return false;
    return true;
}

std::vector<PresetBrowser::Item> PresetBrowser::filterItems (const std::vector<Item>& rows, const juce::String& section,
                                                             const juce::String& searchText, const juce::StringArray& favourites,
                                                             const juce::StringArray& recent)
{
    const auto terms = searchTerms (searchText);
    std::vector<Item> out;

    if (section == recentSection)
    {
        // The recent section follows the order of the recent list rather than the order of the
        // items. Keys with no matching item are skipped.
        for (const auto& key : recent)
            for (const auto& row : rows)
                if (row.listKey() == key && matchesSearch (row, terms))
                    out.push_back (row);
        return out;
    }

    for (const auto& row : rows)
    {
        bool belongs = false;
        if (section == allSection)
            belongs = true;
        else if (section == favouritesSection)
            belongs = favourites.contains (row.listKey());
        else if (section == userSection)
            belongs = row.isUser();
        else
            belongs = row.category == section;

        // The factory and user toggles are not applied here; rebuildVisible filters by them
        // afterwards.
        if (belongs && matchesSearch (row, terms))
            out.push_back (row);
    }
    return out;
}

juce::StringArray PresetBrowser::buildSections (const std::vector<Item>& rows, const juce::StringArray& categories)
{
    // The order is the three fixed sections, then the caller's categories as given, then
    // categories first seen on factory rows except empty ones and "Init". User always comes last,
    // even when a category of that name was added earlier.
    juce::StringArray list { allSection, favouritesSection, recentSection };

    for (const auto& c : categories)
        if (! list.contains (c))
            list.add (c);

    for (const auto& row : rows)
        if (! row.isUser() && row.category.isNotEmpty() && row.category != "Init" && ! list.contains (row.category))
            list.add (row.category);

    list.removeString (userSection);
    list.add (userSection);
    return list;
}

juce::String PresetBrowser::tagLine (const Item& row)
{
    juce::StringArray words;
    for (const auto& tag : row.tags)
        if (const auto t = tag.trim(); t.isNotEmpty())
            words.add ("#" + t.toLowerCase());
    return words.joinIntoString (" ");
}

//==============================================================================
std::vector<PresetBrowser::Item> PresetBrowser::rebuildVisible() const
{
    const auto recent = callbacks.recent ? callbacks.recent() : juce::StringArray();
    // The callbacks run on every rebuild, so the recent list is always the caller's current one.
    auto rows = filterItems (allItems, selectedSection, searchBox.getText(), favouriteKeys, recent);

    rows.erase (std::remove_if (rows.begin(), rows.end(),
                                [this] (const Item& row) { return row.isUser() ? ! showUser : ! showFactory; }),
                rows.end());
    return rows;
}

int PresetBrowser::sectionCount (const juce::String& section) const
{
    const auto recent = callbacks.recent ? callbacks.recent() : juce::StringArray();
    // Counts ignore the search text and the factory and user toggles; they show how many rows the
    // section holds.
    return (int) filterItems (allItems, section, {}, favouriteKeys, recent).size();
}

void PresetBrowser::refresh()
{
    // Missing callbacks leave an empty list. A selected section that no longer exists falls back
    // to All.
    allItems = callbacks.items ? callbacks.items() : std::vector<Item>();
    favouriteKeys = callbacks.favourites ? callbacks.favourites() : juce::StringArray();

    sections = buildSections (allItems, callbacks.categories);
    if (! sections.contains (selectedSection))
        selectedSection = allSection;

    clampScroll ((int) rebuildVisible().size());
    updateButtons();
    repaint();
}

void PresetBrowser::clampScroll (int visibleRows)
{
    // The offset stays between 0 and rows minus visible slots. With 30 rows and 12 slots it ranges
    // from 0 to 18; with fewer rows than slots it is always 0.
    scrollOffset = juce::jlimit (0, juce::jmax (0, visibleRows - visibleRowCount()), scrollOffset);
}

void PresetBrowser::select (const Item& row)
{
    selectedKey = row.listKey();
    updateButtons();
}

// The search covers all items rather than the visible ones. A selection hidden by a filter still
// shows in the footer and can still be loaded; a preset that has gone gives nullopt.
std::optional<PresetBrowser::Item> PresetBrowser::selectedItem() const
{
    for (const auto& row : allItems)
        if (row.listKey() == selectedKey)
            return row;
    return std::nullopt;
}

void PresetBrowser::loadSelected()
{
    if (const auto row = selectedItem(); row.has_value() && callbacks.loadItem)
    {
        // loadItem may close or destroy the browser, so the repaint happens only if it survives.
        juce::Component::SafePointer<PresetBrowser> safe (this);
        callbacks.loadItem (*row);
        if (safe != nullptr)
            repaint();
    }
}

// This is a click on a row: it selects and loads, then closes unless keep-open is on.
void PresetBrowser::activateRow (const Item& row)
{
    juce::Component::SafePointer<PresetBrowser> safe (this);
    select (row);
    loadSelected();

    if (safe != nullptr && ! isKeepOpen())
        closeAfterClick();
}

void PresetBrowser::closeAfterClick()
{
    if (! callbacks.close)
        return;

    // The window beneath the list must not take the second press of a double-click.
    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
        new PressShield (*window);

    callbacks.close();
}

void PresetBrowser::toggleFavourite (const Item& row)
{
    // Another browser (another editor) may have changed the stored list since our last refresh.
    if (callbacks.favourites)
        favouriteKeys = callbacks.favourites();

    // The key toggles in the freshly read list, and the whole list is written back.
    const auto key = row.listKey();
    if (favouriteKeys.contains (key))
        favouriteKeys.removeString (key);
    else
        favouriteKeys.add (key);

    if (callbacks.setFavourites)
        callbacks.setFavourites (favouriteKeys);
    repaint();
}

void PresetBrowser::selectSection (const juce::String& name)
{
    // Unknown names are ignored. A change of section always starts from the top.
    if (! sections.contains (name))
        return;
    selectedSection = name;
    scrollOffset = 0;
    repaint();
}

void PresetBrowser::updateButtons()
{
    const auto row = selectedItem();
    factoryButton.active = showFactory;
    userButton.active = showUser;
    // Delete is enabled only for a user preset, Load for any selected preset.
    deleteButton.setEnabled (row.has_value() && row->isUser());
    loadButton.setEnabled (row.has_value());
    factoryButton.repaint();
    userButton.repaint();
    repaint();
}

//==============================================================================
juce::PopupMenu PresetBrowser::rowMenu (const Item& row)
{
    // The menu runs after mouseDown has returned, so each action holds a copy of the row and a
    // SafePointer and does nothing once the browser is gone.
    juce::Component::SafePointer<PresetBrowser> safe (this);
    juce::PopupMenu menu;

    menu.addItem ("Load", [safe, row] {
        if (safe != nullptr && safe->callbacks.loadItem)
        {
            safe->callbacks.loadItem (row);
            if (safe != nullptr)
                safe->repaint();
        }
    });

    menu.addItem (favouriteKeys.contains (row.listKey()) ? "Remove from favourites" : "Add to favourites", [safe, row] {
        if (safe != nullptr)
            safe->toggleFavourite (row);
    });

    // User rows get the editing actions. Factory rows other than "Init" can be hidden when the
    // caller supports it. "Init" rows get only Load and the favourite toggle.
    if (row.isUser())
    {
        menu.addSeparator();
        if (callbacks.editItem)
            menu.addItem ("Edit category / tags...", [safe, row] {
                if (safe != nullptr && safe->callbacks.editItem)
                    safe->callbacks.editItem (row);
            });
        menu.addItem ("Rename...", [safe, row] {
            if (safe != nullptr)
                safe->rename (row);
        });
        menu.addItem ("Delete...", [safe, row] {
            if (safe != nullptr)
                safe->remove (row);
        });
        if (callbacks.revealItem)
            menu.addItem ("Show in folder", [safe, row] {
                if (safe != nullptr && safe->callbacks.revealItem)
                    safe->callbacks.revealItem (row);
            });
    }
    else if (row.category != "Init" && callbacks.setHidden)
    {
        menu.addSeparator();
        menu.addItem (row.hidden ? "Unhide" : "Hide", [safe, row] {
            if (safe != nullptr && safe->callbacks.setHidden)
            {
                safe->callbacks.setHidden (row, ! row.hidden);
                if (safe != nullptr)
                    safe->refresh();
            }
        });
    }

    return menu;
}

// Both dialogs are the kit's: they close, unanswered, with the browser, so none is left modal over the
// window once the browser (or the editor around it) has gone.
void PresetBrowser::remove (const Item& row)
{
    // Answer 1 means Delete, and Escape answers with Cancel.
    auto& dialog = makeDialog (this, &getLookAndFeel(), "Delete preset", "Move \"" + row.name + "\" to the recycle bin?");
    dialog.addButton ("Delete", 1);
    dialog.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<PresetBrowser> safe (this);
    runDialog (dialog, [safe, row] (int result, juce::AlertWindow&) {
        if (result != 1 || safe == nullptr)
            return;
        if (safe->callbacks.removeItem)
            safe->callbacks.removeItem (row);
        if (safe != nullptr)
            safe->refresh();
    });
}

void PresetBrowser::rename (const Item& row)
{
    auto& dialog = makeDialog (this, &getLookAndFeel(), "Rename preset", "New name:");
    dialog.addTextEditor ("name", row.name, {}, false);
    dialog.addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<PresetBrowser> safe (this);
    runDialog (dialog, [safe, row] (int result, juce::AlertWindow& window) {
        if (result != 1 || safe == nullptr)
            return;
        const auto newName = window.getTextEditorContents ("name").trim();
        // A blank or unchanged name does nothing. The caller returns the name it actually stored;
        // if the renamed row was selected, the selection moves to the stored name's user key so
        // that it stays highlighted. An empty return keeps the old key.
        if (newName.isEmpty() || newName == row.name || ! safe->callbacks.renameItem)
            return;
        const auto stored = safe->callbacks.renameItem (row, newName);
        if (safe == nullptr)
            return;
        if (stored.isNotEmpty() && row.listKey() == safe->selectedKey)
            safe->selectedKey = "U:" + stored;
        safe->refresh();
    });
}

//==============================================================================
// Geometry
int PresetBrowser::visibleRowCount() const noexcept
{
    // The list area leaves 108 px above, 72 px below and 32 px for the column header; the rest is
    // divided by the row pitch and rounded down, with at least one slot.
    return juce::jmax (1, (int) ((float) (getHeight() - 108 - 72 - 32) / (float) kRowPitch));
}

juce::Rectangle<int> PresetBrowser::listBounds() const noexcept
{
    // The list starts 262 px from the left and ends 28 px before the right edge.
    return { 262, 108, getWidth() - 290, getHeight() - 180 };
}

juce::Rectangle<int> PresetBrowser::rowBounds (int slot) const noexcept
{
    // Slot 0 sits at y = 140, just below the column header that runs from 108 to 136.
    return { 262, 140 + kRowPitch * slot, rowWidth(), kRowHeight };
}

juce::Rectangle<int> PresetBrowser::sectionBounds (int index) const noexcept
{
    return { 28, 108 + kSectionPitch * index, 210, kSectionHeight };
}

juce::Rectangle<int> PresetBrowser::starBounds (int slot) const noexcept
{
    // The star occupies the first 34 px of the row, or less when the row is narrower.
    return { 262, 140 + kRowPitch * slot, juce::jmin (rowWidth(), 34), kRowHeight };
}

PresetBrowser::Columns PresetBrowser::columns() const noexcept
{
    // The width left after the star is split by fractions that add up to 1: 0.34, 0.18, 0.14 and
    // 0.34 with the chip column, or 0.40, 0.20, 0 and 0.40 without it. For a row 634 px wide, c is
    // 600, so name is 240, category 120 and settings 240 px wide, with category starting at 536
    // and settings at 656.
    const float c = (float) (rowWidth() - 34);
    const bool chip = hasChipColumn();
    const float fName = chip ? 0.34f : 0.40f, fCategory = chip ? 0.18f : 0.20f, fChip = chip ? 0.14f : 0.0f;
    const float fSettings = chip ? 0.34f : 0.40f;
    Columns col {};
    col.nameX = 296.0f;
    col.nameW = juce::jmax (0.0f, fName * c);
    col.categoryX = 296.0f + fName * c;
    col.categoryW = juce::jmax (0.0f, fCategory * c);
    col.chipX = 296.0f + (fName + fCategory) * c;
    col.chipW = juce::jmax (0.0f, fChip * c);
    col.settingsX = 296.0f + (fName + fCategory + fChip) * c;
    col.settingsW = juce::jmax (0.0f, fSettings * c);
    return col;
}

int PresetBrowser::footerTextWidth() const noexcept
{
    if (! keepOpenButton.isVisible())
        return 520;
    // Footer text stops 44 px short of the keep-open key, and never runs wider than 520 px.
    return juce::jmin (520, keepOpenButton.getX() - 44);
}

int PresetBrowser::sectionAt (juce::Point<int> p) const noexcept
{
    for (int i = 0; i < sections.size(); ++i)
    {
        const int top = 108 + kSectionPitch * i;
        // These bounds repeat sectionBounds: x from 28 to 238, one pitch per section.
        if (p.x >= 28 && p.x < 238 && p.y >= top && p.y < top + kSectionHeight)
            return i;
    }
    return -1;
}

// The result is an index into the visible list, with the scroll offset added, rather than a slot.
// Slots below the last row return -1.
int PresetBrowser::rowAt (juce::Point<int> p) const
{
    const auto count = (int) rebuildVisible().size();
    const int r = rowWidth();

    for (int i = 0; i < visibleRowCount() && scrollOffset + i < count; ++i)
    {
        const int top = 140 + kRowPitch * i;
        if (p.x >= 262 && p.x < 262 + r && p.y >= top && p.y < top + kRowHeight)
            return scrollOffset + i;
    }
    return -1;
}

void PresetBrowser::resized()
{
    const int w = getWidth(), h = getHeight();

    // The keys are laid out from the right edge leftwards, so the search box takes whatever width
    // remains.
    userButton.setBounds (w - 120, 58, 92, 34);
    factoryButton.setBounds (userButton.getX() - 100, 58, 92, 34);
    searchBox.setBounds (28, 58, factoryButton.getX() - 44, 34);

    loadButton.setBounds (w - 138, h - 50, 110, 36);
    saveAsButton.setBounds (loadButton.getX() - 134, h - 50, 124, 36);
    deleteButton.setBounds (saveAsButton.getX() - 110, h - 50, 100, 36);
    keepOpenButton.setBounds (deleteButton.getX() - 134, h - 50, 124, 36);

    const auto rows = rebuildVisible();

    // Only the first resize with a real height scrolls, and it places the selected row in the
    // third slot. A selection in row 0 asks for -2, which the clamp below turns into 0.
    if (! initialScrollDone && h > 0)
    {
        initialScrollDone = true;
        for (size_t k = 0; k < rows.size(); ++k)
            if (rows[k].listKey() == selectedKey)
            {
                scrollOffset = (int) k - 2;
                break;
            }
    }

    clampScroll ((int) rows.size());
}

//==============================================================================
// Painting
void PresetBrowser::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> panel (18.0f, 98.0f, w - 36.0f, h - 168.0f);

    g.setColour (theme::tintedMenuBackground().withAlpha (0.76f));
    g.fillRoundedRectangle (panel, 8.0f);
    g.setGradientFill (juce::ColourGradient (ink (0.04f), 0.0f, 98.0f, ink (0.0f), 0.0f, 218.0f, false));
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (ink (0.08f));
    // The half-pixel inset puts the one-pixel outline on whole pixels.
    g.drawRoundedRectangle ({ 18.5f, 98.5f, juce::jmax (0.0f, panel.getWidth() - 1.0f), juce::jmax (0.0f, panel.getHeight() - 1.0f) },
                            8.0f, 1.0f);
    g.setColour (ink (0.10f));
    g.fillRect (juce::Rectangle<float> (26.0f, 98.5f, w - 52.0f, 1.0f));

    g.setColour (theme::tintedTextDim());
    g.setFont (makeFont (2, 16.0f, 0.3f));
    g.drawText ("PRESETS", juce::Rectangle<float> (28.0f, 22.0f, 300.0f, 22.0f), juce::Justification::centredLeft, false);

    // Search field and its magnifier.
    const auto field = searchBox.getBounds().toFloat();
    paintGlassPanel (g, field);
    {
        const float cx = field.getX() + 17.0f, cy = field.getY() + field.getHeight() * 0.5f - 1.0f;
        g.setColour (theme::tintedTextFaint());
        g.drawEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f, 1.6f);
        g.drawLine (cx + 4.3f, cy + 4.3f, cx + 8.5f, cy + 8.5f, 1.8f);
    }

    // Sections.
    for (int i = 0; i < sections.size(); ++i)
    {
        const auto top = (float) (108 + kSectionPitch * i);
        const auto bounds = sectionBounds (i).toFloat();
        const bool selected = sections[i] == selectedSection;

        // Hover gets a weaker fill than selection, and a selected section keeps its fill under the
        // pointer.
        if (selected || i == hoverSection)
        {
            g.setColour (ink (selected ? 0.14f : 0.08f));
            g.fillRoundedRectangle (bounds, 6.0f);
        }

        g.setColour (selected ? theme::tintedText() : theme::tintedText().withAlpha (0.92f));
        g.setFont (makeFont (1, 18.0f, 0.03f));
        g.drawText (sections[i], juce::Rectangle<float> (40.0f, top, 198.0f, 29.0f), juce::Justification::centredLeft, true);

        g.setColour (theme::tintedTextDim().withAlpha (0.8f));
        g.setFont (makeFont (1, 16.0f, 0.0f));
        // Each count rebuilds the section's rows through the callbacks on every paint.
        g.drawText (juce::String (sectionCount (sections[i])), juce::Rectangle<float> (28.0f, top, 198.0f, 29.0f),
                    juce::Justification::centredRight, false);
    }

    g.setColour (ink (0.08f));
    g.fillRect (juce::Rectangle<float> (250.0f, 108.0f, 1.0f, h - 180.0f));

    // Column header.
    const auto col = columns();
    g.setColour (theme::tintedTextDim().withAlpha (0.85f));
    g.setFont (makeFont (2, 14.0f, 0.2f));
    drawEllipsised (g, "NAME", { col.nameX + 4.0f, 108.0f, juce::jmax (0.0f, col.nameW - 4.0f), 26.0f }, juce::Justification::centredLeft);
    drawEllipsised (g, "CATEGORY", { col.categoryX, 108.0f, col.categoryW, 26.0f }, juce::Justification::centredLeft);
    if (hasChipColumn())
        drawEllipsised (g, callbacks.chipGroupLabel, { col.chipX, 108.0f, col.chipW, 26.0f }, juce::Justification::centredLeft);
    drawEllipsised (g, "SETTINGS", { col.settingsX, 108.0f, col.settingsW, 26.0f }, juce::Justification::centredLeft);
    g.setColour (ink (0.08f));
    g.fillRect (juce::Rectangle<float> (262.0f, 136.0f, w - 300.0f, 1.0f));

    // Rows.
    const auto rows = rebuildVisible();
    const int v = visibleRowCount();
    const int n = (int) rows.size();

    for (int i = 0; i < v && scrollOffset + i < n; ++i)
        paintRow (g, rows[(size_t) (scrollOffset + i)], i, col);

    if (n == 0)
    {
        // The empty-list hint depends on the section; any other section says nothing matches.
        const char* text = selectedSection == favouritesSection ? "Click a star to add favourites"
                           : selectedSection == userSection     ? "Save a preset to see it here"
                           : selectedSection == recentSection   ? "Presets you load show up here"
                                                                : "No presets match";
        g.setColour (theme::tintedTextDim());
        g.setFont (makeFont (1, 17.0f, 0.0f));
        g.drawText (text, juce::Rectangle<float> (262.0f, 140.0f, (float) rowWidth(), 80.0f), juce::Justification::centred, false);
    }
    else if (n > v)
    {
        // The thumb is v/n of the track, at least 24 px. With 10 slots and 40 rows it is a quarter
        // of the track, and it moves by offset / 30 of the remaining length.
        const float track = (float) (v * kRowPitch);
        const float thumb = juce::jmax (24.0f, (float) v * track / (float) n);
        const float y = 140.0f + (track - thumb) * (float) scrollOffset / (float) juce::jmax (1, n - v);
        g.setColour (ink (0.18f));
        g.fillRoundedRectangle ({ w - 32.0f, y, 3.0f, thumb }, 1.5f);
    }

    // Footer.
    g.setColour (theme::sheen().withAlpha ((juce::uint8) 0x14));
    g.fillRect (juce::Rectangle<float> (28.0f, h - 68.0f, w - 56.0f, 1.0f));

    const auto footerWidth = (float) footerTextWidth();
    const auto selected = selectedItem();

    // A selection with a description or tags shows the description, or the name, above its tag
    // line. Otherwise the footer shows the counts and a hint.
    if (selected.has_value() && (selected->description.isNotEmpty() || ! selected->tags.isEmpty()))
    {
        g.setColour (theme::tintedText().withAlpha ((juce::uint8) 0xd9));
        g.setFont (makeFont (1, 16.0f, 0.03f));
        drawEllipsised (g, selected->description.isNotEmpty() ? selected->description : selected->name,
                        { 28.0f, h - 66.0f, footerWidth, 34.0f }, juce::Justification::bottomLeft);
        g.setColour (theme::tintedTextDim());
        g.setFont (makeFont (1, 14.0f, 0.04f));
        // Tags are separated by two spaces here to space them out.
        drawEllipsised (g, tagLine (*selected).replace (" #", "  #"), { 28.0f, h - 34.0f, footerWidth, 34.0f },
                        juce::Justification::topLeft);
    }
    else
    {
        int factoryCount = 0, userCount = 0;
        // The counts cover every item, whatever the filters.
        for (const auto& row : allItems)
            (row.isUser() ? userCount : factoryCount) += 1;

        g.setColour (theme::tintedTextDim());
        g.setFont (makeFont (1, 16.0f, 0.03f));
        drawEllipsised (g,
                        juce::String (factoryCount) + juce::String::fromUTF8 (" factory \xc2\xb7 ") + juce::String (userCount)
                            + juce::String::fromUTF8 (" user \xc2\xb7 Double-click to load"),
                        { 28.0f, h - 68.0f, footerWidth, 68.0f }, juce::Justification::centredLeft);
    }
}

void PresetBrowser::paintRow (juce::Graphics& g, const Item& row, int slot, const Columns& col)
{
    const float top = (float) (140 + kRowPitch * slot);
    const float r = (float) rowWidth();
    const auto key = row.listKey();

    // The selection is found by key, so it is highlighted wherever the row is scrolled to.
    // hoverRow is a slot, so the hover fill applies to whichever row sits in that slot.
    if (key == selectedKey)
    {
        g.setColour (theme::chipFill());
        g.fillRoundedRectangle (rowBounds (slot).toFloat(), 6.0f);
        g.setColour (theme::danger());
        g.drawRoundedRectangle ({ 262.5f, top + 0.5f, juce::jmax (0.0f, r - 1.0f), 37.0f }, 6.0f, 1.0f);
    }
    else if (slot == hoverRow)
    {
        g.setColour (ink (0.09f));
        g.fillRoundedRectangle (rowBounds (slot).toFloat(), 6.0f);
    }

    const bool favourite = favouriteKeys.contains (key);
    g.setColour (favourite ? theme::accent() : theme::tintedTextFaint().withAlpha (0.8f));
    // One glyph marks a favourite and another marks the rest, both centred in the star area.
    drawSymbolText (g, favourite ? juce::String::fromUTF8 ("\xe2\x98\x85") : juce::String::fromUTF8 ("\xe2\x98\x86"),
                    starBounds (slot).toFloat(), juce::Justification::centred, makeFont (2, 19.0f, 0.0f), false);

    // Hidden presets stay listed, with the name at half alpha.
    g.setColour (row.hidden ? theme::tintedText().withAlpha ((juce::uint8) 0x80) : theme::tintedText());
    g.setFont (makeFont (1, 19.0f, 0.02f));
    drawEllipsised (g, row.name, { col.nameX + 4.0f, top, juce::jmax (0.0f, col.nameW - 4.0f), 38.0f }, juce::Justification::centredLeft);

    g.setColour (theme::tintedTextSoft());
    g.setFont (makeFont (1, 17.0f, 0.03f));
    drawEllipsised (g, row.category, { col.categoryX, top, col.categoryW, 38.0f }, juce::Justification::centredLeft);

    if (hasChipColumn() && row.chip.isNotEmpty())
    {
        // Without a chipLook callback every chip gets the faint ink fill and the plain text
        // colour.
        auto look = callbacks.chipLook ? callbacks.chipLook (row) : ChipLook { ink (0.12f), theme::tintedText() };
        const auto font = makeFont (2, 12.5f, 0.12f);
        // The chip is the text width plus 14 px, but never wider than its column minus 4 px.
        const float chipW = juce::jmin (font.getStringWidthFloat (row.chip) + 14.0f, col.chipW - 4.0f);
        const juce::Rectangle<float> chip (col.chipX, top + 9.0f, juce::jmax (0.0f, chipW), 20.0f);
        g.setColour (look.fill);
        g.fillRoundedRectangle (chip, 4.0f);
        g.setColour (look.text);
        g.setFont (font);
        g.drawText (row.chip, chip, juce::Justification::centred, false);
    }

    g.setColour (theme::tintedTextSoft().withAlpha ((juce::uint8) 0xe6));
    g.setFont (makeFont (1, 17.0f, 0.03f));
    drawEllipsised (g, row.summary, { col.settingsX, top, juce::jmax (0.0f, col.settingsW - 8.0f), 38.0f },
                    juce::Justification::centredLeft);
}

//==============================================================================
// Input
void PresetBrowser::mouseMove (const juce::MouseEvent& e)
{
    const auto section = sectionAt (e.getPosition());
    const auto row = rowAt (e.getPosition());
    // Hover is kept as a slot, and a repaint happens only when the section or the slot changes.
    const auto slot = row >= 0 ? row - scrollOffset : -1;

    if (section != hoverSection || slot != hoverRow)
    {
        hoverSection = section;
        hoverRow = slot;
        repaint();
    }
}

void PresetBrowser::mouseExit (const juce::MouseEvent&)
{
    hoverSection = -1;
    hoverRow = -1;
    repaint();
}

void PresetBrowser::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (const auto section = sectionAt (p); section >= 0)
    {
        // A click on a section only switches sections.
        selectSection (sections[section]);
        return;
    }

    const auto index = rowAt (p);
    if (index < 0)
        return;

    const auto rows = rebuildVisible();
    // The index counts into the same rebuilt list that rowAt measured.
    const auto row = rows[(size_t) index];

    if (e.mods.isPopupMenu())
    {
        // A right click selects the row without loading it, then opens the row menu
        // asynchronously.
        select (row);
        auto menu = rowMenu (row);
        menu.setLookAndFeel (&getLookAndFeel());
        // In a glass overlay the browser is drawn reduced; its menu takes the size of what the overlay
        // covers, so that it reads like the editor's other menus.
        menu.showMenuAsync (juce::PopupMenu::Options()
                                .withTargetComponent (&sizeSourceFor (*this))
                                .withTargetScreenArea ({ e.getScreenX(), e.getScreenY(), 1, 1 }));
        return;
    }

    // The star toggles the favourite without loading or selecting. The second press of a
    // double-click on the selected row is ignored.
    if (starBounds (index - scrollOffset).contains (p))
        toggleFavourite (row);
    else if (e.getNumberOfClicks() > 1 && row.listKey() == selectedKey)
        return; // the second press of a double-click: the first one has loaded it, mouseDoubleClick closes
    else
        activateRow (row);
}

void PresetBrowser::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Without keep-open the first press has already closed the list, so a double-click closes it
    // only in keep-open mode. A double-click on the star changes nothing.
    if (e.mods.isPopupMenu())
        return;

    const auto index = rowAt (e.getPosition());
    if (index < 0 || starBounds (index - scrollOffset).contains (e.getPosition()))
        return;

    if (isKeepOpen() && callbacks.close)
        callbacks.close();
}

void PresetBrowser::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Only a vertical movement scrolls: a sideways swipe or an empty event leaves the list alone.
    if (wheel.deltaY == 0.0f)
        return;

    // Each event moves exactly one row, whatever its size; a downward movement, with negative
    // delta, scrolls forward.
    scrollOffset += wheel.deltaY < 0.0f ? 1 : -1;
    clampScroll ((int) rebuildVisible().size());
    repaint();
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // A key counts as plain without Shift, Ctrl or Alt.
    const bool plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());

    if (key.getKeyCode() == juce::KeyPress::escapeKey && plain && callbacks.close)
    {
        callbacks.close();
        return true;
    }

    const auto rows = rebuildVisible();
    if (rows.empty())
        return false;

    const int n = (int) rows.size();
    // k stays n when the selection is not in the visible list, and then either arrow selects the
    // first row. From k = 3, Up gives 2; from k = 0, Up stays at 0.
    int k = n;
    for (int i = 0; i < n; ++i)
        if (rows[(size_t) i].listKey() == selectedKey)
        {
            k = i;
            break;
        }

    const auto code = key.getKeyCode();

    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && plain)
    {
        const int target = k < n ? juce::jlimit (0, n - 1, k + (code == juce::KeyPress::upKey ? -1 : 1)) : 0;
        juce::Component::SafePointer<PresetBrowser> safe (this);
        select (rows[(size_t) target]);
        if (isKeepOpen())
            loadSelected();
        if (safe == nullptr)
            return true;

        // first is the smallest offset that still shows the target in the last slot. With 10 slots
        // and target 14 it is 5, so an offset of 2 jumps to 5.
        const int first = juce::jmax (0, target - visibleRowCount() + 1);
        if (scrollOffset < first)
            scrollOffset = first;
        else if (target < scrollOffset)
            scrollOffset = target;
        repaint();
        return true;
    }

    if (code == juce::KeyPress::returnKey && plain)
    {
        // Return loads the selection and closes, whatever the keep-open setting.
        juce::Component::SafePointer<PresetBrowser> safe (this);
        loadSelected();
        if (safe != nullptr && callbacks.close)
            callbacks.close();
        return true;
    }

    return false;
}

juce::String PresetBrowser::getTooltip()
{
    // The tip is the description of the hovered row, or nothing when the pointer is over no row.
    if (hoverRow < 0)
        return {};
    const auto rows = rebuildVisible();
    const auto index = hoverRow + scrollOffset;
    return index < (int) rows.size() ? rows[(size_t) index].description : juce::String();
}

void PresetBrowser::textEditorTextChanged (juce::TextEditor&)
{
    // A new search starts the list from the top.
    scrollOffset = 0;
    repaint();
}

void PresetBrowser::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Escape in the search box closes the browser, as it does on the list.
    if (callbacks.close)
        callbacks.close();
}
} // namespace vemo
