// The preset metadata plate over a host window, driven by presses and typed keys through the window's
// peer: tag entry, completion, Escape, the overflow marker, the required name and the scaled layout.
#include "tests/editor/PointerDriver.h"
#include "ui/PresetMetaPlate.h"

#include <gtest/gtest.h>

using vemo::PresetMetaPlate;

namespace
{
// A plain host window that paints a dark fill with a circle every 90 px at y 300. The saved images
// show this under the plate.
struct Host : juce::Component
{
    Host() { setSize (1350, 900); }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff26313f));
        g.setColour (juce::Colour (0xffe4a43c));
        for (int x = 0; x < getWidth(); x += 90)
            g.fillEllipse ((float) x + 20.0f, 300.0f, 50.0f, 50.0f);
    }
};

// Fixture: the host stays on the desktop for the whole test. `saved` collects each set of values
// handed to the save callback. `plate` is a SafePointer, so it reads null once the plate has
// deleted itself.
struct Plate : ::testing::Test
{
    Host host;
    pointer::OnDesktop shown { host, 10, 10 };
    juce::Array<PresetMetaPlate::Values> saved;
    juce::Component::SafePointer<PresetMetaPlate> plate;

    // Opens the plate at scale 1.5 with the categories User, Drums and Bass. The default
    // suggestions both start with "bri", which the completion tests rely on.
    void open (bool isNew, PresetMetaPlate::Values values, juce::StringArray suggestions = { "bright", "brilliant" })
    {
        PresetMetaPlate::Options options;
        options.categories = { "User", "Drums", "Bass" };
        options.tagSuggestions = suggestions;
        plate = vemo::openPresetMetaPlate (host, isNew ? "Save preset" : "Edit preset", isNew, values, std::move (options),
                                           [this] (const PresetMetaPlate::Values& v) { saved.add (v); }, 1.5f);
        pumpMessagesFor (20);
    }

    void startTag()
    {
        // A press on the add-tag area opens the tag field; the two asserts check that it opened
        // and took the keyboard focus.
        pointer::click (*plate, plate->addTagBounds().getCentre());
        pumpMessagesFor (10);
        ASSERT_TRUE (plate->isAddingTag());
        ASSERT_TRUE (plate->getTagInput().hasKeyboardFocus (false));
    }

    void TearDown() override
    {
        // Deletes a plate that a test left open, after closing any dialogs first.
        pointer::dismissAllDialogs();
        if (plate != nullptr)
            delete plate.getComponent();
    }
};
} // namespace

TEST_F (Plate, CoversTheScaledHostWithThePlateCentred)
{
    open (true, { "My preset", "User", {}, {} });
    ASSERT_NE (plate, nullptr);
    // At scale 1.5 the 1350 × 900 host becomes a 900 × 600 cover.
    EXPECT_EQ (plate->getBounds(), juce::Rectangle<int> (0, 0, 900, 600));
    // Centred: (900 − 480) / 2 = 210 and (600 − 296) / 2 = 152.
    EXPECT_EQ (plate->plateBounds(), juce::Rectangle<int> (210, 152, 480, 296));
    EXPECT_TRUE (plate->getNameBox().hasKeyboardFocus (false));
    // On a new preset the name box takes the focus with its whole text selected.
    EXPECT_EQ (plate->getNameBox().getHighlightedText(), "My preset");
}

TEST_F (Plate, TagsFromAnEditedPresetAreCleanedAndAnUnknownCategoryFallsBack)
{
    open (false, { "Kick", "Nowhere", { "Warm", "#bright" }, "Deep" });
    // Tags are lower-cased and their '#' is dropped.
    EXPECT_EQ (plate->getTags(), juce::StringArray ({ "warm", "bright" }));
    // "Nowhere" is not a listed category, so index 0 (User) is chosen.
    EXPECT_EQ (plate->getCategoryIndex(), 0);
    // On an edited preset the focus goes to the description box instead of the name box.
    EXPECT_TRUE (plate->getDescriptionBox().hasKeyboardFocus (false));
}

