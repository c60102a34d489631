// Setting aside the picture a monitor shows, and showing another there.
#pragma once

#include "settings/OptionData.h"

// Adds the picture that the `entry`-th line (1, 2, ...) of the monitor memory
// (see MonitorMemory.h) names to the pictures set aside (see
// SetAsidePictures.h) and changes that monitor (see ChangeMonitorWallpaper).
// Says so in a message box without owner when the memory has no such line,
// and changes nothing then; says so too when the list cannot be written,
// and changes the monitor all the same, but when it cannot be read now
// (see SetPictureAside) only says that, and changes nothing. Takes turns with change runs as
// ChangeWallpaper does. `option` is only read. Returns 0.
int SetShownPictureAside(const OptionData* option, const char* dataDir, int entry);
