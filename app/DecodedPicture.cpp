#include "app/DecodedPicture.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "app/BitmapCheck.h"
#include "app/RunLengthPixels.h"
#include "util/PictureBounds.h"

namespace {

constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kCoreHeaderSize = 12;

bool ReadAll(HANDLE file, BYTE* data, SIZE_T bytes)
{
    for (SIZE_T done = 0; done < bytes;) {
        DWORD read = 0;
        if (!ReadFile(file, data + done, static_cast<DWORD>(bytes - done), &read, nullptr) || read == 0) {
            return false;
        }
        done += read;
    }
    return true;
}

// Reads a bitmap file whole into heap memory once its headers pass
// AreShowableBitmapHeaders, so that a crafted size costs no allocation; null
// when they do not, when it cannot be read, or when it is too large to be a
// bitmap Windows shows.
BYTE* ReadBitmapFile(const char* path, SIZE_T* bytes)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    BYTE* data = nullptr;
    BYTE head[kBitmapHeadersBytes] = {};
    DWORD headBytes = 0;
    LARGE_INTEGER size = {};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < INT32_MAX &&
        ReadFile(file, head, sizeof head, &headBytes, nullptr) &&
        AreShowableBitmapHeaders(head, static_cast<uint64_t>(size.QuadPart)) != 0) {
        *bytes = static_cast<SIZE_T>(size.QuadPart);
        data = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, *bytes));
        if (data != nullptr && (headBytes > *bytes || !ReadAll(file, data + headBytes, *bytes - headBytes))) {
            HeapFree(GetProcessHeap(), 0, data);
            data = nullptr;
        }
        if (data != nullptr) {
            std::memcpy(data, head, headBytes);
        }
    }
    CloseHandle(file);
    return data;
}

// A BITMAPCOREHEADER and its RGBTRIPLE colours as a BITMAPINFOHEADER and
// RGBQUADs, so that the picture reads like every other DIB.
BYTE* InfoFromCoreHeader(const BYTE* core, SIZE_T tableBytes, SIZE_T* infoBytes)
{
    BITMAPCOREHEADER header;
    std::memcpy(&header, core, sizeof header);
    // A picture of 8 bits has up to 256 colours and one of 4 bits up to 16; above 8 bits there is
    // no table.
    SIZE_T colours = header.bcBitCount <= 8 ? SIZE_T{1} << header.bcBitCount : 0;
    // The table is cut to what fits between header and pixels. With 8 bits and 300 bytes
    // available, 100 colours are read instead of 256, so pixel data is not taken for colours.
    if (colours > tableBytes / 3) {
        colours = tableBytes / 3;
    }
    *infoBytes = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
    BYTE* info = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, *infoBytes));
    if (info == nullptr) {
        return nullptr;
    }
    BITMAPINFOHEADER converted = {};
    converted.biSize = sizeof converted;
    converted.biWidth = header.bcWidth;
    converted.biHeight = header.bcHeight;
    converted.biPlanes = 1;
    converted.biBitCount = header.bcBitCount;
    converted.biCompression = BI_RGB;
    // Gives the real length of the table, since 0 would mean the full number for the bit count.
    converted.biClrUsed = static_cast<DWORD>(colours);
    std::memcpy(info, &converted, sizeof converted);
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(info + sizeof converted);
    for (SIZE_T i = 0; i < colours; ++i) {
        const BYTE* triple = core + kCoreHeaderSize + 3 * i;
        table[i].rgbBlue = triple[0];
        table[i].rgbGreen = triple[1];
        table[i].rgbRed = triple[2];
    }
    return info;
}

