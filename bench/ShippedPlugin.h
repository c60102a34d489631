// A shipped plug-in of a build tree, loaded for a benchmark program.
#pragma once

#include <windows.h>

#include "susie/SusieApi.h"

// GetPicture of BUILD_DIR\plugins\NAME.spi, with *module set to the loaded
// module, which the caller frees; null after printing why, with nothing
// left loaded.
SusieGetPicture LoadShippedGetPicture(const char* buildDir, const char* name, HMODULE* module);
