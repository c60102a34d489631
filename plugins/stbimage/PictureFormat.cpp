/*
 * Tells picture formats apart by their content and answers the host's questions about file
 * filters. Fixed signatures are compared first; TGA has none, so it is tried last, by testing
 * whether the header fields hold plausible values. That test is weaker than a signature, which is
 * why the extension can be asked for separately.
 */
#include "plugins/stbimage/PictureFormat.h"

#include <cstring>

namespace {

struct FormatEntry {
    const char* filter;
    const char* description;
};

// A row's place is the index FormatFilter takes, so reordering rows changes what each index
// returns.
const FormatEntry kFormats[] = {
    {"*.png", "PNG file"},
    {"*.jpg;*.jpeg;*.jpe;*.jfif", "JPEG file"},
    {"*.gif", "GIF file"},
    {"*.tga", "TGA file"},
    {"*.psd", "PSD file"},
};

// The size is passed in because the PSD signature contains a zero byte, where strlen would stop.
// The length test comes first, so a short head is never read past its end.
bool StartsWith(const BYTE* head, size_t length, const char* signature, size_t size)
{
    return length >= size && std::memcmp(head, signature, size) == 0;
}

// The checks stb_image makes before it reads a TGA file.
bool IsTgaHeader(const BYTE* head, size_t length)
{
    // A TGA header is 18 bytes long; this also covers every index read below.
    if (length < 18) {
        return false;
    }
    const BYTE colorMapType = head[1];
    const BYTE imageType = head[2];
    // Little-endian: bytes 0x40 0x01 give 320.
    const int width = head[12] | head[13] << 8;
    const int height = head[14] | head[15] << 8;
    const BYTE bits = head[16];
    if (width < 1 || height < 1) {
        return false;
    }
    // With a colour map, `bits` is the size of a pixel's index and `entryBits` that of a map
    // entry.
    if (colorMapType == 1) {
        const BYTE entryBits = head[7];
        const bool entryOk = entryBits == 8 || entryBits == 15 || entryBits == 16 || entryBits == 24 ||
                             entryBits == 32;
        return (imageType == 1 || imageType == 9) && entryOk && (bits == 8 || bits == 16);
    }
    const bool typeOk = imageType == 2 || imageType == 3 || imageType == 10 || imageType == 11;
    return colorMapType == 0 && typeOk && (bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32);
}

}  // namespace

PictureFormat FormatOfHead(const BYTE* head, size_t length)
{
    if (head == nullptr) {
        return PictureFormat::kNone;
    }
    if (StartsWith(head, length, "\x89PNG\r\n\x1A\n", 8)) {
        return PictureFormat::kPng;
    }
    if (StartsWith(head, length, "\xFF\xD8\xFF", 3)) {
        return PictureFormat::kJpeg;
    }
    if (StartsWith(head, length, "GIF87a", 6) || StartsWith(head, length, "GIF89a", 6)) {
        return PictureFormat::kGif;
    }
    // The last two bytes are version 1, so a version 2 document does not match.
    if (StartsWith(head, length, "8BPS\0\1", 6)) {
        return PictureFormat::kPsd;
    }
    // A bitmap's "BM" reads as a colour-map type of 'M', which no TGA has.
    if (IsTgaHeader(head, length)) {
        return PictureFormat::kTga;
    }
    return PictureFormat::kNone;
}

bool HasTgaExtension(LPCSTR path)
{
    if (path == nullptr) {
        return false;
    }
    const char* dot = std::strrchr(path, '.');
    // A dot in a folder name does no harm: "a.tga\b" yields ".tga\b", which differs.
    return dot != nullptr && lstrcmpiA(dot, ".tga") == 0;
}

bool FormatFilter(int index, const char** filter, const char** description)
{
    // The bound follows the table, so a new row needs no change here.
    if (index < 0 || index >= static_cast<int>(sizeof kFormats / sizeof kFormats[0])) {
        return false;
    }
    *filter = kFormats[index].filter;
    *description = kFormats[index].description;
    return true;
}
