// The plain-text report that "Copy system info" puts on the clipboard for support requests: product,
// build, host, system, audio set-up, this instance's main settings and where settings and log live.
#pragma once

#include <juce_core/juce_core.h>

class BrisalProcessor;

namespace tessara::ui
{
/** The build number shown in the report and on the about card. */
int buildNumber();

/** Nine lines joined by line feeds, none after the last. Only reads: no parameter, setting or file changes. */
juce::String systemInfoReport (BrisalProcessor& processor);
} // namespace tessara::ui
