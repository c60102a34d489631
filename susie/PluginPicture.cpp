#include "susie/PluginPicture.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "susie/SusiePlugin.h"
#include "util/AtomicFile.h"
#include "util/PictureBounds.h"

static_assert(sizeof(BITMAPFILEHEADER) == 14, "BMP file header is packed");

namespace {

// Some plug-ins call the progress callback without checking it for null.
int WINAPI ContinueDecoding(int, int, LONG)
{
    return 0;
}

// The bytes of pixel rows that `header` declares, or -1 when its sizes are
// past the bounds of PictureBounds.h (or not positive).
int64_t DeclaredPixelBytes(const BITMAPINFOHEADER& header)
{
    if (!IsWithinPictureBounds(header.biWidth, header.biHeight, header.biBitCount)) {
        return -1;
    }
    const int64_t height = header.biHeight;
    return StoredRowBytes(header.biWidth, header.biBitCount) * (height < 0 ? -height : height);
}

// Locks the blocks into `out`; false when they do not hold what the header declares.
bool LockBlocks(PluginPicture* out)
{
    out->info = static_cast<const BYTE*>(LocalLock(out->infoHandle));
    out->pixels = static_cast<const BYTE*>(LocalLock(out->pixelHandle));
    out->infoBytes = LocalSize(out->infoHandle);
    const SIZE_T pixelBlockBytes = LocalSize(out->pixelHandle);
    if (out->info == nullptr || out->pixels == nullptr || out->infoBytes < sizeof(BITMAPINFOHEADER)) {
        return false;
    }
    BITMAPINFOHEADER header;
    std::memcpy(&header, out->info, sizeof header);
    const int64_t pixelBytes = DeclaredPixelBytes(header);
    const int64_t fileBytes = static_cast<int64_t>(sizeof(BITMAPFILEHEADER)) + out->infoBytes + pixelBytes;
    if (pixelBytes < 0 || pixelBytes > static_cast<int64_t>(pixelBlockBytes) || fileBytes > INT64_C(0xFFFFFFFF)) {
        return false;
    }
    out->pixelBytes = static_cast<SIZE_T>(pixelBytes);
    return true;
}

struct BitmapParts {
    BITMAPFILEHEADER fileHeader;
    const PluginPicture* picture;
};

bool WriteBitmapParts(HANDLE file, void* context)
{
    const BitmapParts* parts = static_cast<const BitmapParts*>(context);
    return WriteAll(file, &parts->fileHeader, sizeof parts->fileHeader) &&
           WriteAll(file, parts->picture->info, static_cast<DWORD>(parts->picture->infoBytes)) &&
           WriteAll(file, parts->picture->pixels, static_cast<DWORD>(parts->picture->pixelBytes));
}

}  // namespace

int DecodeWithPlugin(CSusiePlugin* plugin, const char* source, PluginPicture* out)
{
    ZeroMemory(out, sizeof *out);
    if (plugin == nullptr || plugin->getPicture == nullptr || plugin->IsSupportedFile(source) == 0) {
        return -1;
    }
    HLOCAL infoHandle = nullptr;
    HLOCAL pixelHandle = nullptr;
    const int code = plugin->CallGetPicture(source, 0, 0, &infoHandle, &pixelHandle, ContinueDecoding, 0);
    // After an error or a fault the handles may name blocks the plug-in
    // freed already: nothing is freed then.
    if (code != 0) {
        return code;
    }
    out->infoHandle = infoHandle;
    out->pixelHandle = pixelHandle;
    if (!LockBlocks(out)) {
        ReleasePluginPicture(out);
        return -1;
    }
    return 0;
}

void ReleasePluginPicture(PluginPicture* picture)
{
    for (HLOCAL handle : {picture->infoHandle, picture->pixelHandle}) {
        if (handle != nullptr) {
            LocalUnlock(handle);
            LocalFree(handle);
        }
    }
    ZeroMemory(picture, sizeof *picture);
}

int WritePluginPicture(const char* target, const PluginPicture& picture)
{
    BitmapParts parts = {};
    parts.fileHeader.bfType = 0x4D42;  // "BM"
    parts.fileHeader.bfSize = static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + picture.infoBytes + picture.pixelBytes);
    parts.fileHeader.bfOffBits = static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + picture.infoBytes);
    parts.picture = &picture;
    return ReplaceFileAtomically(target, WriteBitmapParts, &parts) ? 0 : -1;
}
