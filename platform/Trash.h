// Moves a file to the desktop Trash as freedesktop.org defines it, so the user can restore it
// from their file manager. JUCE's own moveToTrash on Linux writes no restore information.
#pragma once

#include <juce_core/juce_core.h>

namespace vemo::files
{
    // $XDG_DATA_HOME/Trash when that variable holds an absolute path, otherwise ~/.local/share/Trash.
    juce::File homeTrashFolder();

    // Reserves a name in the trash's info/ folder with a .trashinfo record (original path and
    // deletion time) and renames the file into files/. False, with nothing left behind, when the
    // file is missing or cannot be moved there (for example from another device).
    bool moveToTrash (const juce::File& file);
}
