/*
 * Tests CSusiePlugin::SaveAsBitmap by running built plug-ins on generated files and checking the
 * bitmap byte by byte. FixtureFile writes an input whose header dictates what the test plug-in
 * returns, Converter loads the plug-in, and InfoBlock and Pattern rebuild the bytes expected in
 * the output. The colour table uses pattern seed 1 and the pixels seed 2 on both sides, and these
 * must stay in step. Refused and failed conversions are checked for an unchanged target and no
 * leftover files. A last group uses real PNG and JPEG files and very long paths.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "susie/SusiePluginManager.h"
#include "tests/plugins/FixtureFormat.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// The tests fill this by position, so the field order matters: {3, 2, 24, 0, 24, 0, 2} sets
// `result` to 0 and `flags` to 2. The fields with defaults come last so that ordinary cases can
// leave them out.
struct Picture {
    int32_t width;
    int32_t height;  // negative: rows stored top-down
    uint16_t bitCount;
    uint32_t colours;
    uint32_t pixelBytes;  // size of the plug-in's pixel block
    int32_t result = 0;
    uint16_t flags = 0;
    uint32_t infoBytes = 0;  // 0: 40 + 4 * colours
};

// Each byte depends only on its index and the seed, so a shorter pattern is the start of a longer
// one; the cases with a larger pixel block rely on that. Seed 1 starts 22, 53; seed 2 starts 39,
// so colours and pixels can't be mistaken for each other.
std::string Pattern(size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed) * 17 + 5) & 0xFF);
    }
    return bytes;
}

// The test format's file: header, colour table, pixel bytes.
std::string FixtureFile(const Picture& p)
{
    FixtureHeader header;
    // The struct is written out as raw bytes, so everything not set below must be zero.
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.magic, "TDAT", 4);
    header.width = p.width;
    header.height = p.height;
    header.bitCount = p.bitCount;
    header.flags = p.flags;
    header.colours = p.colours;
    header.pixelBytes = p.pixelBytes;
    header.result = p.result;
    header.infoBytes = p.infoBytes;
    // The pixel bytes follow `pixelBytes`, not the width and height, so a file can claim a picture
    // far larger than the data it carries.
    return std::string(reinterpret_cast<const char*>(&header), sizeof header) + Pattern(p.colours * 4, 1) +
           Pattern(p.pixelBytes, 2);
}

// The info block as the test plug-in builds it.
std::string InfoBlock(const Picture& p)
{
    // Fields not set here, such as biSizeImage, are expected to be zero in the output too. Two
    // colours give 40 + 8 = 48 bytes.
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = p.width;
    info.biHeight = p.height;
    info.biPlanes = 1;
    info.biBitCount = p.bitCount;
    info.biCompression = BI_RGB;
    info.biClrUsed = p.colours;
    return std::string(reinterpret_cast<const char*>(&info), sizeof info) + Pattern(p.colours * 4, 1);
}

uint32_t U32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    // memcpy because offsets such as 2 are not aligned for a 32-bit read.
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// GetProcAddress checks no types, so these must match the test plug-in's exports in arguments and
// calling convention.
typedef void(WINAPI* LastHandles)(HLOCAL* info, HLOCAL* pixels, HLOCAL* text);
typedef int(WINAPI* CallCount)();

class Converter {
public:
    explicit Converter(const char* plugin)
    {
        // ASSERT can't be used in a constructor, so a plug-in that fails to load is reported here
        // and the test runs on.
        EXPECT_EQ(manager.Add(BuiltPlugin(plugin).c_str()), 1) << plugin;
    }
    CSusiePlugin* Plugin() { return manager.GetAt(0); }
    template <typename Entry>
    Entry Export(const char* name)
    {
        // Looked up in the module that does the converting, so the counters and handles read
        // through it belong to that very instance.
        return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(Plugin()->module, name)));
    }

private:
    CSusiePluginManager manager;
};

}  // namespace

TEST(SaveAsBitmap, WritesHeaderInfoAndRows)
{
    struct Case {
        const char* what;
        Picture picture;
        // One row padded to 4 bytes: 33 pixels of 1 bit take 5 bytes and are stored in 8.
        uint32_t rowBytes;
        // 14 bytes of file header, 40 of info header and 4 per colour: with 2 colours 62.
        uint32_t offBits;
        // `offBits` plus all rows: 62 + 3 x 8 = 86. A larger pixel block from the plug-in doesn't
        // make the file longer.
        uint32_t fileSize;
    };
    const Case cases[] = {
        {"24-bit, 3 wide", {3, 2, 24, 0, 24}, 12, 54, 78},
        {"24-bit, larger pixel block", {3, 2, 24, 0, 100}, 12, 54, 78},
        {"1-bit, 33 wide", {33, 3, 1, 2, 24}, 8, 62, 86},
        {"4-bit, 9 wide", {9, 2, 4, 16, 16}, 8, 118, 134},
        {"8-bit, 256 colours", {5, 2, 8, 256, 16}, 8, 1078, 1094},
        {"32-bit", {2, 2, 32, 0, 16}, 8, 54, 70},
        {"top-down", {3, -2, 24, 0, 24}, 12, 54, 78},
    };
    TempDir dir("convert");
    const std::string target = dir / "convert.bmp";
    Converter converter("tdat");
    for (const Case& c : cases) {
        WriteBytes(dir / "in.tdat", FixtureFile(c.picture));
        ASSERT_EQ(converter.Plugin()->SaveAsBitmap((dir / "in.tdat").c_str(), target.c_str()), 0) << c.what;

        const std::string file = ReadBytes(target);
        // A negative height marks top-down rows; their count is the absolute value.
        const uint32_t rows = static_cast<uint32_t>(std::abs(c.picture.height));
        // Fatal, so that the fixed offsets read below lie inside the file.
        ASSERT_EQ(file.size(), c.fileSize) << c.what;
        EXPECT_EQ(file.substr(0, 2), "BM") << c.what;
        // In the file header the size is at offset 2, two reserved fields are at 6 and the start
        // of the pixels is at 10.
        EXPECT_EQ(U32(file, 2), c.fileSize) << c.what;
        EXPECT_EQ(U32(file, 6), 0u) << c.what;
        EXPECT_EQ(U32(file, 10), c.offBits) << c.what;
        EXPECT_EQ(file.substr(14, c.offBits - 14), InfoBlock(c.picture)) << c.what;
        // Rows are expected as the plug-in delivered them, top-down ones included, cut to what the
        // picture needs: 24 of the 100 bytes in the second case.
        EXPECT_EQ(file.substr(c.offBits), Pattern(c.picture.pixelBytes, 2).substr(0, c.rowBytes * rows))
            << c.what;
        EXPECT_EQ(ListDirectory(dir.path).size(), 2u) << c.what;  // in.tdat and convert.bmp, nothing left over
    }
}

// The sizes are 54 + 10 x 12 = 174 and 54 + 12 = 66. Writing over the old file without shortening
// it would leave 174.
TEST(SaveAsBitmap, SecondShorterConversionReplacesTheFirst)
{
    TempDir dir("replace");
    const std::string target = dir / "convert.bmp";
    Converter converter("tdat");
    WriteBytes(dir / "big.tdat", FixtureFile({3, 10, 24, 0, 120}));
    WriteBytes(dir / "small.tdat", FixtureFile({3, 1, 24, 0, 12}));
    ASSERT_EQ(converter.Plugin()->SaveAsBitmap((dir / "big.tdat").c_str(), target.c_str()), 0);
    EXPECT_EQ(ReadBytes(target).size(), 174u);
    ASSERT_EQ(converter.Plugin()->SaveAsBitmap((dir / "small.tdat").c_str(), target.c_str()), 0);
    const std::string file = ReadBytes(target);
    EXPECT_EQ(file.size(), 66u);
    EXPECT_EQ(U32(file, 2), 66u);
}

TEST(SaveAsBitmap, FreesWhatThePluginReturnedAndGivesAProgressCallback)
{
    TempDir dir("free");
    Converter converter("tdat");
    WriteBytes(dir / "in.tdat", FixtureFile({3, 2, 24, 0, 24}));
    // The plug-in calls the progress callback without checking it for null.
    ASSERT_EQ(converter.Plugin()->SaveAsBitmap((dir / "in.tdat").c_str(), (dir / "out.bmp").c_str()), 0);
    EXPECT_GE(converter.Export<CallCount>("FixtureProgressCalls")(), 2);

    HLOCAL info = nullptr;
    HLOCAL pixels = nullptr;
    HLOCAL text = nullptr;
    converter.Export<LastHandles>("FixtureLastHandles")(&info, &pixels, &text);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(pixels, nullptr);
    // LocalFlags reports this value for a handle that is no longer valid, which shows that the
    // block was freed. It is asked right after the conversion, before a new allocation could get
    // the same handle.
    EXPECT_EQ(LocalFlags(info), static_cast<UINT>(LMEM_INVALID_HANDLE));
    EXPECT_EQ(LocalFlags(pixels), static_cast<UINT>(LMEM_INVALID_HANDLE));

    // Also when the output is refused.
    WriteBytes(dir / "bad.tdat", FixtureFile({1000, 2, 24, 0, 24}));
    ASSERT_EQ(converter.Plugin()->SaveAsBitmap((dir / "bad.tdat").c_str(), (dir / "out.bmp").c_str()), -1);
    converter.Export<LastHandles>("FixtureLastHandles")(&info, &pixels, &text);
    EXPECT_EQ(LocalFlags(info), static_cast<UINT>(LMEM_INVALID_HANDLE));
    EXPECT_EQ(LocalFlags(pixels), static_cast<UINT>(LMEM_INVALID_HANDLE));
}

TEST(SaveAsBitmap, FailuresLeaveTheTargetAsItWas)
{
    TempDir dir("hostile");
    const std::string target = dir / "convert.bmp";
    const std::string before = "the previous wallpaper";
    struct Case {
        const char* what;
        Picture picture;
        // The converter's own refusals give -1; a non-zero code from the plug-in is passed on
        // unchanged, even a negative one.
        int expected;
    };
    // Several sizes are chosen to defeat careless arithmetic. A width of 0x40000000 at 8 bits
    // times 4 rows is 2^32 bytes, which wraps to 0 in 32 bits and would seem to fit into 24.
    // INT32_MIN has no positive counterpart in 32 bits, so taking its absolute value overflows. At
    // 48 bits a row needs 18 bytes, padded to 20, so two rows need 40. The 23-byte block misses
    // the exact need of 2 x 12 by one.
    const Case cases[] = {
        {"rows wider than the pixel block", {1000, 2, 24, 0, 24}, -1},
        {"more rows than the pixel block", {3, 100000, 24, 0, 24}, -1},
        {"more bits than the pixel block", {3, 2, 48, 0, 24}, -1},
        {"one byte short", {3, 2, 24, 0, 23}, -1},
        {"row arithmetic beyond 32 bits", {0x40000000, 4, 8, 0, 24}, -1},
        {"width times bits overflows", {0x7FFFFFFF, 1, 32, 0, 24}, -1},
        {"lowest height", {3, INT32_MIN, 24, 0, 24}, -1},
        {"negative width", {-3, 2, 24, 0, 24}, -1},
        {"info block shorter than its header", {3, 2, 24, 0, 24, 0, 0, 20}, -1},
        {"no pixel block", {3, 2, 24, 0, 24, 0, 2}, -1},
        {"plug-in error code", {3, 2, 24, 0, 24, 3}, 3},
        {"negative plug-in code", {3, 2, 24, 0, 24, -7}, -7},
    };
    Converter converter("tdat");
    for (const Case& c : cases) {
        // Written anew for each case, so that damage done by one doesn't show up in the next.
        WriteBytes(target, before);
        WriteBytes(dir / "in.tdat", FixtureFile(c.picture));
        EXPECT_EQ(converter.Plugin()->SaveAsBitmap((dir / "in.tdat").c_str(), target.c_str()), c.expected)
            << c.what;
        EXPECT_EQ(ReadBytes(target), before) << c.what;
        EXPECT_EQ(ListDirectory(dir.path).size(), 2u) << c.what;
    }

    // One file is not in the plug-in's format and the other doesn't exist; both give the
    // converter's own -1.
    WriteBytes(dir / "plain.txt", "not a picture");
    EXPECT_EQ(converter.Plugin()->SaveAsBitmap((dir / "plain.txt").c_str(), target.c_str()), -1);
    EXPECT_EQ(converter.Plugin()->SaveAsBitmap((dir / "none.tdat").c_str(), target.c_str()), -1);
    EXPECT_EQ(ReadBytes(target), before);

    Converter failing("error");
    WriteBytes(dir / "in.err", "ERR!");
    // 6 is this plug-in's own code, passed through like those above.
    EXPECT_EQ(failing.Plugin()->SaveAsBitmap((dir / "in.err").c_str(), target.c_str()), 6);
    EXPECT_EQ(ReadBytes(target), before);

    // This plug-in can be added to the manager, but conversion with it gives -1.
    Converter exportless("noexports");
    EXPECT_EQ(exportless.Plugin()->SaveAsBitmap((dir / "in.tdat").c_str(), target.c_str()), -1);
    EXPECT_EQ(ReadBytes(target), before);
}

TEST(SaveAsBitmap, TargetThatCannotBeWritten)
{
    TempDir dir("notarget");
    Converter converter("tdat");
    WriteBytes(dir / "in.tdat", FixtureFile({3, 2, 24, 0, 24}));
    const std::string source = dir / "in.tdat";

    // The parent folder doesn't exist and must not be created; the count at the end would show it.
    EXPECT_EQ(converter.Plugin()->SaveAsBitmap(source.c_str(), (dir / "missing\\convert.bmp").c_str()), -1);
    MakeDir(dir / "adir.bmp");
    EXPECT_EQ(converter.Plugin()->SaveAsBitmap(source.c_str(), (dir / "adir.bmp").c_str()), -1);

    const std::string readOnly = dir / "readonly.bmp";
    WriteBytes(readOnly, "kept");
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(converter.Plugin()->SaveAsBitmap(source.c_str(), readOnly.c_str()), -1);
    EXPECT_EQ(ReadBytes(readOnly), "kept");
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

    const std::string held = dir / "held.bmp";
    WriteBytes(held, "held");
    // Share mode 0 shuts out every other open until the handle is closed.
    HANDLE open = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    EXPECT_EQ(converter.Plugin()->SaveAsBitmap(source.c_str(), held.c_str()), -1);
    // Closed before the check, because ReadBytes could not open the file either while it is held.
    CloseHandle(open);
    EXPECT_EQ(ReadBytes(held), "held");

    EXPECT_EQ(converter.Plugin()->SaveAsBitmap(source.c_str(), nullptr), -1);
    // in.tdat, adir.bmp, readonly.bmp, held.bmp: no temporary file is left.
    EXPECT_EQ(ListDirectory(dir.path).size(), 4u);
}

TEST(SaveAsBitmap, FailedWriteLeavesTheTargetAsItWas)
{
    TempDir dir("full");
    // CTest runs this test with files limited to 4 KiB; check that it holds.
    {
        // Twice the limit, so the write can't succeed in full while the limit is in force.
        const std::string big(8192, 'b');
        HANDLE file = CreateFileA((dir / "probe.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        const BOOL ok = WriteFile(file, big.data(), static_cast<DWORD>(big.size()), &written, nullptr);
        CloseHandle(file);
        // Removed at once, since the count at the end allows for two files only.
        DeleteFileA((dir / "probe.bin").c_str());
        // Without the limit the conversion below would succeed, so the test stops here with a
        // clear reason.
        ASSERT_FALSE(ok && written == big.size()) << "run through CTest, which limits file sizes for this test";
    }
    const std::string target = dir / "convert.bmp";
    WriteBytes(target, "the previous wallpaper");
    // 64 x 30 x 24 bits: 5760 pixel bytes, all zero, from a 40-byte file.
    const std::string header = FixtureFile({64, 30, 24, 0, 5760}).substr(0, sizeof(FixtureHeader));
    // Only the header is stored, so the input stays within the limit while the output, 54 + 5760 =
    // 5814 bytes, goes beyond it.
    WriteBytes(dir / "in.tdat", header);

    Converter converter("tdat");
    EXPECT_EQ(converter.Plugin()->SaveAsBitmap((dir / "in.tdat").c_str(), target.c_str()), -1);
    EXPECT_EQ(ReadBytes(target), "the previous wallpaper");
    EXPECT_EQ(ListDirectory(dir.path).size(), 2u);  // no partial file left beside it
}

TEST(SaveAsBitmap, RealPngAndJpegThroughTheDecoder)
{
    TempDir dir("real");
    const int width = 5;
    const int height = 3;
    // At the highest quality JPEG moves these colours by a few steps at most.
    std::vector<unsigned char> rgb(width * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red rises with x, green rises with y and blue falls with x, so swapped channels or
            // flipped rows show up as large differences. The values stay between 10 and 200 and
            // fit a byte.
            unsigned char* p = &rgb[(y * width + x) * 3];
            p[0] = static_cast<unsigned char>(40 * x + 10);
            p[1] = static_cast<unsigned char>(70 * y + 20);
            p[2] = static_cast<unsigned char>(200 - 30 * x);
        }
    }
    const std::string png = dir / "pic.png";
    const std::string jpg = dir / "pic.jpg";
    ASSERT_NE(stbi_write_png(png.c_str(), width, height, 3, rgb.data(), width * 3), 0);
    ASSERT_NE(stbi_write_jpg(jpg.c_str(), width, height, 3, rgb.data(), 100), 0);

    Converter converter("stbimage");
    struct Case {
        std::string source;
        // PNG is lossless and must match exactly; JPEG may be off by 4 per channel.
        int tolerance;
    };
    for (const Case& c : {Case{png, 0}, Case{jpg, 4}}) {
        const std::string target = dir / "out.bmp";
        ASSERT_EQ(converter.Plugin()->SaveAsBitmap(c.source.c_str(), target.c_str()), 0) << c.source;
        const std::string file = ReadBytes(target);
        const uint32_t rowBytes = 16;  // 5 pixels of 3 bytes, padded to 4
        // 54 + 3 x 16 = 102 bytes.
        ASSERT_EQ(file.size(), 54u + rowBytes * height) << c.source;
        EXPECT_EQ(U32(file, 10), 54u);
        BITMAPINFOHEADER info;
        std::memcpy(&info, file.data() + 14, sizeof info);
        EXPECT_EQ(info.biWidth, width);
        EXPECT_EQ(info.biHeight, height);  // bottom-up
        EXPECT_EQ(info.biBitCount, 24);
        int worst = 0;
        for (int y = 0; y < height; ++y) {
            // The first row in the file is the bottom row of the picture.
            const unsigned char* row = reinterpret_cast<const unsigned char*>(file.data()) + 54 +
                                       static_cast<size_t>(height - 1 - y) * rowBytes;
            for (int x = 0; x < width; ++x) {
                const unsigned char* source = &rgb[(y * width + x) * 3];
                const unsigned char* written = row + x * 3;  // blue, green, red
                for (int channel = 0; channel < 3; ++channel) {
                    // 2 - channel pairs the source's red at 0 with the file's red at 2.
                    const int difference = std::abs(written[2 - channel] - source[channel]);
                    worst = difference > worst ? difference : worst;
                }
            }
        }
        EXPECT_LE(worst, c.tolerance) << c.source;
    }
}

TEST(SaveAsBitmap, WritesWhereverConvertBmpFits)
{
    // Folders of 247 and 248 characters, beyond the 246 that a temporary
    // name of the system's own would allow: convert.bmp ends at 259 and 260.
    TempDir dir("longfolder");
    Converter converter("tdat");
    WriteBytes(dir / "in.tdat", FixtureFile({3, 2, 24, 0, 24}));
    for (size_t length : {247u, 248u}) {
        SCOPED_TRACE(length);
        // The name fills the path up to exactly `length`; the 1 taken off is the backslash.
        const std::string folder = dir.path + "\\" + std::string(length - dir.path.size() - 1, 'f');
        MakeDir(folder);
        const std::string target = folder + "\\convert.bmp";
        ASSERT_LE(target.size(), 260u);
        EXPECT_EQ(converter.Plugin()->SaveAsBitmap((dir / "in.tdat").c_str(), target.c_str()), 0);
        // Two rows of 12 bytes after the 54 bytes of headers.
        EXPECT_EQ(ReadBytes(target).size(), 54u + 24u);
        EXPECT_EQ(ListDirectory(folder).size(), 1u) << "a temporary file was left";
    }
    // Beyond 260 characters the target is refused.
    const std::string deeper = dir.path + "\\" + std::string(249 - dir.path.size() - 1, 'g');
    MakeDir(deeper);
    EXPECT_EQ(converter.Plugin()->SaveAsBitmap((dir / "in.tdat").c_str(), (deeper + "\\convert.bmp").c_str()), -1);
    // The refusal must not leave even a temporary file.
    EXPECT_TRUE(ListDirectory(deeper).empty());
}
