/*
 * Builds small bitmap files in memory from a description of their headers, writes them to a
 * temporary folder and checks whether IsShowableBitmap answers 1 or 0 for them. The description
 * starts out as a valid picture, and a test case changes just the fields it is about before the
 * builder turns it into bytes. The builder derives sizes and offsets from those fields unless a
 * case overrides them, so a file can be made to contradict its own headers. One test holds the
 * accepted forms, the other the refused ones, along with paths that cannot be read.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/BitmapCheck.h"
#include "tests/app/Pictures.h"
#include "tests/support/TestFiles.h"

namespace {

// The defaults give a valid file of 198 bytes: 14 of file header, 40 of info header and 6 rows of
// 24. The overrides are 64-bit so that -1 can mean "derive it" while 0 and every 32-bit value can
// still be asked for.
struct Header {
    uint32_t infoSize = 40;
    int32_t width = 8;
    int32_t height = 6;
    uint16_t planes = 1;
    uint16_t bits = 24;
    uint32_t compression = BI_RGB;
    uint32_t clrUsed = 0;
    int64_t colours = -1;     // colour table entries written; -1: as many as the header asks for
    bool masks = true;        // bit fields get masks (after a 40-byte header, else in it)
    int64_t sizeImage = -1;   // -1: for run lengths the 2 bytes of an empty picture, else 0
    int64_t offBits = -1;     // -1: right after the headers, masks and colours
    int64_t fileBytes = -1;   // -1: all of that and every row, or the run-length bytes
};

bool IsRunLength(const Header& h)
{
    return h.compression == BI_RLE8 || h.compression == BI_RLE4;
}

// Rows are padded to a multiple of 4 bytes: 8 pixels of 24 bits are 192 bits, so (192 + 31) / 32 *
// 4 = 24 bytes, and at 1 bit the same width takes 4. The width is widened before it is negated,
// since the most negative 32-bit value has no positive counterpart.
uint64_t RowBytes(const Header& h)
{
    return (static_cast<uint64_t>(h.width < 0 ? -static_cast<int64_t>(h.width) : h.width) * h.bits + 31) / 32 * 4;
}

// The colour table entries that `h` asks for.
uint64_t AskedColours(const Header& h)
{
    if (h.bits > 8) {
        return 0;
    }
    const uint64_t all = uint64_t{1} << h.bits;
    // A 12-byte header has no field for a colour count, so its table is always full. Otherwise 0
    // also means full, and a larger count stops at 256: 100000 asks for 256 entries.
    return h.infoSize == 12 || h.clrUsed == 0 ? all : std::min<uint64_t>(h.clrUsed, 256);
}

// A bitmap file as `h` describes it: mid-grey colours, masks for 5-6-5 or
// 8-8-8 bits, zero bytes for pixels, and for run lengths the end-of-picture
// code.
std::string Bitmap(const Header& h)
{
    // At least 40 bytes even for a 12-byte header, so the fixed offsets written below stay inside
    // the string; the short form is cut to length afterwards.
    std::string info(h.infoSize < 40 ? 40 : h.infoSize, '\0');
    // Only the header field is set here, not the number of pixel bytes. An explicit 0 is kept,
    // which lets a case claim empty run lengths while the code bytes are there.
    const uint32_t sizeImage = static_cast<uint32_t>(h.sizeImage >= 0 ? h.sizeImage : IsRunLength(h) ? 2 : 0);
    if (h.infoSize == 12) {
        // The 12-byte header stores width and height in 16 bits each, so the fields after them sit
        // at other offsets than in the longer headers.
        const uint16_t core[] = {static_cast<uint16_t>(h.width), static_cast<uint16_t>(h.height), h.planes, h.bits};
        std::memcpy(&info[4], core, sizeof core);
        info.resize(12);
    } else {
        std::memcpy(&info[4], &h.width, 4);
        std::memcpy(&info[8], &h.height, 4);
        std::memcpy(&info[12], &h.planes, 2);
        std::memcpy(&info[14], &h.bits, 2);
        std::memcpy(&info[16], &h.compression, 4);
        std::memcpy(&info[20], &sizeImage, 4);
        std::memcpy(&info[32], &h.clrUsed, 4);
    }
    std::memcpy(&info[0], &h.infoSize, 4);
    // Bit fields need a header of 40 bytes, or one of at least 52 that has room for the masks at
    // offset 40. With a 12-byte header the replace would throw. Without masks, a longer header
    // keeps zeros there.
    if (h.compression == BI_BITFIELDS && h.masks) {
        const uint32_t masks16[] = {0xF800, 0x07E0, 0x001F};
        const uint32_t masks32[] = {0xFF0000, 0xFF00, 0xFF};
        const std::string masks(reinterpret_cast<const char*>(h.bits == 16 ? masks16 : masks32), 12);
        if (h.infoSize == 40) {
            info += masks;
        } else {
            info.replace(40, 12, masks);
        }
    }
    const uint64_t colours = h.colours >= 0 ? static_cast<uint64_t>(h.colours) : AskedColours(h);
    // Table entries are 3 bytes after a 12-byte header and 4 after the others, so a full 8-bit
    // table takes 768 or 1024 bytes.
    info.append(static_cast<size_t>(colours * (h.infoSize == 12 ? 3 : 4)), '\x80');
    // The derived offset follows the table actually written. With 15 of 16 colours the pixels
    // start at 114 instead of 118 and all rows are present, leaving the short table as the only
    // defect.
    const uint32_t offBits = h.offBits >= 0 ? static_cast<uint32_t>(h.offBits) : 14 + static_cast<uint32_t>(info.size());
    const uint64_t rows = static_cast<uint64_t>(h.height < 0 ? -static_cast<int64_t>(h.height) : h.height);
    // The length is given because the code begins with a zero byte, which would otherwise end the
    // string at once.
    std::string pixels = IsRunLength(h) ? std::string("\0\1", 2) : std::string();
    // Computed in 64 bits: 100000 rows of 300000 bytes do not fit in 32.
    const uint64_t whole = offBits + (IsRunLength(h) ? pixels.size() : RowBytes(h) * rows);
    const uint64_t size = h.fileBytes >= 0 ? static_cast<uint64_t>(h.fileBytes) : whole;
    std::string file = "BM";
    const uint32_t fields[] = {static_cast<uint32_t>(size), 0, offBits};
    file.append(reinterpret_cast<const char*>(fields), sizeof fields);
    file += info;
    // An offset past the headers leaves a gap of zeros before the pixels. One inside them, such as
    // 40, overlaps the header bytes, and nothing may be cut to make room.
    if (file.size() <= offBits) {
        file.resize(offBits, '\0');
        file += pixels;
    }
    // Adds the zero rows, or cuts the file when a case sets its length. This also keeps huge
    // pictures cheap: 100000 x 100000 with a length of 4096 never allocates its rows.
    file.resize(static_cast<size_t>(size), '\0');
    return file;
}

// Takes a plain function pointer, so the lambdas passed in cannot capture anything.
Header With(void (*change)(Header&))
{
    Header h;
    change(h);
    return h;
}

}  // namespace

TEST(IsShowableBitmap, AcceptsWhatTheDesktopCanPaint)
{
    TempDir dir("showable");
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The lengths spelled out in the table are sums of parts: 54 + 1024 is where the pixels of an
    // 8-bit file start, and 54 + 144 + 7 is the default file with 7 bytes to spare.
    const Case cases[] = {
        {"24-bit, 40-byte header", Bitmap(Header())},
        {"core header", Bitmap(With([](Header& h) { h.infoSize = 12; }))},
        {"52", Bitmap(With([](Header& h) { h.infoSize = 52; }))},
        {"56", Bitmap(With([](Header& h) { h.infoSize = 56; }))},
        {"108", Bitmap(With([](Header& h) { h.infoSize = 108; }))},
        {"124", Bitmap(With([](Header& h) { h.infoSize = 124; }))},
        {"top-down", Bitmap(With([](Header& h) { h.height = -6; }))},
        {"1 bit", Bitmap(With([](Header& h) { h.bits = 1; }))},
        {"4 bits", Bitmap(With([](Header& h) { h.bits = 4; }))},
        {"8 bits", Bitmap(With([](Header& h) { h.bits = 8; }))},
        {"8 bits, 16 colours used", Bitmap(With([](Header& h) { h.bits = 8; h.clrUsed = 16; }))},
        {"8 bits, more colours used than 256", Bitmap(With([](Header& h) { h.bits = 8; h.clrUsed = 100000; }))},
        {"core header at 8 bits", Bitmap(With([](Header& h) { h.infoSize = 12; h.bits = 8; }))},
        {"16 bits", Bitmap(With([](Header& h) { h.bits = 16; }))},
        {"32 bits", Bitmap(With([](Header& h) { h.bits = 32; }))},
        {"bit fields at 16", Bitmap(With([](Header& h) { h.bits = 16; h.compression = BI_BITFIELDS; }))},
        {"bit fields at 32", Bitmap(With([](Header& h) { h.bits = 32; h.compression = BI_BITFIELDS; }))},
        {"bit fields in a V5 header", Bitmap(With([](Header& h) { h.infoSize = 124; h.bits = 32; h.compression = BI_BITFIELDS; }))},
        // Run lengths are not measured by rows.
        {"RLE8", Bitmap(With([](Header& h) { h.bits = 8; h.compression = BI_RLE8; }))},
        {"RLE4", Bitmap(With([](Header& h) { h.bits = 4; h.compression = BI_RLE4; }))},
        {"RLE8 followed by other bytes", Bitmap(With([](Header& h) { h.bits = 8; h.compression = BI_RLE8; h.fileBytes = 54 + 1024 + 40; }))},
        {"bytes after the last row", Bitmap(With([](Header& h) { h.fileBytes = 54 + 144 + 7; }))},
    };
    for (const Case& c : cases) {
        // All cases share one file name and one expectation, so the trace is what tells which of
        // them failed.
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "a.bmp", c.bytes);
        EXPECT_EQ(IsShowableBitmap((dir / "a.bmp").c_str()), 1);
    }
    // The name does not matter: a bitmap is known by its contents.
    WriteBytes(dir / "photo.png", Bitmap(Header()));
    EXPECT_EQ(IsShowableBitmap((dir / "photo.png").c_str()), 1);
}

TEST(IsShowableBitmap, RejectsWhatItCannot)
{
    TempDir dir("broken");
    std::string random = "BM";
    for (int i = 0; i < 4000; ++i) {
        // A fixed formula rather than a random source, so the bytes are the same on every run: 13,
        // 252, 235 and so on.
        random += static_cast<char>((i * 7919 + 13) & 0xFF);
    }
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Lengths and offsets here break one relation at a time. For example, 54 + 120 holds five of
    // the six rows, and an offset of 5000 in a 198-byte file points past its end.
    const Case cases[] = {
        {"empty", ""},
        {"the file header alone", Bitmap(Header()).substr(0, 14)},
        {"the headers cut short", Bitmap(Header()).substr(0, 40)},
        {"BM and random bytes", random},
        {"not BM", "PK" + Bitmap(Header()).substr(2)},
        {"100000 x 100000 in 4 KB", Bitmap(With([](Header& h) { h.width = 100000; h.height = 100000; h.fileBytes = 4096; }))},
        {"negative width", Bitmap(With([](Header& h) { h.width = -8; }))},
        {"width 0", Bitmap(With([](Header& h) { h.width = 0; }))},
        {"height 0", Bitmap(With([](Header& h) { h.height = 0; }))},
        {"header size 64", Bitmap(With([](Header& h) { h.infoSize = 64; }))},
        {"two planes", Bitmap(With([](Header& h) { h.planes = 2; }))},
        {"no planes", Bitmap(With([](Header& h) { h.planes = 0; }))},
        {"2 bits", Bitmap(With([](Header& h) { h.bits = 2; }))},
        {"0 bits", Bitmap(With([](Header& h) { h.bits = 0; }))},
        {"RLE8 at 24 bits", Bitmap(With([](Header& h) { h.compression = BI_RLE8; }))},
        {"RLE4 at 8 bits", Bitmap(With([](Header& h) { h.bits = 8; h.compression = BI_RLE4; }))},
        {"RLE8 top-down", Bitmap(With([](Header& h) { h.bits = 8; h.height = -6; h.compression = BI_RLE8; }))},
        {"bit fields at 24", Bitmap(With([](Header& h) { h.compression = BI_BITFIELDS; }))},
        {"JPEG inside", Bitmap(With([](Header& h) { h.compression = BI_JPEG; }))},
        {"one row missing", Bitmap(With([](Header& h) { h.fileBytes = 54 + 120; }))},
        {"pixels inside the headers", Bitmap(With([](Header& h) { h.offBits = 40; }))},
        {"pixels past the end", Bitmap(With([](Header& h) { h.offBits = 5000; h.fileBytes = 54 + 144; }))},
        {"1 bit without colours", Bitmap(With([](Header& h) { h.bits = 1; h.colours = 0; }))},
        {"8 bits without colours", Bitmap(With([](Header& h) { h.bits = 8; h.colours = 0; }))},
        {"4 bits, one colour short", Bitmap(With([](Header& h) { h.bits = 4; h.colours = 15; }))},
        {"8 bits, 16 colours used, 15 there", Bitmap(With([](Header& h) { h.bits = 8; h.clrUsed = 16; h.colours = 15; }))},
        {"core header at 8 bits without colours", Bitmap(With([](Header& h) { h.infoSize = 12; h.bits = 8; h.colours = 0; }))},
        {"core header at 16 bits", Bitmap(With([](Header& h) { h.infoSize = 12; h.bits = 16; }))},
        {"core header at 32 bits", Bitmap(With([](Header& h) { h.infoSize = 12; h.bits = 32; }))},
        {"bit fields without masks", Bitmap(With([](Header& h) { h.bits = 32; h.compression = BI_BITFIELDS; h.masks = false; }))},
        {"bit fields in a V5 header, all zero", Bitmap(With([](Header& h) { h.infoSize = 124; h.bits = 32; h.compression = BI_BITFIELDS; h.masks = false; }))},
        {"RLE8 of size 0", Bitmap(With([](Header& h) { h.bits = 8; h.compression = BI_RLE8; h.sizeImage = 0; }))},
        {"RLE8 with nothing after the offset", Bitmap(With([](Header& h) { h.bits = 8; h.compression = BI_RLE8; h.fileBytes = 54 + 1024; }))},
        {"RLE4 larger than the file", Bitmap(With([](Header& h) { h.bits = 4; h.compression = BI_RLE4; h.sizeImage = 100; }))},
        {"the most negative height", Bitmap(With([](Header& h) { h.height = INT32_MIN; h.fileBytes = 4096; }))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "a.bmp", c.bytes);
        EXPECT_EQ(IsShowableBitmap((dir / "a.bmp").c_str()), 0);
    }
    // A path that cannot be opened and a null path give the same 0 as a bad picture.
    EXPECT_EQ(IsShowableBitmap((dir / "missing.bmp").c_str()), 0);
    EXPECT_EQ(IsShowableBitmap(nullptr), 0);

    // A file that another program holds open for writing cannot be read.
    WriteBytes(dir / "held.bmp", Bitmap(Header()));
    // Share mode 0 makes any other open of the file fail while this handle exists, even from the
    // same process.
    HANDLE held = CreateFileA((dir / "held.bmp").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Stops the test here if the file was not opened, since without the lock the next check would
    // prove nothing.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(IsShowableBitmap((dir / "held.bmp").c_str()), 0);
    CloseHandle(held);
    // The same file passes once the handle is closed, which shows that the 0 came from the lock
    // and not from the contents.
    EXPECT_EQ(IsShowableBitmap((dir / "held.bmp").c_str()), 1);
}
