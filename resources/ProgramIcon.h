// The program's icons at the size of the place that shows them.
#pragma once

#include <windows.h>

// Loads icon `id` (IDI_VELMORA or IDI_VELMORA_PAUSED) of the executable at the
// small-icon size (a caption, the notification area) or at the large one
// (Alt+Tab), as the system's metrics give them at its DPI: through comctl32's
// LoadIconMetric where it has one (Vista and later), which scales from the
// nearest larger image, else through LoadImage. The caller destroys the icon
// with DestroyIcon. Null when the executable has no such icon.
HICON LoadProgramIcon(int id, bool small);
