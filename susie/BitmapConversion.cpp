// CSusiePlugin::SaveAsBitmap: a picture decoded by a plug-in, written as a
// BMP file.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "susie/SusiePlugin.h"
#include "util/AtomicFile.h"
#include "util/MultibyteText.h"

static_assert(sizeof(BITMAPFILEHEADER) == 14, "BMP file header is packed");

namespace {

// Some plug-ins call the progress callback without checking it for null.
int WINAPI ContinueDecoding(int, int, LONG)
{
    return 0;
}

// The bytes of pixel rows that `header` declares, or -1 when the arithmetic
// is meaningless (negative width) or too large for a BMP file.
int64_t DeclaredPixelBytes(const BITMAPINFOHEADER& header)
{
    if (header.biWidth < 0) {
        return -1;
    }
    const int64_t rowBytes = ((static_cast<int64_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    const int64_t height = header.biHeight;
    const int64_t rows = height < 0 ? -height : height;
    if (rowBytes != 0 && rows > INT64_C(0xFFFFFFFF) / rowBytes) {
        return -1;
    }
    return rowBytes * rows;
}

struct BitmapParts {
    BITMAPFILEHEADER fileHeader;
    const BYTE* info;
    DWORD infoBytes;
    const BYTE* pixels;
    DWORD pixelBytes;
};

bool WriteBitmapParts(HANDLE file, void* context)
{
    const BitmapParts* parts = static_cast<const BitmapParts*>(context);
    return WriteAll(file, &parts->fileHeader, sizeof parts->fileHeader) &&
           WriteAll(file, parts->info, parts->infoBytes) && WriteAll(file, parts->pixels, parts->pixelBytes);
}

int WriteDecodedPicture(const char* target, HLOCAL infoHandle, HLOCAL pixelHandle)
{
    const BYTE* info = static_cast<const BYTE*>(LocalLock(infoHandle));
    const BYTE* pixels = static_cast<const BYTE*>(LocalLock(pixelHandle));
    const SIZE_T infoBytes = LocalSize(infoHandle);
    const SIZE_T pixelBlockBytes = LocalSize(pixelHandle);

    int result = -1;
    if (info != nullptr && pixels != nullptr && infoBytes >= sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER header;
        std::memcpy(&header, info, sizeof header);
        const int64_t pixelBytes = DeclaredPixelBytes(header);
        const int64_t fileBytes = static_cast<int64_t>(sizeof(BITMAPFILEHEADER)) + infoBytes + pixelBytes;
        // The rows that the header declares must lie within the pixel block.
        if (pixelBytes >= 0 && pixelBytes <= static_cast<int64_t>(pixelBlockBytes) &&
            fileBytes <= INT64_C(0xFFFFFFFF)) {
            BitmapParts parts = {};
            parts.fileHeader.bfType = 0x4D42;  // "BM"
            parts.fileHeader.bfSize = static_cast<DWORD>(fileBytes);
            parts.fileHeader.bfOffBits = static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + infoBytes);
            parts.info = info;
            parts.infoBytes = static_cast<DWORD>(infoBytes);
            parts.pixels = pixels;
            parts.pixelBytes = static_cast<DWORD>(pixelBytes);
            result = ReplaceFileAtomically(target, WriteBitmapParts, &parts) ? 0 : -1;
        }
    }
    if (info != nullptr) {
        LocalUnlock(infoHandle);
    }
    if (pixels != nullptr) {
        LocalUnlock(pixelHandle);
    }
    return result;
}

}  // namespace

int CSusiePlugin::SaveAsBitmap(const char* source, const char* target)
{
    if (getPicture == nullptr || target == nullptr) {
        return -1;
    }
    if (IsSupportedFile(source) == 0) {
        return -1;
    }
    HLOCAL infoHandle = nullptr;
    HLOCAL pixelHandle = nullptr;
    const int code = CallGetPicture(source, 0, 0, &infoHandle, &pixelHandle, ContinueDecoding, 0);
    // After an error or a fault the handles may name blocks the plug-in
    // freed already: nothing is freed then.
    if (code != 0) {
        return code;
    }
    const int result = WriteDecodedPicture(target, infoHandle, pixelHandle);
    if (infoHandle != nullptr) {
        LocalFree(infoHandle);
    }
    if (pixelHandle != nullptr) {
        LocalFree(pixelHandle);
    }
    return result;
}
