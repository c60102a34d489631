// stbimage.spi: a Susie input plug-in reading PNG, JPEG, GIF (first frame),
// TGA and PSD (the flattened picture) with stb_image. Pictures come back as
// 24-bit bottom-up DIBs, JPEG turned as its EXIF orientation says and
// transparent parts laid over black.
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "plugins/common/ExifOrientation.h"
#include "plugins/common/HandleHead.h"
#include "plugins/common/PluginText.h"
#include "plugins/common/SusieResult.h"
#include "plugins/stbimage/DibBuilding.h"
#include "plugins/stbimage/PictureFormat.h"
#include "plugins/stbimage/PictureInput.h"
#include "plugins/stbimage/StbDecoder.h"
#include "susie/SusieApi.h"

namespace {

constexpr char kApiVersion[] = "00IN";
constexpr char kDescription[] = "PNG/JPEG/GIF/TGA/PSD decoder (stb_image)";

// Adapts PictureInput to the read callback that JpegExifOrientation takes: the input travels as an
// untyped pointer and is cast back here, so the source handed over must be a PictureInput.
size_t ReadInput(void* source, size_t position, void* out, size_t size)
{
    return static_cast<const PictureInput*>(source)->ReadAt(position, out, size);
}

// The EXIF orientation of a JPEG, 1 (as stored) when it has none.
int JpegOrientation(const PictureInput& input)
{
    // The callback type takes a non-const pointer. ReadInput restores the const before it reads,
    // so casting it away here changes nothing in the input.
    const int orientation = JpegExifOrientation(ReadInput, const_cast<PictureInput*>(&input));
    return orientation != 0 ? orientation : 1;
}

// The picture's format, size and orientation, from its header alone.
int ReadPicture(const PictureInput& input, PictureShape* shape, int* orientation)
{
    // A constructor cannot return a result code, so a failure to open the input is kept in its
    // status and has to be passed on before the first read.
    if (input.Status() != kSuccess) {
        return input.Status();
    }
    // A picture shorter than 32 bytes gives a smaller length, which tells FormatOfHead where the
    // read bytes end and the zero filling begins.
    BYTE head[32] = {};
    const size_t length = input.ReadAt(0, head, sizeof head);
    const PictureFormat format = FormatOfHead(head, length);
    // A TGA is accepted on its header alone here. The check of the file name is made in
    // IsSupported, and a picture in memory has no name to check.
    if (format == PictureFormat::kNone) {
        return kUnknownFormat;
    }
    const int result = ReadShape(input, format, shape);
    if (result != kSuccess) {
        return result;
    }
    *orientation = format == PictureFormat::kJpeg ? JpegOrientation(input) : 1;
    return kSuccess;
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI GetPluginInfo(int infoNumber, LPSTR buffer, int bufferSize)
{
    if (infoNumber == 0) {
        return CopyPluginText(kApiVersion, buffer, bufferSize);
    }
    if (infoNumber == 1) {
        return CopyPluginText(kDescription, buffer, bufferSize);
    }
    const char* filter = nullptr;
    const char* description = nullptr;
    // Numbers from 2 on come in pairs, the even one for the filter and the odd one for the
    // description: 2 and 3 ask for format 0, 4 and 5 for format 1. With 0 and 1 answered above,
    // the first test catches negative numbers before they become an index. Returning 0 past the
    // last format tells the host that the list has ended.
    if (infoNumber < 2 || !FormatFilter((infoNumber - 2) / 2, &filter, &description)) {
        return 0;
    }
    return CopyPluginText(infoNumber % 2 == 0 ? filter : description, buffer, bufferSize);
}

extern "C" __declspec(dllexport) int WINAPI IsSupported(LPCSTR path, DWORD data)
{
    if (data == 0) {
        return 0;
    }
    BYTE buffer[kSusieHeadSize];
    const BYTE* head = buffer;
    size_t length = 0;
    // The host passes either an open file handle or the address of the file's first bytes in the
    // same argument. Values up to kLargestHeadHandle are taken as handles and larger ones as
    // addresses.
    if (data <= kLargestHeadHandle) {
        length = ReadHeadAtHandle(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(data)), buffer, sizeof buffer);
    } else {
        head = reinterpret_cast<const BYTE*>(static_cast<ULONG_PTR>(data));
        // No length comes with an address, so the host's buffer must hold at least kSusieHeadSize
        // bytes.
        length = kSusieHeadSize;
    }
    const PictureFormat format = FormatOfHead(head, length);
    // Any file may look like a TGA header; its name must say so too.
    if (format == PictureFormat::kTga) {
        return HasTgaExtension(path) ? 1 : 0;
    }
    return format != PictureFormat::kNone ? 1 : 0;
}

extern "C" __declspec(dllexport) int WINAPI GetPictureInfo(LPCSTR source, LONG lengthOrOffset, UINT flags,
                                                           SusiePictureInfo* info)
{
    if (info == nullptr) {
        return kMemoryError;
    }
    const PictureInput input(source, lengthOrOffset, flags);
    PictureShape shape = {};
    int orientation = 1;
    const int result = ReadPicture(input, &shape, &orientation);
    if (result != kSuccess) {
        return result;
    }
    // Filled locally and copied at the end, so the host's record stays untouched on each failure
    // above.
    SusiePictureInfo record = {};
    OrientedSize(shape, orientation, &record.width, &record.height);
    // Matches the DIB from GetPicture, which has 24 bits whatever channels the file stores.
    record.colorDepth = 24;
    // The record is packed: leave the two bytes past it alone.
    std::memcpy(info, &record, offsetof(SusiePictureInfo, reserved));
    return kSuccess;
}

extern "C" __declspec(dllexport) int WINAPI GetPicture(LPCSTR source, LONG lengthOrOffset, UINT flags,
                                                       HLOCAL* infoOut, HLOCAL* bitsOut,
                                                       SusieProgressCallback progress, LONG data)
{
    if (infoOut == nullptr || bitsOut == nullptr) {
        return kMemoryError;
    }
    const PictureInput input(source, lengthOrOffset, flags);
    PictureShape shape = {};
    int orientation = 1;
    int result = ReadPicture(input, &shape, &orientation);
    if (result != kSuccess) {
        return result;
    }
    // Tested on the header's numbers, before any time or memory goes into decoding.
    result = CheckPictureSize(shape);
    if (result != kSuccess) {
        return result;
    }
    LONG width = 0;
    LONG height = 0;
    OrientedSize(shape, orientation, &width, &height);
    // The total told to the host is the height after turning. Nothing has been allocated yet, so a
    // cancel can return at once.
    if (progress != nullptr && progress(0, height, data) != 0) {
        return kCancelled;
    }
    BYTE* pixels = nullptr;
    // Decode may raise shape.channels, so BuildDib must get the shape as it stands after this
    // call. On failure pixels is null and there is nothing to free.
    result = Decode(input, &shape, &pixels);
    if (result != kSuccess) {
        return result;
    }
    // The result is held back so that the decoded pixels are freed whether the DIB was built or
    // not.
    result = BuildDib(pixels, shape, orientation, progress, data, infoOut, bitsOut);
    FreeDecoded(pixels);
    return result;
}

// The host calls these functions through untyped exports, so a wrong parameter or calling
// convention would show up only at run time. Comparing the types with those in SusieApi.h stops
// the build instead.
static_assert(std::is_same_v<decltype(&GetPluginInfo), SusieGetPluginInfo>, "Susie signature");
static_assert(std::is_same_v<decltype(&IsSupported), SusieIsSupported>, "Susie signature");
static_assert(std::is_same_v<decltype(&GetPictureInfo), SusieGetPictureInfo>, "Susie signature");
static_assert(std::is_same_v<decltype(&GetPicture), SusieGetPicture>, "Susie signature");
