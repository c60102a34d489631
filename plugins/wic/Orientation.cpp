/*
 * Finds a frame's EXIF orientation and turns it into steps for copying rows. ReadOrientation asks
 * WIC's metadata first, then for a JPEG parses the stream itself, and settles on 1 when neither
 * gives a valid value. Inside the file 0 stands for "not found", so each source can fall through
 * to the next. OrientRow is pure arithmetic on the orientation, and CopyRows calls it once for
 * each stored row.
 */
#include "plugins/wic/Orientation.h"

#include "plugins/common/ExifOrientation.h"
#include "plugins/wic/ComRef.h"

namespace {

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
    // Integers of one, two and four bytes are accepted. Another type leaves number at 0, which is
    // outside 1 to 8 and so counts as not found.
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
    // The number has been copied out by now; clearing frees whatever memory a value of another
    // type, such as a string, holds.
    PropVariantClear(&value);
    return IsOrientation(number) ? static_cast<int>(number) : 0;
}

// Reads the picture's bytes at `position` from the stream `source`.
size_t ReadStream(void* source, size_t position, void* out, size_t size)
{
    IStream* stream = static_cast<IStream*>(source);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(position);
    ULONG read = 0;
    // The seek is absolute because the stream is shared with the decoder, which may have left its
    // position anywhere. A failure reads as 0 bytes, and a short read returns the count it got.
    if (FAILED(stream->Seek(at, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream->Read(out, static_cast<ULONG>(size), &read))) {
        return 0;
    }
    return read;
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
        // A missing or invalid tag does not end the search, since the JPEG fallback below may
        // still find one.
        if (orientation != 0) {
            return orientation;
        }
    }
    if (jpeg && stream != nullptr) {
        const int orientation = JpegExifOrientation(ReadStream, stream);
        if (orientation != 0) {
            return orientation;
        }
    }
    return 1;
}

void OrientRow(int orientation, int width, int height, int y, int* startX, int* startY, int* stepX, int* stepY)
{
    // The width and height are those of the stored picture; from 5 on the upright one has them
    // swapped. For a stored 4 x 3 picture with orientation 6, row 0 starts at (2, 0) and steps (0,
    // 1): the top row becomes the right column, read downwards. With 8 it starts at (0, 3) and
    // steps (0, -1), the left column read upwards. Positions count from the top, so CopyRows
    // negates stepY for the bottom-up DIB.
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
    // Covers 1 and any value out of range, which leaves the rows as stored.
    default:
        *startX = 0, *startY = y, *stepX = 1, *stepY = 0;
        break;
    }
}
