// The preset list shown inside a glass overlay: sections, search, source keys, a table of presets
// with favourite stars, and the action keys. It knows nothing of files, settings or processors:
// everything it shows and changes goes through the owner's Callbacks.
#pragma once

#include "ui/GlassButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace vemo
{
// Everything it shows and changes comes through the Callbacks it holds; the two
// TextEditor::Listener overrides handle text changes and Escape, and searchBox is the one
// TextEditor it owns.
class PresetBrowser : public juce::Component,
                      public juce::TooltipClient,
                      public juce::TextEditor::Listener
{
public:
    struct Item
    {
        // Kept in one byte with the fixed values 0 and 1; the prefix that listKey adds keeps a
        // factory preset and a user preset of the same name apart.
        enum Source : juce::uint8
        {
            factory = 0,
            user = 1
        };

        Source source = factory;
        int index = 0;
        juce::String name;
        juce::String category;
        juce::String description;
        juce::StringArray tags;
        bool hidden = false;
        juce::String summary;
        juce::String chip;

        bool isUser() const noexcept { return source == user; }
        /** "F:" or "U:" plus the name: the key of favourites, recent presets and the selection. */
        juce::String listKey() const;
    };

    // The fill and text colours that callbacks.chipLook returns for one row's chip.
    struct ChipLook
    {
        juce::Colour fill;
        juce::Colour text;
    };

    // Copied into the browser and called for as long as it exists, so anything these functions
    // capture by reference must outlive the browser.
    struct Callbacks
    {
        std::function<std::vector<Item>()> items;
        juce::StringArray categories;
        // A non-empty label turns on the chip column; hasChipColumn tests nothing else.
        juce::String chipGroupLabel;
        std::function<ChipLook (const Item&)> chipLook;
        // The whole list of favourite keys passes in each direction at once, not one change at a
        // time.
        std::function<juce::StringArray()> favourites;
        std::function<void (const juce::StringArray&)> setFavourites;
        std::function<juce::String (const Item&, const juce::String&)> renameItem;
        std::function<bool (const Item&)> removeItem;
        std::function<void (const Item&)> revealItem;
        std::function<juce::String()> currentKey;
        std::function<void (const Item&)> loadItem;
        std::function<void (const Item&)> editItem;
        std::function<void (const Item&, bool)> setHidden;
        std::function<juce::StringArray()> recent;
        std::function<void()> saveAs;
        std::function<void()> close;
        // The KEEP OPEN setting belongs to the owner; the browser reads and writes it only through
        // these two.
        std::function<bool()> keepOpen;
        std::function<void (bool)> setKeepOpen;
    };

    explicit PresetBrowser (Callbacks callbacks);
    ~PresetBrowser() override;

    /** Reloads rows and favourites and rebuilds the sections. Call when presets or their lists change. */
    void refresh();

    juce::PopupMenu rowMenu (const Item& row);

    //==============================================================================
    // Filtering (pure: the owner's lists in, rows out)
    static juce::StringArray searchTerms (const juce::String& text);
    // These static filters use no member, so they work on plain vectors without a component being
    // built.
    static bool matchesSearch (const Item& row, const juce::StringArray& terms);
    static std::vector<Item> filterItems (const std::vector<Item>& rows, const juce::String& section,
                                          const juce::String& searchText, const juce::StringArray& favourites,
                                          const juce::StringArray& recent);
    static juce::StringArray buildSections (const std::vector<Item>& rows, const juce::StringArray& categories);
    /** "#warm #bass": each tag trimmed, lower-cased, "#" in front. */
    static juce::String tagLine (const Item& row);

    //==============================================================================
    // State and operations
    std::vector<Item> rebuildVisible() const;
    int sectionCount (const juce::String& section) const;
    void select (const Item& row);
    std::optional<Item> selectedItem() const;
    void loadSelected();
    void activateRow (const Item& row);
    void toggleFavourite (const Item& row);
    void selectSection (const juce::String& name);
    /** The delete and rename dialogs (asynchronous; they act only while the browser exists). */
    void remove (const Item& row);
    void rename (const Item& row);

    const juce::StringArray& getSections() const noexcept { return sections; }
    const juce::String& getSelectedSection() const noexcept { return selectedSection; }
    const juce::String& getSelectedKey() const noexcept { return selectedKey; }
    const juce::StringArray& getFavouriteKeys() const noexcept { return favouriteKeys; }
    const std::vector<Item>& getAllItems() const noexcept { return allItems; }
    int getScrollOffset() const noexcept { return scrollOffset; }
    bool isShowingFactory() const noexcept { return showFactory; }
    bool isShowingUser() const noexcept { return showUser; }
    juce::TextEditor& getSearchBox() noexcept { return searchBox; }

    //==============================================================================
    // Geometry, in the browser's own pixels
    int visibleRowCount() const noexcept;
    bool hasChipColumn() const noexcept { return callbacks.chipGroupLabel.isNotEmpty(); }
    juce::Rectangle<int> listBounds() const noexcept;
    juce::Rectangle<int> rowBounds (int slot) const noexcept;
    juce::Rectangle<int> sectionBounds (int index) const noexcept;
    juce::Rectangle<int> starBounds (int slot) const noexcept;
    /** The listed row under the point (an index into rebuildVisible()), or -1. */
    int rowAt (juce::Point<int> p) const;
    int sectionAt (juce::Point<int> p) const noexcept;

    GlassButton& getButton (int which); // 0 FACTORY, 1 USER, 2 DELETE, 3 SAVE AS..., 4 LOAD, 5 KEEP OPEN

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    juce::String getTooltip() override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    // Each pitch is its height plus 2, which leaves 2 pixels between stacked rows and between
    // section entries.
    static constexpr int kRowPitch = 40;
    static constexpr int kRowHeight = 38;
    static constexpr int kSectionPitch = 31;
    static constexpr int kSectionHeight = 29;

private:
    struct Columns
    {
        // The left edge and width of each column, as float pairs, returned by columns() and handed
        // to paintRow.
        float nameX, nameW, categoryX, categoryW, chipX, chipW, settingsX, settingsW;
    };

    Columns columns() const noexcept;
    // Rows are 300 pixels narrower than the browser: 600 wide in a browser 900 wide, and negative
    // below a width of 300.
    int rowWidth() const noexcept { return getWidth() - 300; }
    int footerTextWidth() const noexcept;
    void updateButtons();
    void clampScroll (int visibleRows);
    bool isKeepOpen() const;
    void closeAfterClick();
    void paintRow (juce::Graphics&, const Item& row, int slot, const Columns&);

    Callbacks callbacks;
    std::vector<Item> allItems;
    juce::StringArray sections;
    juce::StringArray favouriteKeys;
    juce::String selectedSection { "All" };
    juce::String selectedKey;
    juce::TextEditor searchBox;
    GlassButton factoryButton { "FACTORY" }, userButton { "USER" }, deleteButton { "DELETE" },
        saveAsButton { "SAVE AS..." }, loadButton { "LOAD", true }, keepOpenButton { "KEEP OPEN" };
    // Both sources start out shown.
    bool showFactory = true, showUser = true;
    bool initialScrollDone = false;
    int scrollOffset = 0;
    // -1 means nothing is hovered, the same value rowAt returns when no row is under the point.
    int hoverSection = -1, hoverRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace vemo