TEST_F (Plate, CommaReturnAndPasteCommitTagsWhileTheFieldStaysOpen)
{
    open (true, { "My preset", "User", {}, {} });
    startTag();

    pointer::type (*plate, "air,");
    EXPECT_EQ (plate->getTags(), juce::StringArray ({ "air" }));
    EXPECT_EQ (plate->getTagInput().getText(), "");
    EXPECT_TRUE (plate->isAddingTag());

    pointer::type (*plate, "punch");
    // Return commits the typed tag but neither saves nor closes the field.
    pointer::key (*plate, juce::KeyPress::returnKey);
    EXPECT_EQ (plate->getTags(), juce::StringArray ({ "air", "punch" }));
    EXPECT_TRUE (plate->isAddingTag());
    EXPECT_TRUE (saved.isEmpty());

    // Pasted text is split at the comma, and each part is trimmed, lower-cased and stripped of its
    // '#'.
    plate->getTagInput().insertTextAtCaret ("Dark, #wide");
    pumpMessagesFor (10);
    EXPECT_EQ (plate->getTags(), juce::StringArray ({ "air", "punch", "dark", "wide" }));
    EXPECT_EQ (plate->getTagInput().getText(), "");
}

// Keys that come in faster than the message loop runs: `burst` keys reach the field before the messages
// it posted are delivered. However the typing falls into bursts, the tags are the ones typed.
TEST_F (Plate, TagsTypedFasterThanTheMessageLoopAreStoredAsTyped)
{
    const juce::String typed ("p1, qrstuvw");
    // For each burst size from 1 to 11, a fresh plate is opened and deleted at the end of the
    // pass. With burst 3, for example, "p1," arrives before any queued message is delivered.
    for (int burst = 1; burst <= typed.length(); ++burst)
    {
        SCOPED_TRACE ("keys between message-loop turns: " + std::to_string (burst));
        open (true, { "My preset", "User", {}, {} });
        startTag();
        auto* peer = plate->getPeer();
        ASSERT_NE (peer, nullptr);

        for (int i = 0; i < typed.length(); ++i)
        {
            // Keys go straight to the peer, without the message loop in between.
            ASSERT_TRUE (peer->handleKeyPress (juce::KeyPress (0, {}, typed[i])));
            if ((i + 1) % burst == 0)
                pumpMessagesFor (5);
        }
        pumpMessagesFor (5);
        // Save commits the text still in the field. The space after the comma does not end up in
        // the second tag.
        pointer::click (*plate, plate->saveBounds().getCentre());
        pumpMessagesFor (10);

        ASSERT_EQ (saved.size(), 1);
        EXPECT_EQ (saved[0].tags.joinIntoString ("|"), "p1|qrstuvw");
        saved.clear();
        if (plate != nullptr)
            delete plate.getComponent();
    }
}

TEST_F (Plate, CompletionSkipsTagsAlreadyThereAndTabTakesIt)
{
    open (true, { "My preset", "User", {}, {} });
    startTag();

    pointer::type (*plate, "bri");
    // The completion is the first suggestion that starts with the typed text.
    EXPECT_EQ (plate->tagCompletion(), "bright");
    pointer::savePng (host, 1.0f, "plate-completion-1x.png");
    pointer::savePng (host, 2.0f, "plate-completion-2x.png");
    pointer::key (*plate, juce::KeyPress::tabKey);
    EXPECT_EQ (plate->getTags(), juce::StringArray ({ "bright" }));

    pointer::type (*plate, "bri");
    // "bright" is now a tag, so the next suggestion is offered instead.
    EXPECT_EQ (plate->tagCompletion(), "brilliant");
    plate->getTagInput().setText ("bright");
    // A field that already holds an existing tag offers no completion.
    EXPECT_EQ (plate->tagCompletion(), "");
}

