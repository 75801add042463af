// The kit's three modal message dialogs: a yes/no question, the update alert and a plain message. Each is
// an asynchronous modal alert window that deletes itself when dismissed; Return answers the first key and
// Escape the last. Callbacks keep copies of what they need, never references into the caller.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vemo
{
// yesText (Return) calls `onYes`; noText (Escape) does nothing.
void askYesNo (juce::Component* parent, juce::LookAndFeel* look, const juce::String& title, const juce::String& message,
               const juce::String& yesText, const juce::String& noText, std::function<void()> onYes);

// A link the update alert offers: "https://" in any case followed by at least one more character.
bool isUsableDownloadLink (const juce::String& link);

// "DOWNLOAD" (Return) only for a usable link, then "LATER" (Escape). The link is captured now; DOWNLOAD
// hands it to the desktop opener as one argument, never to a shell.
void showUpdateAlert (juce::Component* parent, juce::LookAndFeel* look, const juce::String& title,
                      const juce::String& message, const juce::String& downloadLink);

// "OK", answered by Return as well as Escape.
void showMessage (juce::Component* parent, juce::LookAndFeel* look, const juce::String& title, const juce::String& message);

// The kit's alert for a dialog that adds keys or fields of its own; like the three above it closes,
// unanswered, when its parent is deleted. Add its keys, then start it with `runDialog`.
juce::AlertWindow& makeDialog (juce::Component* parent, juce::LookAndFeel* look, const juce::String& title,
                               const juce::String& message);

// Runs the dialog modally without blocking. `onResult` gets the key's result while the dialog and its
// fields still exist (0 when it closed unanswered); the dialog is deleted afterwards.
void runDialog (juce::AlertWindow& dialog, std::function<void (int result, juce::AlertWindow& dialog)> onResult);
} // namespace vemo
