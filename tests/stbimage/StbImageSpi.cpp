/*
 * Drives the built stbimage plug-in through four exports looked up by name and brings its output
 * and the reference PPM files into one top-down RGB form, so that they can be compared byte by
 * byte. DecodeBytes calls the plug-in and passes the two returned handles to TakeDib, which
 * checks, converts and frees them. ExpectedPicture loads the reference, and MaxDifference compares
 * the two. The function pointers live in one static that is filled on first use.
 */
#include "tests/stbimage/StbImageSpi.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

namespace {

template <typename Function>
Function Export(HMODULE module, const char* name)
{
    // The detour through void* avoids the compiler's warning about casting between unrelated
    // function types.
    Function function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    EXPECT_NE(function, nullptr) << name;
    return function;
}

StbImageSpi Load()
{
    const std::string path = BuiltPlugin("stbimage");
    // Stays loaded for the life of the test program.
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        ADD_FAILURE() << "cannot load " << path;
        // The failure is recorded first; going on would mean calling through pointers that were
        // never resolved.
        std::abort();
    }
    return {Export<SusieGetPluginInfo>(module, "GetPluginInfo"), Export<SusieIsSupported>(module, "IsSupported"),
            Export<SusieGetPictureInfo>(module, "GetPictureInfo"), Export<SusieGetPicture>(module, "GetPicture")};
}

}  // namespace

const StbImageSpi& Spi()
{
    static const StbImageSpi spi = Load();
    return spi;
}

Rgb TakeDib(HLOCAL info, HLOCAL bits)
{
    Rgb rgb;
    const BITMAPINFOHEADER* header = static_cast<const BITMAPINFOHEADER*>(LocalLock(info));
    const BYTE* rows = static_cast<const BYTE*>(LocalLock(bits));
    EXPECT_NE(header, nullptr);
    EXPECT_NE(rows, nullptr);
    // The EXPECT checks above don't stop the function, so this guard keeps it from reading a null
    // or too short block.
    if (header != nullptr && rows != nullptr && LocalSize(info) >= sizeof(BITMAPINFOHEADER)) {
        EXPECT_EQ(header->biSize, sizeof(BITMAPINFOHEADER));
        EXPECT_EQ(header->biPlanes, 1);
        EXPECT_EQ(header->biBitCount, 24);
        EXPECT_EQ(header->biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_GT(header->biWidth, 0);
        EXPECT_GT(header->biHeight, 0) << "rows must run bottom-up";
        const size_t width = header->biWidth > 0 ? header->biWidth : 0;
        const size_t height = header->biHeight > 0 ? header->biHeight : 0;
        // DIB rows are padded to 4 bytes: width 5 gives (15 + 3) & ~3 = 16, width 4 stays at 12.
        const size_t rowBytes = (width * 3 + 3) & ~static_cast<size_t>(3);
        EXPECT_GE(LocalSize(bits), rowBytes * height);
        if (LocalSize(bits) >= rowBytes * height) {
            rgb.width = static_cast<int>(width);
            rgb.height = static_cast<int>(height);
            for (size_t y = 0; y < height; ++y) {
                // Turns the stored bottom-up order round: with height 3, y = 0 reads stored row 2.
                const BYTE* row = rows + (height - 1 - y) * rowBytes;
                for (size_t x = 0; x < width; ++x) {
                    // A 24-bit DIB stores blue, green, red; the picture wants red first.
                    rgb.pixels.insert(rgb.pixels.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
                }
                for (size_t pad = width * 3; pad < rowBytes; ++pad) {
                    EXPECT_EQ(row[pad], 0) << "padding of row " << y;
                }
            }
        }
    }
    LocalUnlock(info);
    LocalUnlock(bits);
    LocalFree(info);
    LocalFree(bits);
    return rgb;
}

int MaxDifference(const Rgb& a, const Rgb& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) {
        // Exceeds any sensible tolerance, so a size mismatch fails the caller's comparison.
        return INT_MAX;
    }
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const int difference = std::abs(a.pixels[i] - b.pixels[i]);
        largest = difference > largest ? difference : largest;
    }
    return largest;
}

std::string SamplePath(const std::string& file)
{
    return TestProgramDir() + "\\samples\\" + file;
}

Rgb ExpectedPicture(const std::string& file)
{
    const std::string ppm = ReadBytes(SamplePath(file.substr(0, file.find_last_of('.')) + ".ppm"));
    Rgb rgb;
    int offset = 0;
    // sscanf doesn't count %n in its result, so an offset still at 0 shows that "255" did not
    // match. For "P6 5 3 255" the offset is 10 and the pixels start at 11.
    if (std::sscanf(ppm.c_str(), "P6 %d %d 255%n", &rgb.width, &rgb.height, &offset) != 2 || offset == 0) {
        ADD_FAILURE() << "no expected picture for " << file;
        return {};
    }
    // One white-space byte ends the header.
    rgb.pixels.assign(ppm.begin() + offset + 1, ppm.end());
    EXPECT_EQ(rgb.pixels.size(), static_cast<size_t>(rgb.width) * rgb.height * 3) << file;
    return rgb;
}

Rgb DecodeBytes(const std::string& bytes, int* result)
{
    HLOCAL info = nullptr;
    HLOCAL bits = nullptr;
    *result = Spi().getPicture(bytes.data(), static_cast<LONG>(bytes.size()), 1, &info, &bits, nullptr, 0);
    // A failed call must leave both handles null, so there is nothing to free here.
    if (*result != 0) {
        EXPECT_EQ(info, nullptr);
        EXPECT_EQ(bits, nullptr);
        return {};
    }
    return TakeDib(info, bits);
}
