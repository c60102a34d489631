// The formats this plug-in reads, told apart by the first bytes of a file.
#pragma once

#include <windows.h>

#include <cstddef>

enum class PictureFormat { kNone, kPng, kJpeg, kGif, kTga, kPsd };

// The format whose signature `head` starts with. TGA has none: a header that
// stb_image would read counts as TGA. Never kPng..kPsd for a bitmap ("BM").
PictureFormat FormatOfHead(const BYTE* head, size_t length);

// True when the extension of `path` (after its last '.', any case) is one
// of the TGA filter's. A null path has none.
bool HasTgaExtension(LPCSTR path);

// The filter and its description for GetPluginInfo's info numbers 2, 4, ...
// (index 0, 1, ...); false past the last format.
bool FormatFilter(int index, const char** filter, const char** description);
