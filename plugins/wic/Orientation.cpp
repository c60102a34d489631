#include "plugins/wic/Orientation.h"

#include <cstring>
#include <vector>

#include "plugins/wic/ComRef.h"

namespace {

constexpr WORD kOrientationTag = 274;

bool IsOrientation(ULONG value)
{
    return value >= 1 && value <= 8;
}

int QueryOrientation(IWICMetadataQueryReader* reader, const wchar_t* query)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    if (FAILED(reader->GetMetadataByName(query, &value))) {
        return 0;
    }
    ULONG number = 0;
    switch (value.vt) {
    case VT_UI1:
        number = value.bVal;
        break;
    case VT_UI2:
        number = value.uiVal;
        break;
    case VT_UI4:
        number = value.ulVal;
        break;
    default:
        break;
    }
    PropVariantClear(&value);
    return IsOrientation(number) ? static_cast<int>(number) : 0;
}

bool ReadExactly(IStream* stream, BYTE* buffer, ULONG size)
{
    ULONG read = 0;
    return SUCCEEDED(stream->Read(buffer, size, &read)) && read == size;
}

// The orientation entry of IFD0 in a TIFF structure, as an Exif segment
// holds it after its "Exif\0\0".
int TiffOrientation(const BYTE* tiff, size_t size)
{
    if (size < 8 || !((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M'))) {
        return 0;
    }
    const bool motorola = tiff[0] == 'M';
    const auto word = [&](size_t at) -> ULONG {
        return motorola ? (tiff[at] << 8 | tiff[at + 1]) : (tiff[at] | tiff[at + 1] << 8);
    };
    const auto dword = [&](size_t at) -> ULONG {
        return motorola ? (word(at) << 16 | word(at + 2)) : (word(at) | word(at + 2) << 16);
    };
    if (word(2) != 42) {
        return 0;
    }
    const size_t directory = dword(4);
    if (directory > size - 2) {
        return 0;
    }
    const size_t entries = word(directory);
    for (size_t index = 0; index < entries; ++index) {
        const size_t entry = directory + 2 + index * 12;
        if (entry > size - 12) {
            return 0;
        }
        // A SHORT whose one value sits in the first half of the value field.
        if (word(entry) == kOrientationTag && word(entry + 2) == 3 && dword(entry + 4) == 1) {
            const ULONG value = word(entry + 8);
            return IsOrientation(value) ? static_cast<int>(value) : 0;
        }
    }
    return 0;
}

// Walks the JPEG markers up to the scan and reads the first Exif segment.
int JpegExifOrientation(IStream* stream)
{
    LARGE_INTEGER start = {};
    if (stream == nullptr || FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) {
        return 0;
    }
    BYTE marker[4];
    if (!ReadExactly(stream, marker, 2) || marker[0] != 0xFF || marker[1] != 0xD8) {
        return 0;
    }
    for (;;) {
        if (!ReadExactly(stream, marker, 4) || marker[0] != 0xFF) {
            return 0;
        }
        const BYTE type = marker[1];
        const ULONG length = static_cast<ULONG>(marker[2] << 8 | marker[3]);
        if (type == 0xDA || type == 0xD9 || length < 2) {
            return 0;
        }
        if (type == 0xE1 && length >= 2 + 6) {
            const ULONG size = length - 2;
            std::vector<BYTE> segment(size);
            if (!ReadExactly(stream, segment.data(), size)) {
                return 0;
            }
            static const BYTE kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
            if (std::memcmp(segment.data(), kExif, sizeof kExif) == 0) {
                return TiffOrientation(segment.data() + 6, size - 6);
            }
        } else {
            LARGE_INTEGER skip;
            skip.QuadPart = length - 2;
            if (FAILED(stream->Seek(skip, STREAM_SEEK_CUR, nullptr))) {
                return 0;
            }
        }
    }
}

}  // namespace

int ReadOrientation(IWICBitmapFrameDecode* frame, const GUID& container, IStream* stream)
{
    const bool jpeg = IsEqualGUID(container, GUID_ContainerFormatJpeg) != 0;
    const bool tiffLike = IsEqualGUID(container, GUID_ContainerFormatTiff) != 0 ||
                          IsEqualGUID(container, GUID_ContainerFormatWmp) != 0;
    ComRef<IWICMetadataQueryReader> reader;
    if (SUCCEEDED(frame->GetMetadataQueryReader(reader.out()))) {
        int orientation = 0;
        if (jpeg) {
            orientation = QueryOrientation(reader.get(), L"/app1/ifd/{ushort=274}");
        } else if (tiffLike) {
            orientation = QueryOrientation(reader.get(), L"/ifd/{ushort=274}");
        } else {
            orientation = QueryOrientation(reader.get(), L"System.Photo.Orientation");
        }
        if (orientation != 0) {
            return orientation;
        }
    }
    if (jpeg) {
        const int orientation = JpegExifOrientation(stream);
        if (orientation != 0) {
            return orientation;
        }
    }
    return 1;
}

bool SwapsAxes(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

void OrientRow(int orientation, int width, int height, int y, int* startX, int* startY, int* stepX, int* stepY)
{
    const int flippedY = height - 1 - y;
    switch (orientation) {
    case 2:  // mirrored left to right
        *startX = width - 1, *startY = y, *stepX = -1, *stepY = 0;
        break;
    case 3:  // turned half round
        *startX = width - 1, *startY = flippedY, *stepX = -1, *stepY = 0;
        break;
    case 4:  // mirrored top to bottom
        *startX = 0, *startY = flippedY, *stepX = 1, *stepY = 0;
        break;
    case 5:  // mirrored across the diagonal from the top left
        *startX = y, *startY = 0, *stepX = 0, *stepY = 1;
        break;
    case 6:  // to be turned a quarter clockwise
        *startX = flippedY, *startY = 0, *stepX = 0, *stepY = 1;
        break;
    case 7:  // mirrored across the other diagonal
        *startX = flippedY, *startY = width - 1, *stepX = 0, *stepY = -1;
        break;
    case 8:  // to be turned a quarter anticlockwise
        *startX = y, *startY = width - 1, *stepX = 0, *stepY = -1;
        break;
    default:
        *startX = 0, *startY = y, *stepX = 1, *stepY = 0;
        break;
    }
}
