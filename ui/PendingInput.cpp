// X headers and JUCE's own X11 layer: the queue is the one of JUCE's connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/PendingInput.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace vemo
{
PendingInput::PendingInput()
{
    startTimer (tickMs);
}

PendingInput::~PendingInput()
{
    stopTimer();
}

void PendingInput::timerCallback()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    // JUCE's callback for the connection takes every event Xlib holds, and returns at once when none waits.
    const auto fd = juce::X11Symbols::getInstance()->xConnectionNumber (windowSystem->getDisplay());
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}
} // namespace vemo
