#include "plugins/common/ExifOrientation.h"

#include <cstring>

namespace {

constexpr unsigned kOrientationTag = 0x0112;
constexpr unsigned kShortType = 3;
constexpr size_t kEntryBytes = 12;

unsigned Read16(const BYTE* p, bool bigEndian)
{
    return bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
}

unsigned long Read32(const BYTE* p, bool bigEndian)
{
    return static_cast<unsigned long>(Read16(bigEndian ? p : p + 2, bigEndian)) << 16 |
           Read16(bigEndian ? p + 2 : p, bigEndian);
}

// The orientation in IFD0 of the TIFF structure at `tiff`, `size` bytes
// long; 0 when it has none or an invalid one.
int TiffOrientation(PictureReader read, void* source, size_t tiff, size_t size)
{
    BYTE header[8];
    if (size < sizeof header || read(source, tiff, header, sizeof header) != sizeof header) {
        return 0;
    }
    bool bigEndian;
    if (std::memcmp(header, "MM\0*", 4) == 0) {
        bigEndian = true;
    } else if (std::memcmp(header, "II*\0", 4) == 0) {
        bigEndian = false;
    } else {
        return 0;
    }
    const unsigned long directory = Read32(header + 4, bigEndian);
    BYTE count[2];
    if (directory > size - 2 || read(source, tiff + directory, count, 2) != 2) {
        return 0;
    }
    const unsigned entries = Read16(count, bigEndian);
    for (unsigned i = 0; i < entries; ++i) {
        const size_t at = directory + 2 + kEntryBytes * i;
        BYTE entry[kEntryBytes];
        // `size` may be below one entry: compared so, nothing wraps.
        if (at + kEntryBytes > size || read(source, tiff + at, entry, kEntryBytes) != kEntryBytes) {
            return 0;
        }
        if (Read16(entry, bigEndian) == kOrientationTag) {
            // A SHORT, whose value stands in the first half of the value field.
            const unsigned value = Read16(entry + 8, bigEndian);
            const bool valid = Read16(entry + 2, bigEndian) == kShortType && value >= 1 && value <= 8;
            return valid ? static_cast<int>(value) : 0;
        }
    }
    return 0;
}

}  // namespace

int JpegExifOrientation(PictureReader read, void* source)
{
    BYTE marker[4];
    if (read(source, 0, marker, 2) != 2 || marker[0] != 0xFF || marker[1] != 0xD8) {
        return 0;
    }
    size_t position = 2;
    for (;;) {
        if (read(source, position, marker, 2) != 2 || marker[0] != 0xFF) {
            return 0;
        }
        // Fill bytes may stand before a marker.
        if (marker[1] == 0xFF) {
            ++position;
            continue;
        }
        // Scan data, the end of the picture, or a marker without a segment.
        if (marker[1] == 0xDA || marker[1] == 0xD9 || (marker[1] >= 0xD0 && marker[1] <= 0xD8) ||
            marker[1] == 0x01) {
            return 0;
        }
        if (read(source, position + 2, marker + 2, 2) != 2) {
            return 0;
        }
        const size_t length = static_cast<size_t>(marker[2] << 8 | marker[3]);
        if (length < 2) {
            return 0;
        }
        BYTE name[6];
        if (marker[1] == 0xE1 && length >= 2 + sizeof name &&
            read(source, position + 4, name, sizeof name) == sizeof name &&
            std::memcmp(name, "Exif\0\0", sizeof name) == 0) {
            return TiffOrientation(read, source, position + 4 + sizeof name, length - 2 - sizeof name);
        }
        position += 2 + length;
    }
}

bool SwapsAxes(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}