// A run-length bitmap becomes its uncompressed rows, under a header of its
// own that says so; any other is left as it is.
bool UnpackIfRunLength(DecodedPicture* out)
{
    BITMAPINFOHEADER header;
    std::memcpy(&header, out->dib.info, sizeof header);
    if (header.biCompression != BI_RLE8 && header.biCompression != BI_RLE4) {
        return true;
    }
    // The check of the headers bounds the size and keeps the runs in the file.
    const SIZE_T rowsBytes = static_cast<SIZE_T>(StoredRowBytes(header.biWidth, header.biBitCount)) *
                             static_cast<SIZE_T>(header.biHeight);
    out->unpacked = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, rowsBytes));
    // A core header, converted already, is never run-length.
    out->ownInfo = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, out->dib.infoBytes));
    BYTE* info = out->ownInfo;
    if (out->unpacked == nullptr || info == nullptr) {
        return false;
    }
    UnpackRunLength(out->dib.bits, header.biSizeImage, header.biWidth, header.biHeight, header.biBitCount,
                    out->unpacked);
    std::memcpy(info, out->dib.info, out->dib.infoBytes);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(rowsBytes);
    std::memcpy(info, &header, sizeof header);
    out->dib.info = reinterpret_cast<const BITMAPINFO*>(info);
    out->dib.bits = out->unpacked;
    out->dib.bitsBytes = rowsBytes;
    return true;
}

int DecodeBitmapFile(const char* path, DecodedPicture* out)
{
    SIZE_T fileBytes = 0;
    out->fileBytes = ReadBitmapFile(path, &fileBytes);
    if (out->fileBytes == nullptr) {
        return 0;
    }
    BYTE head[kBitmapHeadersBytes] = {};
    std::memcpy(head, out->fileBytes, fileBytes < sizeof head ? fileBytes : sizeof head);
    BITMAPFILEHEADER file;
    std::memcpy(&file, head, sizeof file);
    DWORD infoSize = 0;
    std::memcpy(&infoSize, head + kFileHeaderSize, sizeof infoSize);
    // The headers were checked before the file was read: the pixels start
    // after them and inside the file.
    const SIZE_T pixelStart = file.bfOffBits;
    SIZE_T infoBytes = pixelStart - kFileHeaderSize;
    const BYTE* info = out->fileBytes + kFileHeaderSize;
    if (infoSize == kCoreHeaderSize) {
        out->ownInfo = InfoFromCoreHeader(info, infoBytes - kCoreHeaderSize, &infoBytes);
        if (out->ownInfo == nullptr) {
            return 0;
        }
        info = out->ownInfo;
    }
    out->dib.info = reinterpret_cast<const BITMAPINFO*>(info);
    out->dib.infoBytes = infoBytes;
    out->dib.bits = out->fileBytes + pixelStart;
    out->dib.bitsBytes = fileBytes - pixelStart;
    return UnpackIfRunLength(out) ? 1 : 0;
}

}  // namespace

int DecodePicture(const char* path, CSusiePlugin* plugin, DecodedPicture* out)
{
    ZeroMemory(out, sizeof *out);
    if (path == nullptr) {
        return 0;
    }
    int decoded = 0;
    if (plugin != nullptr) {
        // Here 0 means success, the reverse of this function's own result. A plug-in's failure is
        // final: the file is not tried as a plain bitmap afterwards.
        if (DecodeWithPlugin(plugin, path, &out->decoded) == 0) {
            out->dib.info = reinterpret_cast<const BITMAPINFO*>(out->decoded.info);
            out->dib.infoBytes = out->decoded.infoBytes;
            out->dib.bits = out->decoded.pixels;
            out->dib.bitsBytes = out->decoded.pixelBytes;
            decoded = 1;
        }
    } else {
        decoded = DecodeBitmapFile(path, out);
    }
    if (decoded == 0) {
        ReleasePicture(out);
    }
    return decoded;
}

void ReleasePicture(DecodedPicture* picture)
{
    ReleasePluginPicture(&picture->decoded);
    for (BYTE* block : {picture->fileBytes, picture->ownInfo, picture->unpacked}) {
        if (block != nullptr) {
            HeapFree(GetProcessHeap(), 0, block);
        }
    }
    ZeroMemory(picture, sizeof *picture);
}
