// The interface of Susie image-input plug-ins (*.spi): 32-bit DLLs whose
// four exports use the stdcall convention and are resolved by name.
#pragma once

#include <windows.h>

#include <cstddef>

// What GetPictureInfo fills in. Plug-ins write it packed to one byte (26
// bytes); the host hands over 28 zeroed bytes so that a plug-in built with
// the natural alignment cannot write past it either.
#pragma pack(push, 1)
struct SusiePictureInfo {
    LONG left;
    LONG top;
    LONG width;
    LONG height;
    WORD xDensity;
    WORD yDensity;
    SHORT colorDepth;
    HLOCAL hInfo;  // text the plug-in may allocate; the host frees it
    BYTE reserved[2];
};
#pragma pack(pop)
static_assert(offsetof(SusiePictureInfo, width) == 8, "Susie layout");
static_assert(offsetof(SusiePictureInfo, height) == 12, "Susie layout");
static_assert(offsetof(SusiePictureInfo, hInfo) == 22, "Susie layout");
static_assert(sizeof(SusiePictureInfo) == 28, "Susie layout");

// Progress callback handed to GetPicture; a non-zero result asks the plug-in
// to stop.
typedef int(WINAPI* SusieProgressCallback)(int done, int total, LONG data);

// GetPluginInfo(info number, buffer, buffer size): info number 2 gives the
// first file-type filter, such as "*.jpg;*.jpeg".
typedef int(WINAPI* SusieGetPluginInfo)(int infoNumber, LPSTR buffer, int bufferSize);

// IsSupported(path, address of the file's first 2048 bytes): non-zero when
// the plug-in reads the file.
typedef int(WINAPI* SusieIsSupported)(LPCSTR path, DWORD data);

// GetPictureInfo(path, offset, flags, record): flags 0 means that the first
// argument is a file name.
typedef int(WINAPI* SusieGetPictureInfo)(LPCSTR path, LONG offset, UINT flags, SusiePictureInfo* info);

// GetPicture(path, offset, flags, info handle, pixel handle, progress, user
// data): 0 on success, when both handles are local memory objects (a
// BITMAPINFOHEADER with its colour table, and the pixel rows) that the caller
// must free; any other result is an error code.
typedef int(WINAPI* SusieGetPicture)(LPCSTR path, LONG offset, UINT flags, HLOCAL* info, HLOCAL* pixels,
                                     SusieProgressCallback progress, LONG data);

// Size of the head of a file that IsSupported is given.
constexpr int kSusieHeadSize = 2048;

// Frees the text that GetPictureInfo may have left in info->hInfo and sets
// it to null. Call it once after every GetPictureInfo.
void ReleasePictureInfo(SusiePictureInfo* info);
