// Calling a built Susie plug-in DLL directly, and the pictures it hands back.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "susie/SusieApi.h"

// A picture top row first, each pixel 0xRRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A loaded plug-in module and its four exports; fails the test when any
// is missing. Unloaded when the object goes away.
struct SpiModule {
    explicit SpiModule(const std::string& path);
    ~SpiModule();
    SpiModule(const SpiModule&) = delete;
    SpiModule& operator=(const SpiModule&) = delete;

    // Every text from info number 2 on, until the plug-in has none.
    std::vector<std::string> Infos();

    // GetPicture with file input at `offset`; the result code, and the
    // picture in *picture when it is 0. The handles are freed here.
    int Decode(const std::string& path, LONG offset, Picture* picture, UINT* bitCount = nullptr);
    // The same with the bytes in memory.
    int DecodeMemory(const std::string& bytes, Picture* picture, UINT* bitCount = nullptr);

    HMODULE module;
    SusieGetPluginInfo getPluginInfo = nullptr;
    SusieIsSupported isSupported = nullptr;
    SusieGetPictureInfo getPictureInfo = nullptr;
    SusieGetPicture getPicture = nullptr;
};

// The DIB behind two GetPicture handles; fails the test when it is not a
// bottom-up 24- or 32-bit BI_RGB bitmap whose rows fill the pixel block.
Picture ReadDib(HLOCAL info, HLOCAL pixels, UINT* bitCount);

// "RRGGBB" for messages.
std::string Rgb(uint32_t rgb);
