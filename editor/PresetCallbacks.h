// Connects the kit's preset browser to this plug-in's preset library, preset lists and platform: the
// platform side of the browser's callbacks. The editor adds load, edit, save-as, close and keep-open.
#pragma once

#include "ui/PresetBrowser.h"

class BrisalProcessor;

namespace tessara::ui
{
/** The lambdas hold the processor by reference: the browser must not outlive it. */
vemo::PresetBrowser::Callbacks presetCallbacks (BrisalProcessor& processor);

/** Chip colours: the stereo-chip blue for "L/R" and "M/S", slate for anything else. */
vemo::PresetBrowser::ChipLook presetChipLook (const vemo::PresetBrowser::Item& row);
} // namespace tessara::ui
