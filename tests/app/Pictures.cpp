/*
 * Builds small BMP, PNG, JPEG and TDAT files in memory or on disk for the tests, and reads,
 * changes and restores the desktop wallpaper. Bitmap and TDAT sizes share one calculation of
 * padded rows and colour tables, while the PNG and JPEG encoders write into a string through one
 * callback. The wallpaper lives in two places, the running setting reached through
 * SystemParametersInfoA and the registry value, and each has its own read and write function. Two
 * scoped objects depend on lifetime: one puts both places back when destroyed, the other swaps the
 * access list of a registry key and later returns the saved one.
 */
#include "tests/app/Pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#include "tests/plugins/FixtureFormat.h"

namespace {

const char kDesktopKey[] = "Control Panel\\Desktop";
const char kSessionDesktopKey[] = "Software\\Wine\\Temporary System Parameters\\Control Panel\\Desktop";

// Replaces the DACL of the key that holds the running logon's setting.
bool SetSessionKeyDacl(SECURITY_DESCRIPTOR* descriptor)
{
    HKEY key = nullptr;
    // WRITE_DAC is the only right requested, because Windows grants it to a key's owner whatever
    // the DACL says. That lets the destructor reopen the key while an empty DACL shuts out all
    // other access.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSessionDesktopKey, 0, WRITE_DAC, &key) != ERROR_SUCCESS) {
        return false;
    }
    const bool set = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

void AppendBytes(void* context, void* data, int size)
{
    // The encoder may deliver one image in several calls, so each piece is appended and must not
    // replace the last.
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

std::string BitmapHeaders(LONG width, LONG height, DWORD offBits, size_t extra)
{
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    // For 8 x 6 pixels with 144 extra bytes this gives 14 + 40 + 144 = 198. It follows `extra`,
    // not the dimensions, so a header can declare a picture far larger than its file.
    file.bfSize = static_cast<DWORD>(sizeof file + sizeof(BITMAPINFOHEADER) + extra);
    file.bfOffBits = offBits;
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    bytes.append(extra, '\0');
    return bytes;
}

std::string PngBytes(int width, int height, unsigned rgb)
{
    std::string pixels;
    for (int i = 0; i < width * height; ++i) {
        // The encoder wants bytes in the order red, green, blue: 0x3366CC becomes 33, 66, CC. Rows
        // have no padding, hence the stride of width * 3.
        pixels += static_cast<char>((rgb >> 16) & 0xFF);
        pixels += static_cast<char>((rgb >> 8) & 0xFF);
        pixels += static_cast<char>(rgb & 0xFF);
    }
    std::string png;
    EXPECT_NE(stbi_write_png_to_func(AppendBytes, &png, width, height, 3, pixels.data(), width * 3), 0);
    return png;
}

std::string JpegBytes(int width, int height, unsigned (*rgb)(int x, int y), int orientation)
{
    std::string pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned c = rgb(x, y);
            pixels += static_cast<char>((c >> 16) & 0xFF);
            pixels += static_cast<char>((c >> 8) & 0xFF);
            pixels += static_cast<char>(c & 0xFF);
        }
    }
    std::string jpeg;
    EXPECT_NE(stbi_write_jpg_to_func(AppendBytes, &jpeg, width, height, 3, pixels.data(), 95), 0);
    // Without at least the two SOI bytes there is no place to insert a segment, which also covers
    // an encoder that wrote nothing.
    if (orientation == 0 || jpeg.size() < 2) {
        return jpeg;
    }
    // APP1 right after SOI: "Exif", a big-endian TIFF header and an IFD0
    // holding only the orientation.
    const unsigned char app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 0x2A, 0, 0, 0, 8,
                                  0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<unsigned char>(orientation),
                                  0, 0, 0, 0, 0, 0};
    return jpeg.substr(0, 2) + std::string(reinterpret_cast<const char*>(app1), sizeof app1) + jpeg.substr(2);
}

std::string CurrentWallpaper()
{
    char path[MAX_PATH + 1] = {};
    SystemParametersInfoA(SPI_GETDESKWALLPAPER, sizeof path, path, 0);
    return path;
}

void ShowWallpaper(const std::string& path)
{
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()), 0));
    // Reading the setting back proves that the desktop took this very path. A failed ASSERT leaves
    // only this function; the calling test runs on.
    ASSERT_EQ(CurrentWallpaper(), path);
}

