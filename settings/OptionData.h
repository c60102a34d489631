// The five settings, as they travel through the program.
#pragma once

#include "util/MultibyteText.h"

struct OptionData {
    char dir[kPathBufferSize];     // wallpaper directory
    char plugin[kPathBufferSize];  // Susie plug-in directory; empty: no plug-ins
    int size;                      // keep only pictures of the desktop's size
    int save;                      // also store the wallpaper in the registry
    int bitmapOnly;                // load no plug-ins
};
