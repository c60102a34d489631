/*
 * Loads a plug-in DLL from the build tree and looks up its entry point; a non-null result leaves
 * the caller holding one module reference.
 */
#include "bench/ShippedPlugin.h"

#include <cstdio>
#include <string>

SusieGetPicture LoadShippedGetPicture(const char* buildDir, const char* name, HMODULE* module)
{
    const std::string path = std::string(buildDir) + "\\plugins\\" + name + ".spi";
    *module = LoadLibraryA(path.c_str());
    SusieGetPicture getPicture =
        *module != nullptr
            ? reinterpret_cast<SusieGetPicture>(reinterpret_cast<void*>(GetProcAddress(*module, "GetPicture")))
            : nullptr;
    if (getPicture == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", path.c_str());
        // The DLL may load yet lack the export.
        if (*module != nullptr) {
            FreeLibrary(*module);
            *module = nullptr;
        }
    }
    return getPicture;
}
