// Cut and oversized pictures: every sample cut at many lengths fails with a
// code, or gives the whole picture when only bytes after it are missing,
// reading nothing past its end; pictures too large for a 32-bit address
// space are refused before anything is allocated.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/stbimage/StbImageSpi.h"
#include "tests/support/TestFiles.h"

namespace {

// `bytes` at the very end of readable memory: a read past them faults.
class GuardedBytes {
public:
    explicit GuardedBytes(const std::string& bytes)
    {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        const size_t page = system.dwPageSize;
        const size_t readable = (bytes.size() + page - 1) / page * page;
        base_ = static_cast<BYTE*>(VirtualAlloc(nullptr, readable + page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old = 0;
        if (base_ == nullptr || !VirtualProtect(base_ + readable, page, PAGE_NOACCESS, &old)) {
            ADD_FAILURE() << "no guarded memory";
            return;
        }
        data_ = base_ + readable - bytes.size();
        std::memcpy(data_, bytes.data(), bytes.size());
    }
    ~GuardedBytes()
    {
        if (base_ != nullptr) {
            VirtualFree(base_, 0, MEM_RELEASE);
        }
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    LPCSTR data() const { return reinterpret_cast<LPCSTR>(data_); }

private:
    BYTE* base_ = nullptr;
    BYTE* data_ = nullptr;
};

bool IsFailureCode(int result)
{
    return result == 2 || result == 3 || result == 4;
}

// Every length up to 600 bytes, then 300 more spread over the rest.
std::vector<size_t> CutLengths(size_t size)
{
    std::vector<size_t> lengths;
    for (size_t length = 0; length < size && length <= 600; ++length) {
        lengths.push_back(length);
    }
    for (size_t i = 1; size > 600 && i < 300; ++i) {
        lengths.push_back(600 + (size - 600) * i / 300);
    }
    return lengths;
}

void CutEverySample(const char* extension)
{
    TempDir dir("cuts");
    int samples = 0;
    for (const std::string& file : ListDirectory(SamplePath(""))) {
        if (file.size() < 4 || file.compare(file.size() - 4, 4, extension) != 0) {
            continue;
        }
        const std::string bytes = ReadBytes(SamplePath(file));
        int wholeResult = -2;
        const Rgb whole = DecodeBytes(bytes, &wholeResult);
        // Variants the plug-in does not read fail whole, and cut too.
        if (wholeResult != 0) {
            continue;
        }
        ++samples;
        for (const size_t length : CutLengths(bytes.size())) {
            SCOPED_TRACE(file + " cut to " + std::to_string(length));
            const std::string cut = bytes.substr(0, length);
            const GuardedBytes guarded(cut);
            const LONG size = static_cast<LONG>(length);

            SusiePictureInfo record = {};
            const int infoResult = Spi().getPictureInfo(guarded.data(), size, 1, &record);
            if (infoResult == 0) {
                EXPECT_EQ(record.width, whole.width);
                EXPECT_EQ(record.height, whole.height);
            } else {
                EXPECT_TRUE(IsFailureCode(infoResult)) << infoResult;
            }
            HLOCAL info = nullptr;
            HLOCAL bits = nullptr;
            const int result = Spi().getPicture(guarded.data(), size, 1, &info, &bits, nullptr, 0);
            if (result == 0) {
                // Only what follows the picture may be missing, such as a
                // GIF's later frames: never a part of the picture itself.
                EXPECT_EQ(MaxDifference(TakeDib(info, bits), whole), 0) << "a partial picture as success";
                EXPECT_EQ(infoResult, 0);
            } else {
                EXPECT_TRUE(IsFailureCode(result)) << result;
                EXPECT_EQ(info, nullptr);
                EXPECT_EQ(bits, nullptr);
            }
            // The file input reads a cut file the same way, now and then.
            if (length % 41 == 0 || length + 1 == bytes.size()) {
                const std::string path = dir / ("cut" + std::string(extension));
                WriteBytes(path, cut);
                info = nullptr;
                bits = nullptr;
                EXPECT_EQ(Spi().getPicture(path.c_str(), 0, 0, &info, &bits, nullptr, 0), result);
                if (info != nullptr) {
                    TakeDib(info, bits);
                }
            }
        }
    }
    EXPECT_GT(samples, 0) << "no samples ending in " << extension;
}

}  // namespace

TEST(DamagedPictures, CutPng) { CutEverySample(".png"); }
TEST(DamagedPictures, CutJpeg) { CutEverySample(".jpg"); }
TEST(DamagedPictures, CutGif) { CutEverySample(".gif"); }
TEST(DamagedPictures, CutTga) { CutEverySample(".tga"); }
TEST(DamagedPictures, CutPsd) { CutEverySample(".psd"); }

namespace {

std::string Be16(unsigned value)
{
    return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string Be32(unsigned long value)
{
    return Be16(value >> 16) + Be16(value & 0xFFFF);
}

std::string Le16(unsigned value)
{
    return {static_cast<char>(value), static_cast<char>(value >> 8)};
}

// Headers alone, claiming large pictures. stb_image reads no chunk CRCs.
std::string PngHeader(unsigned long width, unsigned long height, char colourType)
{
    return std::string("\x89PNG\r\n\x1A\n", 8) + Be32(13) + "IHDR" + Be32(width) + Be32(height) + '\x08' +
           colourType + std::string(3, '\0') + Be32(0);
}

std::string JpegHeader(unsigned width, unsigned height)
{
    return std::string("\xFF\xD8\xFF\xC0", 4) + Be16(11) + '\x08' + Be16(height) + Be16(width) +
           std::string("\x01\x01\x11\x00\xFF\xD9", 6);
}

std::string GifHeader(unsigned width, unsigned height)
{
    return "GIF89a" + Le16(width) + Le16(height) + std::string("\0\0\0;", 4);
}

std::string PsdHeader(unsigned long width, unsigned long height)
{
    return std::string("8BPS\0\1", 6) + std::string(6, '\0') + Be16(3) + Be32(height) + Be32(width) + Be16(8) +
           Be16(3) + std::string(12, '\0') + Be16(0);
}

std::string TgaHeader(unsigned width, unsigned height)
{
    return std::string("\0\0\x02", 3) + std::string(9, '\0') + Le16(width) + Le16(height) + std::string("\x18\0", 2);
}

int WINAPI CountReports(int, int, LONG data)
{
    ++*reinterpret_cast<int*>(data);
    return 0;
}

}  // namespace

TEST(DamagedPictures, PicturesTooLargeForTheAddressSpaceAreRefusedBeforeAllocating)
{
    struct Case {
        const char* name;
        std::string bytes;
        int infoResult;  // 0 when GetPictureInfo still tells the size
        LONG width;
        LONG height;
        int result;
    };
    const Case cases[] = {
        // stb_image decodes this size, so only the plug-in's own limit refuses it
        // before stb_image fails on the missing pixel data.
        {"PNG 20000 x 20000 grey", PngHeader(20000, 20000, 0), 0, 20000, 20000, 4},
        // Well within the limit, the missing data is what fails.
        {"PNG 10000 x 10000 grey", PngHeader(10000, 10000, 0), 0, 10000, 10000, 3},
        // stb_image's own check of the PNG header refuses a size past 32 bits.
        {"PNG 16000000 x 300", PngHeader(16000000, 300, 2), 4, 0, 0, 4},
        // Pixel counts past 32 bits.
        {"JPEG 65535 x 65535 grey", JpegHeader(65535, 65535), 0, 65535, 65535, 4},
        {"GIF 65535 x 65535", GifHeader(65535, 65535), 0, 65535, 65535, 4},
        // Fit 32 bits, but not beside their DIB in 2 GiB.
        {"JPEG 30000 x 30000 grey", JpegHeader(30000, 30000), 0, 30000, 30000, 4},
        {"PSD 30000 x 30000", PsdHeader(30000, 30000), 0, 30000, 30000, 4},
        {"TGA 65535 x 40000", TgaHeader(65535, 40000), 0, 65535, 40000, 4},
        // PSD's header may claim any size below 2^31; this one's bytes, counted
        // in 64 bits, come to 96 after wrapping.
        {"PSD 1277334184 x 2063085124", PsdHeader(1277334184, 2063085124), 4, 0, 0, 4},
        {"PSD 16777217 x 1", PsdHeader(16777217, 1), 4, 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LONG size = static_cast<LONG>(c.bytes.size());
        SusiePictureInfo record = {};
        EXPECT_EQ(Spi().getPictureInfo(c.bytes.data(), size, 1, &record), c.infoResult);
        EXPECT_EQ(record.width, c.width);
        EXPECT_EQ(record.height, c.height);
        HLOCAL info = nullptr;
        HLOCAL bits = nullptr;
        int reports = 0;
        EXPECT_EQ(Spi().getPicture(c.bytes.data(), size, 1, &info, &bits, CountReports,
                                   reinterpret_cast<LONG>(&reports)),
                  c.result);
        EXPECT_EQ(info, nullptr);
        EXPECT_EQ(bits, nullptr);
        if (c.result == 4) {
            EXPECT_EQ(reports, 0) << "refused before decoding starts";
        }
    }
}
