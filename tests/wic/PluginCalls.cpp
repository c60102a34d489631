/*
 * Loads a plug-in DLL, calls its exports and turns the bitmap handles it returns into a Picture
 * that no longer depends on them. The constructor resolves the exports, Decode and DecodeMemory
 * call GetPicture, and ReadDib checks, copies and frees the result.
 */
#include "tests/wic/PluginCalls.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

template <typename Entry>
Entry Resolve(HMODULE module, const char* name)
{
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

SpiModule::SpiModule(const std::string& path) : module(LoadLibraryA(path.c_str()))
{
    // A constructor cannot use ASSERT, so a failed load is recorded and the entry points stay
    // null. Infos copes with that, but the decoding methods call getPicture unchecked.
    EXPECT_NE(module, nullptr) << path;
    if (module == nullptr) {
        return;
    }
    getPluginInfo = Resolve<SusieGetPluginInfo>(module, "GetPluginInfo");
    isSupported = Resolve<SusieIsSupported>(module, "IsSupported");
    getPictureInfo = Resolve<SusieGetPictureInfo>(module, "GetPictureInfo");
    getPicture = Resolve<SusieGetPicture>(module, "GetPicture");
    EXPECT_TRUE(getPluginInfo && isSupported && getPictureInfo && getPicture) << path;
}

SpiModule::~SpiModule()
{
    if (module != nullptr) {
        FreeLibrary(module);
    }
}

std::vector<std::string> SpiModule::Infos()
{
    std::vector<std::string> texts;
    for (int number = 2; getPluginInfo != nullptr; ++number) {
        char text[128] = {};
        if (getPluginInfo(number, text, sizeof text) <= 0) {
            break;
        }
        texts.push_back(text);
    }
    return texts;
}

int SpiModule::Decode(const std::string& path, LONG offset, Picture* picture, UINT* bitCount)
{
    HLOCAL info = nullptr;
    HLOCAL pixels = nullptr;
    const int result = getPicture(path.c_str(), offset, 0, &info, &pixels, nullptr, 0);
    // On any other result *picture and *bitCount keep their old values and the handles are not
    // touched.
    if (result == 0) {
        *picture = ReadDib(info, pixels, bitCount);
    }
    return result;
}

int SpiModule::DecodeMemory(const std::string& bytes, Picture* picture, UINT* bitCount)
{
    HLOCAL info = nullptr;
    HLOCAL pixels = nullptr;
    // With flag 1 the first argument is the data itself and the second its size, where file input
    // passes an offset.
    const int result = getPicture(bytes.data(), static_cast<LONG>(bytes.size()), 1, &info, &pixels, nullptr, 0);
    if (result == 0) {
        *picture = ReadDib(info, pixels, bitCount);
    }
    return result;
}

Picture ReadDib(HLOCAL info, HLOCAL pixels, UINT* bitCount)
{
    Picture picture;
    const BITMAPINFOHEADER* header = static_cast<const BITMAPINFOHEADER*>(LocalLock(info));
    const BYTE* rows = static_cast<const BYTE*>(LocalLock(pixels));
    EXPECT_NE(header, nullptr);
    EXPECT_NE(rows, nullptr);
    if (header != nullptr && rows != nullptr) {
        EXPECT_GE(LocalSize(info), sizeof(BITMAPINFOHEADER));
        EXPECT_EQ(header->biSize, sizeof(BITMAPINFOHEADER));
        EXPECT_EQ(header->biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_GT(header->biHeight, 0) << "rows bottom-up";
        const UINT bits = header->biBitCount;
        EXPECT_TRUE(bits == 24 || bits == 32) << bits;
        // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4
        // gives 12 bytes.
        const size_t rowBytes = (static_cast<size_t>(header->biWidth) * bits + 31) / 32 * 4;
        const size_t needed = rowBytes * static_cast<size_t>(header->biHeight);
        EXPECT_GE(LocalSize(pixels), needed);
        // Tested again because EXPECT does not stop the function, and the loops would read past a
        // block that is too small.
        if ((bits == 24 || bits == 32) && LocalSize(pixels) >= needed) {
            picture.width = header->biWidth;
            picture.height = header->biHeight;
            for (int y = 0; y < picture.height; ++y) {
                // The last stored row is the top one, so y = 0 reads row height - 1.
                const BYTE* row = rows + static_cast<size_t>(picture.height - 1 - y) * rowBytes;
                for (int x = 0; x < picture.width; ++x) {
                    const BYTE* pixel = row + static_cast<size_t>(x) * (bits / 8);
                    // Bytes are stored blue, green, red: 10 20 30 becomes 0x302010. A fourth byte
                    // is ignored.
                    picture.pixels.push_back(static_cast<uint32_t>(pixel[2]) << 16 | pixel[1] << 8 | pixel[0]);
                }
            }
        }
        if (bitCount != nullptr) {
            *bitCount = bits;
        }
    }
    LocalUnlock(info);
    LocalUnlock(pixels);
    LocalFree(info);
    LocalFree(pixels);
    return picture;
}

std::string Rgb(uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}