TEST_F (Plate, ACompletionIsTakenByAClickRightOfTheField)
{
    open (true, { "My preset", "User", {}, {} });
    startTag();
    pointer::type (*plate, "bri");
    const auto field = plate->getTagInput().getBounds().toFloat();
    // A press 30 px right of the field's edge takes the completion.
    pointer::click (*plate, { field.getRight() + 30.0f, field.getCentreY() });
    EXPECT_EQ (plate->getTags(), juce::StringArray ({ "bright" }));
}

TEST_F (Plate, TheTagFieldTakesAtMostThirtyTwoCharactersOfAnyKind)
{
    struct Case
    {
        const char* what;
        bool pasted;
        const char* input;
        const char* field; // what the field holds: the first 32 characters
        const char* tag;
    };
    const Case cases[] = {
        { "typed, 40", false, "a-very-long-tag-name-that-goes-on-and-on", "a-very-long-tag-name-that-goes-o", "a-very-long-tag-name-that-goes-o" },
        { "typed, 32", false, "exactly_thirty-two_characters_ok", "exactly_thirty-two_characters_ok", "exactly_thirty-two_characters_ok" },
        { "pasted, 36", true, "\xc3\xbc" "berLongTag with spaces & symbols!!!", "\xc3\xbc" "berLongTag with spaces & symbol",
          "\xc3\xbc" "berlongtag with spaces & symbol" },
    };

    // All cases run on one open plate, so the expected tags accumulate from case to case.
    open (true, { "My preset", "User", {}, {} });
    startTag();
    juce::StringArray expectedTags;
    for (const auto& c : cases)
    {
        const auto input = juce::String::fromUTF8 (c.input);
        if (c.pasted)
            plate->getTagInput().insertTextAtCaret (input);
        else
            pointer::type (*plate, input);
        // The pasted input starts with a two-byte UTF-8 sequence. The length of 32 checked below
        // counts characters, not bytes.
        EXPECT_EQ (plate->getTagInput().getText(), juce::String::fromUTF8 (c.field)) << c.what;
        EXPECT_EQ (plate->getTagInput().getText().length(), 32) << c.what;

        pointer::key (*plate, juce::KeyPress::returnKey);
        // The committed tag is lower-cased, with spaces and symbols kept.
        expectedTags.add (juce::String::fromUTF8 (c.tag));
        EXPECT_EQ (plate->getTags().joinIntoString (" | "), expectedTags.joinIntoString (" | ")) << c.what;
        EXPECT_EQ (plate->getTagInput().getText(), "") << c.what;
    }
}

TEST_F (Plate, EscapeClearsTheTagFieldThenCloses)
{
    open (true, { "My preset", "User", {}, {} });
    startTag();
    pointer::type (*plate, "dusty");
    pointer::key (*plate, juce::KeyPress::escapeKey);
    EXPECT_EQ (plate->getTagInput().getText(), "");
    // The first Escape only empties the field.
    EXPECT_FALSE (plate->isClosing());

    pointer::key (*plate, juce::KeyPress::escapeKey);
    // The second Escape closes the plate, which deletes itself once messages run, and nothing is
    // saved.
    pumpMessagesFor (20);
    EXPECT_EQ (plate, nullptr);
    EXPECT_TRUE (saved.isEmpty());
}

TEST_F (Plate, ManyTagsEndInAnOverflowMarker)
{
    juce::StringArray tags;
    for (auto t : { "warm", "bright", "punchy", "wide", "vintage", "aggressive", "smooth", "airy", "dark" })
        tags.add (t);
    open (false, { "Kick", "Drums", tags, "Deep and round" });

    const auto layout = plate->tagLayout();
    // Nine tags do not all fit, so some are left out behind the overflow marker.
    ASSERT_LT (layout.chipCount, tags.size());
    EXPECT_FALSE (layout.overflow.isEmpty());
    // The tag row must end 441 px right of the plate's left edge.
    const auto limit = (float) plate->plateBounds().getX() + 441.0f;
    EXPECT_LE (layout.last.getRight(), limit);
    EXPECT_LE (layout.chips[layout.chipCount - 1].getRight(), layout.overflow.getX());
    pointer::savePng (host, 1.0f, "plate-edit-overflow-1x.png");
    pointer::savePng (host, 2.0f, "plate-edit-overflow-2x.png");

    // A click on a chip removes its tag.
    pointer::click (*plate, layout.chips[0].getCentre());
    // The first chip was "warm"; removing it moves "bright" to the front.
    EXPECT_EQ (plate->getTags()[0], "bright");
}

