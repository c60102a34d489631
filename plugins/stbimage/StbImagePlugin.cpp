// A real PNG and JPEG decoder on stb_image, handing back 24-bit bottom-up
// DIBs as Susie plug-ins do.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "susie/SusieApi.h"
#include "tests/plugins/PluginInfo.h"
#include "tests/plugins/ResultCodes.h"

// Included from a system directory, so its own warnings stay quiet.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>

namespace {

// The file opened at the picture's offset; closed on every way out.
class PictureFile {
public:
    PictureFile(LPCSTR path, LONG offset) : file_(std::fopen(path, "rb"))
    {
        if (file_ != nullptr && std::fseek(file_, offset, SEEK_SET) != 0) {
            std::fclose(file_);
            file_ = nullptr;
        }
    }
    ~PictureFile()
    {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    FILE* get() const { return file_; }

private:
    FILE* file_;
};

// stb_image's pixel buffer, freed on every way out.
class Decoded {
public:
    explicit Decoded(stbi_uc* pixels) : pixels_(pixels) {}
    ~Decoded() { stbi_image_free(pixels_); }
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    const stbi_uc* get() const { return pixels_; }

private:
    stbi_uc* pixels_;
};

bool Continues(SusieProgressCallback progress, int done, LONG data)
{
    return progress == nullptr || progress(done, 1, data) == 0;
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI GetPluginInfo(int infoNumber, LPSTR buffer, int bufferSize)
{
    const PluginTexts texts = {"PNG/JPEG decoder (stb_image)", "*.png;*.jpg;*.jpeg", "PNG/JPEG file"};
    return AnswerPluginInfo(texts, infoNumber, buffer, bufferSize);
}

extern "C" __declspec(dllexport) int WINAPI IsSupported(LPCSTR, DWORD data)
{
    if (data == 0) {
        return 0;
    }
    const BYTE* head = reinterpret_cast<const BYTE*>(data);
    static const BYTE png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const BYTE jpeg[3] = {0xFF, 0xD8, 0xFF};
    return std::memcmp(head, png, sizeof png) == 0 || std::memcmp(head, jpeg, sizeof jpeg) == 0 ? 1 : 0;
}

extern "C" __declspec(dllexport) int WINAPI GetPictureInfo(LPCSTR path, LONG offset, UINT flags,
                                                           SusiePictureInfo* info)
{
    if ((flags & 7) != 0) {
        return kNotImplemented;
    }
    PictureFile file(path, offset);
    if (file.get() == nullptr) {
        return kReadError;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_file(file.get(), &width, &height, &channels)) {
        return kUnknownFormat;
    }
    SusiePictureInfo record = {};
    record.width = width;
    record.height = height;
    record.colorDepth = 24;
    // The record is packed: leave the two bytes past it alone.
    std::memcpy(info, &record, offsetof(SusiePictureInfo, reserved));
    return 0;
}

extern "C" __declspec(dllexport) int WINAPI GetPicture(LPCSTR path, LONG offset, UINT flags,
                                                       HLOCAL* infoOut, HLOCAL* pixelsOut,
                                                       SusieProgressCallback progress, LONG data)
{
    if ((flags & 7) != 0) {
        return kNotImplemented;
    }
    if (!Continues(progress, 0, data)) {
        return kCancelled;
    }
    PictureFile file(path, offset);
    if (file.get() == nullptr) {
        return kReadError;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    const Decoded decoded(stbi_load_from_file(file.get(), &width, &height, &channels, 3));
    if (decoded.get() == nullptr) {
        return kUnknownFormat;
    }

    const size_t sourceRow = static_cast<size_t>(width) * 3;
    const size_t rowBytes = (sourceRow + 3) & ~static_cast<size_t>(3);
    const size_t imageBytes = rowBytes * static_cast<size_t>(height);
    HLOCAL info = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(BITMAPINFOHEADER));
    HLOCAL pixels = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, imageBytes);
    const auto discard = [&] {
        if (info != nullptr) {
            LocalFree(info);
        }
        if (pixels != nullptr) {
            LocalFree(pixels);
        }
    };
    if (info == nullptr || pixels == nullptr) {
        discard();
        return kOutOfMemory;
    }
    // Fresh blocks of non-zero size always lock.
    BITMAPINFOHEADER* header = static_cast<BITMAPINFOHEADER*>(LocalLock(info));
    BYTE* rows = static_cast<BYTE*>(LocalLock(pixels));

    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(imageBytes);
    // stb_image gives top-down RGB; a DIB starts with the bottom row, in BGR.
    for (int y = 0; y < height; ++y) {
        const stbi_uc* source = decoded.get() + static_cast<size_t>(height - 1 - y) * sourceRow;
        BYTE* target = rows + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            target[x * 3] = source[x * 3 + 2];
            target[x * 3 + 1] = source[x * 3 + 1];
            target[x * 3 + 2] = source[x * 3];
        }
    }
    LocalUnlock(info);
    LocalUnlock(pixels);

    if (!Continues(progress, 1, data)) {
        discard();
        return kCancelled;
    }
    *infoOut = info;
    *pixelsOut = pixels;
    return 0;
}

static_assert(std::is_same_v<decltype(&GetPluginInfo), SusieGetPluginInfo>, "Susie signature");
static_assert(std::is_same_v<decltype(&IsSupported), SusieIsSupported>, "Susie signature");
static_assert(std::is_same_v<decltype(&GetPictureInfo), SusieGetPictureInfo>, "Susie signature");
static_assert(std::is_same_v<decltype(&GetPicture), SusieGetPicture>, "Susie signature");
