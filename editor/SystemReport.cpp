/*
 * Builds the support report from the diagnostics lines for this build number, one "Setup:" line
 * with six parameters shown as their display text, and the diagnostics paths, joined by line
 * feeds.
 */
#include "editor/SystemReport.h"

#include "editor/HelpTexts.h"
#include "engine/BrisalProcessor.h"
#include "online/Diagnostics.h"

namespace tessara::ui
{
int buildNumber()
{
    return 44;
}

juce::String systemInfoReport (BrisalProcessor& processor)
{
    juce::StringArray lines = vemo::online::diagnosticsText (processor, juce::String (buildNumber()));

    // Each id is looked up and formatted by parameterValueText.
    const auto text = [&processor] (const char* id) { return parameterValueText (processor, id); };
    lines.add ("Setup: OS " + text ("os") + ", step " + text ("step") + ", range " + text ("range") + ", iron " + text ("iron")
               + ", auto " + text ("autoGain") + ", mix " + text ("mix"));

    lines.addArray (vemo::online::diagnosticsPaths());
    return lines.joinIntoString ("\n");
}
} // namespace tessara::ui
