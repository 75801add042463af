/*
 * Passes an update the checker found to the alert overload that takes a title, a body and a
 * download link.
 */
#include "editor/UpdateAlert.h"

#include "online/UpdateTexts.h"
#include "ui/Dialogs.h"

namespace vemo
{
void showUpdateAlert (juce::Component* parent, juce::LookAndFeel* look, const online::UpdateInfo& info)
{
    showUpdateAlert (parent, look, online::updateAlertTitle(), online::updateAlertText (info), info.download);
}
} // namespace vemo