TEST_F (Plate, SaveWithABlankNameStaysOpenOnANewPresetButNotOnAnEditedOne)
{
    open (true, { "   ", "User", {}, {} });
    pointer::savePng (host, 1.0f, "plate-new-1x.png");
    pointer::savePng (host, 2.0f, "plate-new-2x.png");
    pointer::click (*plate, plate->saveBounds().getCentre());
    // A blank name on a new preset keeps the plate open and sends the focus back to the name box.
    EXPECT_FALSE (plate->isClosing());
    EXPECT_TRUE (saved.isEmpty());
    EXPECT_TRUE (plate->getNameBox().hasKeyboardFocus (false));

    plate->getNameBox().setText ("  Snare  ");
    pointer::key (*plate, juce::KeyPress::returnKey);
    ASSERT_EQ (saved.size(), 1);
    // Return saves and the name is trimmed.
    EXPECT_EQ (saved[0].name, "Snare");
    pumpMessagesFor (20);
    EXPECT_EQ (plate, nullptr);

    open (false, { "Kick", "Drums", {}, {} });
    // An edited preset saves at once with its own name and category.
    pointer::click (*plate, plate->saveBounds().getCentre());
    ASSERT_EQ (saved.size(), 2);
    EXPECT_EQ (saved[1].name, "Kick");
    EXPECT_EQ (saved[1].category, "Drums");
}

TEST_F (Plate, TheCategoryMenuChoosesACategory)
{
    open (true, { "Snare", "User", {}, {} });

    // Another test's window on the shared display may take the focus and close the menu: try again then.
    for (int attempt = 0; attempt < 5 && plate->getCategoryIndex() != 1; ++attempt)
    {
        pointer::click (*plate, plate->categoryBounds().getCentre());
        pumpMessagesFor (100);
        auto* menu = pointer::newestWindow (host);
        if (menu == nullptr)
            continue;
        if (attempt == 0)
            pointer::savePng (*menu, 2.0f, "plate-category-menu-2x.png");
        ASSERT_GE (pointer::menuEntries (*menu).size(), 3);
        // The menu may close by itself, so each key is sent only while it is still open.
        juce::Component::SafePointer<juce::Component> open (menu);
        pumpMessagesFor (300);
        // Two Down presses and Return are expected to choose Drums, index 1.
        for (int i = 0; i < 2 && open != nullptr; ++i)
            pointer::menuKey (*open, juce::KeyPress::downKey);
        if (open != nullptr)
            pointer::menuKey (*open, juce::KeyPress::returnKey);
        pumpMessagesFor (100);
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessagesFor (50);
    }
    EXPECT_EQ (plate->getCategoryIndex(), 1);
    EXPECT_EQ (plate->currentValues().category, "Drums");
}

TEST_F (Plate, DeletingTheHostDeletesThePlate)
{
    auto other = std::make_unique<Host>();
    PresetMetaPlate::Options options;
    // A plate over a second host, with default options and no save callback.
    juce::Component::SafePointer<PresetMetaPlate> p = vemo::openPresetMetaPlate (*other, "Save preset", true, {}, options, {}, 1.0f);
    ASSERT_NE (p, nullptr);
    // Deleting the host deletes the plate too, so the SafePointer reads null.
    other.reset();
    EXPECT_EQ (p, nullptr);
}
