// The small metal plate on which a preset is named and given a category, tags and a one-line
// description. It covers its host over a blurred snapshot, hands the edited values to a save
// callback, and deletes itself when it closes or when its host goes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vemo
{
class PresetMetaPlate : public juce::Component,
                        public juce::TextEditor::Listener,
                        public juce::ComponentListener
{
public:
    struct Values
    {
        juce::String name;
        juce::String category;
        juce::StringArray tags;
        juce::String description;
    };

    struct Options
    {
        juce::StringArray categories;
        std::function<juce::StringArray (const juce::String&)> parseTags;
        juce::StringArray tagSuggestions; // lower case
    };

    /** A text box whose focus changes repaint the plate, so the field frames follow the focus. */
    class Box : public juce::TextEditor
    {
    public:
        void focusGained (FocusChangeType cause) override;
        void focusLost (FocusChangeType cause) override;
        void insertTextAtCaret (const juce::String& text) override;

        // Told of each typed or pasted text as soon as it is in the box, before the next key: the box's
        // own change message comes later, after whatever else was typed by then.
        std::function<void (const juce::String& inserted)> onTextInserted;
    };

    using SaveCallback = std::function<void (const Values&)>;

    PresetMetaPlate (juce::Image backdrop, const juce::String& title, bool isNew, const Values& values, Options options,
                     SaveCallback onSave);
    ~PresetMetaPlate() override;

    Values currentValues() const;
    void save();
    void close();
    void showCategoryMenu();
    void selectCategory (int index);
    void commitTagInput();
    void removeTag (int index);
    juce::String tagCompletion() const;
    juce::StringArray parseTags (const juce::String& text) const;
    static juce::StringArray splitTags (const juce::String& text);

    struct TagLayout
    {
        juce::Array<juce::Rectangle<float>> chips;
        int chipCount = 0;
        juce::Rectangle<float> overflow; // empty when every tag has a chip
        juce::Rectangle<float> last;     // "+ ADD TAG" or the tag field
    };
    TagLayout tagLayout() const;

    // Geometry in the plate's own (unscaled) pixels.
    juce::Rectangle<int> plateBounds() const;
    juce::Rectangle<float> nameBounds() const;
    juce::Rectangle<float> categoryBounds() const;
    juce::Rectangle<float> tagsBounds() const;
    juce::Rectangle<float> descriptionBounds() const;
    juce::Rectangle<float> saveBounds() const;
    juce::Rectangle<float> cancelBounds() const;
    juce::Rectangle<float> addTagBounds() const { return tagLayout().last; }

    const juce::StringArray& getTags() const noexcept { return tags; }
    int getCategoryIndex() const noexcept { return categoryIndex; }
    bool isAddingTag() const noexcept { return addingTag; }
    bool isClosing() const noexcept { return closing; }
    Box& getNameBox() noexcept { return nameBox; }
    Box& getDescriptionBox() noexcept { return descriptionBox; }
    Box& getTagInput() noexcept { return tagInput; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void componentBeingDeleted (juce::Component&) override;

private:
    friend PresetMetaPlate* openPresetMetaPlate (juce::Component&, const juce::String&, bool, const Values&, Options,
                                                SaveCallback, float);

    void startAddingTag();
    void clearTagInput();
    void setHoverTarget (int target);
    void drawField (juce::Graphics&, juce::Rectangle<float>, bool highlighted) const;
    void drawPlateKey (juce::Graphics&, juce::Rectangle<float>, const juce::String&, bool hovered, bool accent) const;
    void drawScrew (juce::Graphics&, float cx, float cy) const;

    juce::Component::SafePointer<juce::Component> host;
    juce::Image backdrop;
    juce::String title;
    bool isNew = false;
    Options options;
    SaveCallback onSave;
    Box nameBox, descriptionBox, tagInput;
    juce::StringArray tags;
    int categoryIndex = 0;
    bool addingTag = false;
    int hoverTarget = 0;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMetaPlate)
};

/** Lays a new plate over the host (a child the host does not own), scaled by `scale`, and returns it. */
PresetMetaPlate* openPresetMetaPlate (juce::Component& host, const juce::String& title, bool isNew,
                                      const PresetMetaPlate::Values& values, PresetMetaPlate::Options options,
                                      PresetMetaPlate::SaveCallback onSave, float scale);
} // namespace vemo
