// The quick tour: a layer over the whole editor view that dims everything but the current step's
// highlight, rings it in the accent colour and shows a card with the step's title and text, progress
// pills and SKIP / BACK / NEXT (DONE on the last step). The owner supplies the steps, gives the tour the
// view's area and the keyboard focus, and removes it once `onDone` has returned; it never deletes itself.
#pragma once

#include "ui/GlassButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace vemo
{
class QuickTour : public juce::Component
{
public:
    struct Step
    {
        juce::String title;
        juce::String text;                  // up to three lines are shown
        juce::Rectangle<int> highlight;     // in the tour's coordinates; empty means none
    };

    // `onDone` gets false when the tour is skipped, true when it is finished with DONE.
    QuickTour (juce::String title, std::vector<Step> steps, std::function<void (bool finished)> onDone);
    ~QuickTour() override;

    // Shows the step at `index`, clamped to the steps there are.
    void goToStep (int index);

    // The current highlight grown by 8 on each side, kept 4 pixels inside the tour's edges so that its
    // ring shows whole; empty when the step has none.
    juce::Rectangle<float> highlightBounds() const;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    int getCurrentStep() const { return currentStep; }
    int getNumSteps() const { return (int) steps.size(); }
    juce::Rectangle<int> getCardBounds() const { return cardBounds; }
    bool isCardBelow() const { return cardBelow; }
    // Where the card's pointer touches the highlight side, or no value without a highlight.
    std::optional<float> pointerTipX() const;
    juce::String headerText() const;
    // The current step's text as the card breaks it into lines, and the font it is drawn in.
    juce::StringArray textLines() const;
    static juce::Font stepTextFont();
    GlassButton& getSkipButton() { return skipButton; }
    GlassButton& getBackButton() { return backButton; }
    GlassButton& getNextButton() { return nextButton; }

private:
    void layoutCard();
    void finish (bool finished);

    juce::String title;
    std::vector<Step> steps;
    std::function<void (bool)> onDone;
    int currentStep = 0;
    juce::Rectangle<int> cardBounds;
    bool cardBelow = true;
    GlassButton skipButton { "SKIP" }, backButton { "BACK" }, nextButton { "NEXT", true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickTour)
};
} // namespace vemo
