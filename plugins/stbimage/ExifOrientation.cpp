/*
 * Walks a JPEG's segments from marker to marker until it meets one that holds Exif data, then
 * searches the first directory of the TIFF structure inside for the orientation tag. The bytes
 * come through PictureInput::ReadAt, where a short read ends the search. Whatever stops the
 * search, the answer falls back to 1, so callers always get a value from 1 to 8.
 */
#include "plugins/stbimage/ExifOrientation.h"

#include <cstring>

namespace {

constexpr int kAsStored = 1;
constexpr unsigned kOrientationTag = 0x0112;
constexpr unsigned kShortType = 3;

unsigned Read16(const BYTE* p, bool bigEndian)
{
    return bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
}

// The half that holds the high 16 bits comes first in big-endian data and second in little-endian:
// 08 00 00 00 read as little-endian gives 8.
unsigned long Read32(const BYTE* p, bool bigEndian)
{
    return static_cast<unsigned long>(Read16(bigEndian ? p : p + 2, bigEndian)) << 16 |
           Read16(bigEndian ? p + 2 : p, bigEndian);
}

// The orientation in IFD0 of the TIFF structure at `tiff`, `size` bytes long.
int OrientationInTiff(const PictureInput& input, size_t tiff, size_t size)
{
    BYTE header[8];
    if (size < sizeof header || input.ReadAt(tiff, header, sizeof header) != sizeof header) {
        return kAsStored;
    }
    bool bigEndian;
    if (std::memcmp(header, "MM\0*", 4) == 0) {
        bigEndian = true;
    } else if (std::memcmp(header, "II*\0", 4) == 0) {
        bigEndian = false;
    } else {
        return kAsStored;
    }
    // Offsets inside a TIFF structure count from its own header, hence the `tiff +` in the reads
    // below.
    const unsigned long ifd = Read32(header + 4, bigEndian);
    BYTE count[2];
    // `size` is at least 8 here, so the subtraction cannot wrap.
    if (ifd > size - 2 || input.ReadAt(tiff + ifd, count, 2) != 2) {
        return kAsStored;
    }
    const unsigned entries = Read16(count, bigEndian);
    for (unsigned i = 0; i < entries; ++i) {
        const unsigned long at = ifd + 2 + 12ul * i;
        BYTE entry[12];
        if (at > size - sizeof entry || input.ReadAt(tiff + at, entry, sizeof entry) != sizeof entry) {
            return kAsStored;
        }
        if (Read16(entry, bigEndian) == kOrientationTag) {
            // A SHORT fills the first two bytes of the four-byte value field in either byte order.
            const unsigned value = Read16(entry + 8, bigEndian);
            const bool valid = Read16(entry + 2, bigEndian) == kShortType && value >= 1 && value <= 8;
            // The first orientation entry decides; an invalid one is not searched past.
            return valid ? static_cast<int>(value) : kAsStored;
        }
    }
    return kAsStored;
}

}  // namespace

int FindJpegOrientation(const PictureInput& input)
{
    // These two bytes are not checked, so the input must already be known to be a JPEG.
    size_t position = 2;  // past the start-of-image marker
    // Ends on any input: each round moves `position` forward, and ReadAt gives nothing past the
    // end.
    for (;;) {
        BYTE marker[4];
        if (input.ReadAt(position, marker, 2) != 2 || marker[0] != 0xFF) {
            return kAsStored;
        }
        // Fill bytes may stand before a marker.
        if (marker[1] == 0xFF) {
            ++position;
            continue;
        }
        // Scan data, the end of the picture, or a marker of its own.
        if (marker[1] == 0xDA || marker[1] == 0xD9 || (marker[1] >= 0xD0 && marker[1] <= 0xD8) ||
            marker[1] == 0x01) {
            return kAsStored;
        }
        if (input.ReadAt(position + 2, marker + 2, 2) != 2) {
            return kAsStored;
        }
        // The length is big-endian and counts its own two bytes, so less than 2 is invalid.
        const size_t length = static_cast<size_t>(marker[2] << 8 | marker[3]);
        if (length < 2) {
            return kAsStored;
        }
        BYTE name[6];
        // APP1 segments with other contents, such as XMP, fail the name test and are stepped over.
        if (marker[1] == 0xE1 && length >= 2 + sizeof name &&
            input.ReadAt(position + 4, name, sizeof name) == sizeof name &&
            std::memcmp(name, "Exif\0\0", sizeof name) == 0) {
            // Marker, length and name take 10 bytes; a segment length of 34 leaves 26 for the TIFF
            // structure.
            return OrientationInTiff(input, position + 4 + sizeof name, length - 2 - sizeof name);
        }
        // The length leaves out the two marker bytes: from position 2, a length of 16 leads to 20.
        position += 2 + length;
    }
}

bool SwapsAxes(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}
