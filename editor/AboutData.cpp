/*
 * Builds the about card's record and the actions behind its links. aboutInfo fills the text
 * fields, loads three logos from the embedded resources through loadEmbeddedSvg and
 * drawableFromSvgText, and wires in the manual and update-status callbacks. Opening the manual
 * makes one candidate PDF path per root and walks them with openFirstManual. That walk moves on
 * asynchronously each time the desktop reports a failure and ends at the web manual.
 */
#include "editor/AboutData.h"

#include "LogoData.h"
#include "online/UpdateChecker.h"
#include "ui/DesktopOpener.h"
#include "ui/Theme.h"

namespace tessara::ui
{
namespace
{
constexpr const char* kProductName = "BRISAL";

// Tries the candidates in order; each one the desktop fails to open passes on to the next, the last to
// the web manual. Only existing regular files are tried.
void openFirstManual (juce::Array<juce::File> candidates, int index)
{
    // Missing candidates are skipped here without asking the desktop, so the callback chain only
    // recurses on files that exist.
    while (index < candidates.size() && ! candidates[index].existsAsFile())
        ++index;
    if (index >= candidates.size())
    {
        vemo::desktop::openLink (webManualUrl());
        return;
    }
    // The lambda holds its own copy of the candidate list, so the chain can continue after the
    // caller's array is gone. A failure resumes at index + 1, and the last failure falls through
    // to the web manual.
    vemo::desktop::openDocument (candidates[index], [candidates, index] (bool opened)
    {
        if (! opened)
            openFirstManual (candidates, index + 1);
    });
}
} // namespace

juce::String webManualUrl()
{
    return juce::String (kMakerSite) + "/" + "brisal" + "/manual";
}

std::unique_ptr<juce::Drawable> drawableFromSvgText (const juce::String& svgText)
{
    auto xml = juce::parseXML (svgText);
    if (xml == nullptr)
        return nullptr;
    return juce::Drawable::createFromSVG (*xml);
}

std::unique_ptr<juce::Drawable> loadEmbeddedSvg (const char* resourceName)
{
    int size = 0;
    // A null name never reaches the resource lookup and yields null, like an unknown name or an
    // empty resource.
    const auto* data = resourceName != nullptr ? LogoData::getNamedResource (resourceName, size) : nullptr;
    if (data == nullptr || size <= 0)
        return nullptr;
    return drawableFromSvgText (juce::String::fromUTF8 (data, size));
}

vemo::AboutInfo aboutInfo()
{
    vemo::AboutInfo info;
    info.name = "BRISAL EQ";
    info.subtitle = "THREE BAND BROADCAST EQUALIZER";
    info.symbol = loadEmbeddedSvg ("symbolreversed_svg");
    info.wordmark = loadEmbeddedSvg ("wordmarkreversed_svg");
    info.makerLogo = loadEmbeddedSvg ("vemohorizontalreversed_svg");
    info.version = "1.0.2";
    info.build = 44;
    info.manualUrl = webManualUrl();
    info.siteUrl = kMakerSite;
    info.accent = vemo::accentColour();
    info.updateStatus = aboutUpdateStatus;
    info.openManual = openUserManual;
    return info;
}

juce::File manualFileUnder (const juce::File& root)
{
    return root.getChildFile ("Vemo DSP").getChildFile (kProductName).getChildFile (juce::String (kProductName) + "-User-Manual.pdf");
}

juce::Array<juce::File> defaultManualRoots()
{
    return { juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), juce::File ("/opt") };
}

void openUserManualFrom (const juce::Array<juce::File>& roots)
{
    juce::Array<juce::File> candidates;
    for (const auto& root : roots)
        candidates.add (manualFileUnder (root));
    openFirstManual (candidates, 0);
}

void openUserManual()
{
    openUserManualFrom (defaultManualRoots());
}

vemo::AboutUpdate aboutUpdateStatus()
{
    auto& checker = vemo::online::UpdateChecker::instance();
    // An available update takes precedence over whatever state the checker reports, and only that
    // case carries the latest version. Every other state maps to a fixed code, and any unlisted
    // state gives 0.
    if (checker.isUpdateAvailable())
        return { 2, checker.getInfo().latest };
    switch (checker.state.load())
    {
        case 1:
        case 2: return { 1, {} };
        case 3: return { 3, {} };
        default: return { 0, {} };
    }
}
} // namespace tessara::ui
