// The update alert for an update the checker found: the kit's alert with the update texts and the
// update's download link.
#pragma once

#include "online/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemo
{
// Title and body from the update texts; DOWNLOAD only when the update's link is a usable https link.
void showUpdateAlert (juce::Component* parent, juce::LookAndFeel* look, const online::UpdateInfo& info);
} // namespace vemo
