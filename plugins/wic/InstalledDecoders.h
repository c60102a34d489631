// The picture decoders installed with the Windows Imaging Component, except
// the bitmap's: the host reads bitmaps itself.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include <string>
#include <vector>

struct InstalledDecoder {
    std::string name;                     // friendly name in the ANSI code page
    std::vector<std::string> extensions;  // lower case, without the dot
};

// The decoders in the order the factory enumerates them; empty on failure.
std::vector<InstalledDecoder> ListInstalledDecoders(IWICImagingFactory* factory);

// true when the patterns of a decoder other than the bitmap's match the
// first `size` bytes of a file.
bool MatchesInstalledDecoder(IWICImagingFactory* factory, const BYTE* head, DWORD size);

// true for the bitmap decoder's container format.
bool IsBitmapContainer(const GUID& container);