std::string StoredWallpaper()
{
    char value[MAX_PATH + 1] = {};
    // One byte is held back so that the zero fill still ends the text when the registry data has
    // no terminator of its own.
    DWORD size = sizeof value - 1;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return "";
    }
    if (RegQueryValueExA(key, "Wallpaper", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) !=
        ERROR_SUCCESS) {
        // A failed query, such as one for a value too long for the buffer, may leave anything
        // there, so the text is emptied.
        value[0] = '\0';
    }
    RegCloseKey(key);
    return value;
}

void StoreWallpaper(const std::string& path)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Wallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
}

// The stored value is read here, so the keeper must be built before a test changes it.
WallpaperKeeper::WallpaperKeeper(const std::string& shown) : shown_(shown), stored_(StoredWallpaper()) {}

WallpaperKeeper::~WallpaperKeeper()
{
    SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(shown_.c_str()), 0);
    StoreWallpaper(stored_);
}

WallpaperRefused::WallpaperRefused()
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSessionDesktopKey, 0, nullptr, REG_OPTION_VOLATILE,
                        READ_CONTROL, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot open HKCU\\" << kSessionDesktopKey;
        return;
    }
    DWORD size = 0;
    // With no buffer this call only reports the size needed, which then sizes `saved`.
    RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    std::string saved(size, '\0');
    const bool read = size > 0 && RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, &saved[0], &size) ==
                                      ERROR_SUCCESS;
    RegCloseKey(key);
    ACL empty;
    SECURITY_DESCRIPTOR closed;
    // A DACL that is present but empty denies everyone, whereas a missing one would let everyone
    // in; hence TRUE together with an empty list.
    if (!read || !InitializeAcl(&empty, sizeof empty, ACL_REVISION) ||
        !InitializeSecurityDescriptor(&closed, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&closed, TRUE, &empty, FALSE) || !SetSessionKeyDacl(&closed)) {
        ADD_FAILURE() << "cannot close HKCU\\" << kSessionDesktopKey;
        return;
    }
    // Assigned last, so after any failure above Refusing() stays false and the destructor leaves
    // the key alone.
    saved_ = saved;
}

WallpaperRefused::~WallpaperRefused()
{
    if (Refusing()) {
        EXPECT_TRUE(SetSessionKeyDacl(reinterpret_cast<SECURITY_DESCRIPTOR*>(&saved_[0])))
            << "HKCU\\" << kSessionDesktopKey << " stays closed";
    }
}

namespace {

int64_t StoredRowBytes(int64_t width, int bits)
{
    // Rows are rounded up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, 16 bytes. The 64-bit width keeps huge test sizes from overflowing.
    return (width * bits + 31) / 32 * 4;
}

int Colours(int bits)
{
    return bits <= 8 ? 1 << bits : 0;
}

// The largest pixel block a crafted TDAT file asks for as it states.
constexpr int64_t kLargestBlock = int64_t{192} << 20;

}  // namespace

void WriteSparseBitmap(const std::string& path, LONG width, LONG height, int bits)
{
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    const DWORD tableBytes = static_cast<DWORD>(Colours(bits)) * 4;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info + tableBytes;
    // A negative height marks a top-down bitmap. It is widened before the sign changes, since the
    // lowest LONG has no positive counterpart.
    const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    // For 10 x -3 at 8 bits: 54 + 1024 table bytes + 3 rows of 12 = 1114. The file gets this full
    // length, while bfSize keeps only the low 32 bits.
    const int64_t total = file.bfOffBits + StoredRowBytes(width, bits) * rows;
    file.bfSize = static_cast<DWORD>(total);
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(bits);
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    bytes.append(tableBytes, '\x7F');
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    LARGE_INTEGER end;
    end.QuadPart = total;
    EXPECT_TRUE(WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle))
        << path;
    CloseHandle(handle);
}

std::string CraftedFixture(LONG width, LONG height, int bits)
{
    FixtureHeader header = {};
    std::memcpy(header.magic, "TDAT", 4);
    header.width = width;
    header.height = height;
    header.bitCount = static_cast<uint16_t>(bits);
    header.colours = static_cast<uint32_t>(Colours(bits));
    const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    const int64_t pixels = StoredRowBytes(width, bits) * rows;
    // Only the stated size is capped; no pixel bytes follow the colour table in the returned file.
    header.pixelBytes = static_cast<uint32_t>(pixels <= kLargestBlock ? pixels : UINT32_MAX);
    return std::string(reinterpret_cast<const char*>(&header), sizeof header) +
           std::string(header.colours * 4, '\x7F');
}
