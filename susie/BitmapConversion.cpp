// CSusiePlugin::SaveAsBitmap: a picture decoded by a plug-in, written as a
// BMP file.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "susie/SusiePlugin.h"
#include "util/MultibyteText.h"

static_assert(sizeof(BITMAPFILEHEADER) == 14, "BMP file header is packed");

namespace {

constexpr DWORD kTemporaryAttempts = 16;

// Some plug-ins call the progress callback without checking it for null.
int WINAPI ContinueDecoding(int, int, LONG)
{
    return 0;
}

bool WriteAll(HANDLE file, const void* data, DWORD size)
{
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

// The bytes of pixel rows that `header` declares, or -1 when the arithmetic
// is meaningless (negative width) or too large for a BMP file.
int64_t DeclaredPixelBytes(const BITMAPINFOHEADER& header)
{
    if (header.biWidth < 0) {
        return -1;
    }
    const int64_t rowBytes = ((static_cast<int64_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    const int64_t height = header.biHeight;
    const int64_t rows = height < 0 ? -height : height;
    if (rowBytes != 0 && rows > INT64_C(0xFFFFFFFF) / rowBytes) {
        return -1;
    }
    return rowBytes * rows;
}

// Creates a new file in `directory` (with its trailing backslash, or ".")
// under a name of eight characters, no longer than "convert.bmp", so that
// it can be made wherever the target fits; its path goes to `temporary`.
HANDLE CreateTemporaryFile(const char* directory, char* temporary)
{
    const DWORD seed = GetCurrentProcessId() * 0x10001u ^ GetTickCount();
    for (DWORD attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        char name[16];
        wsprintfA(name, "~cv%05lX", static_cast<unsigned long>((seed + attempt) & 0xFFFFFu));
        if (JoinPath(directory, name, temporary) == 0) {
            return INVALID_HANDLE_VALUE;
        }
        HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// Writes the file beside the target and moves it over the target only when
// it is complete, so that a failure never leaves a truncated target.
int WriteBitmapFile(const char* target, const BITMAPFILEHEADER& fileHeader, const BYTE* info, DWORD infoBytes,
                    const BYTE* pixels, DWORD pixelBytes)
{
    // The temporary file goes into the target's folder, which a cut copy of
    // a longer path would not name.
    if (lstrlenA(target) > kMaxPathChars) {
        return -1;
    }
    // A move may replace a read-only file, which writing in place could not.
    const DWORD attributes = GetFileAttributesA(target);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return -1;
    }
    char directory[kPathBufferSize];
    CopyPath(target, directory);
    // The cut keeps the separator, so that a drive root stays "C:\".
    const int cut = FindLastSeparator(lstrlenA(directory), directory);
    if (cut > 0) {
        directory[cut] = '\0';
    } else {
        lstrcpyA(directory, ".");
    }
    char temporary[kPathBufferSize];
    HANDLE file = CreateTemporaryFile(directory, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        return -1;
    }
    const bool written = WriteAll(file, &fileHeader, sizeof fileHeader) && WriteAll(file, info, infoBytes) &&
                         WriteAll(file, pixels, pixelBytes) && FlushFileBuffers(file);
    CloseHandle(file);
    if (!written || !MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temporary);
        return -1;
    }
    return 0;
}

int WriteDecodedPicture(const char* target, HLOCAL infoHandle, HLOCAL pixelHandle)
{
    const BYTE* info = static_cast<const BYTE*>(LocalLock(infoHandle));
    const BYTE* pixels = static_cast<const BYTE*>(LocalLock(pixelHandle));
    const SIZE_T infoBytes = LocalSize(infoHandle);
    const SIZE_T pixelBlockBytes = LocalSize(pixelHandle);

    int result = -1;
    if (info != nullptr && pixels != nullptr && infoBytes >= sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER header;
        std::memcpy(&header, info, sizeof header);
        const int64_t pixelBytes = DeclaredPixelBytes(header);
        const int64_t fileBytes = static_cast<int64_t>(sizeof(BITMAPFILEHEADER)) + infoBytes + pixelBytes;
        // The rows that the header declares must lie within the pixel block.
        if (pixelBytes >= 0 && pixelBytes <= static_cast<int64_t>(pixelBlockBytes) &&
            fileBytes <= INT64_C(0xFFFFFFFF)) {
            BITMAPFILEHEADER fileHeader = {};
            fileHeader.bfType = 0x4D42;  // "BM"
            fileHeader.bfSize = static_cast<DWORD>(fileBytes);
            fileHeader.bfOffBits = static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + infoBytes);
            result = WriteBitmapFile(target, fileHeader, info, static_cast<DWORD>(infoBytes), pixels,
                                     static_cast<DWORD>(pixelBytes));
        }
    }
    if (info != nullptr) {
        LocalUnlock(infoHandle);
    }
    if (pixels != nullptr) {
        LocalUnlock(pixelHandle);
    }
    return result;
}

}  // namespace

int CSusiePlugin::SaveAsBitmap(const char* source, const char* target)
{
    if (getPicture == nullptr || target == nullptr) {
        return -1;
    }
    if (IsSupportedFile(source) == 0) {
        return -1;
    }
    HLOCAL infoHandle = nullptr;
    HLOCAL pixelHandle = nullptr;
    const int code = CallGetPicture(source, 0, 0, &infoHandle, &pixelHandle, ContinueDecoding, 0);
    // After an error or a fault the handles may name blocks the plug-in
    // freed already: nothing is freed then.
    if (code != 0) {
        return code;
    }
    const int result = WriteDecodedPicture(target, infoHandle, pixelHandle);
    if (infoHandle != nullptr) {
        LocalFree(infoHandle);
    }
    if (pixelHandle != nullptr) {
        LocalFree(pixelHandle);
    }
    return result;
}
