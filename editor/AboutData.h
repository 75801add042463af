// What the about card says about BRISAL EQ, and the operations behind it: the embedded SVG logos, the
// user manual (a local PDF, else the web manual) and the update status in the card's terms.
#pragma once

#include "ui/AboutCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessara::ui
{
// The maker's site; the web manual lives under it.
inline constexpr const char* kMakerSite = "https://vemodsp.com";
juce::String webManualUrl();

// The record the editor completes with its update-check callback before it opens the card.
vemo::AboutInfo aboutInfo();

// An embedded logo by resource name; null when there is no such resource or it is not valid SVG.
std::unique_ptr<juce::Drawable> loadEmbeddedSvg (const char* resourceName);
std::unique_ptr<juce::Drawable> drawableFromSvgText (const juce::String& svgText);

// The manual's place under each root: Vemo DSP/BRISAL/BRISAL-User-Manual.pdf.
juce::File manualFileUnder (const juce::File& root);

// The documents folder, then /opt.
juce::Array<juce::File> defaultManualRoots();

// Opens the first manual PDF under `roots` that the desktop really opens; when none does, the web manual.
void openUserManualFrom (const juce::Array<juce::File>& roots);
void openUserManual();

vemo::AboutUpdate aboutUpdateStatus();
} // namespace tessara::ui
