/*
 * Builds a directory tree of bitmaps, PNGs, JPEGs and text files on disk and reuses it on later
 * runs. PrepareTree first looks for a marker file; without a matching one it lists the
 * directories, creates them, has WriteFiles fill them and writes the marker last, so a tree broken
 * off halfway is made again. What a file holds and is called follows from its index alone, so the
 * same arguments give the same files.
 */
#include "bench/PictureTree.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace {

constexpr int kFanOut = 3;
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr int kHeadBytes = 2048;

// Directory names by level below the top; the second level has Japanese
// names, as a Japanese user's tree would.
const char* const kLevelNames[kTreeDepth - 1] = {"album%d", "写真%d", "set%d", "part%d"};

// Lists each parent ahead of its children, which PrepareTree relies on since CreateDirectoryA
// makes one level at a time. For a kTreeDepth of 5, a start at level 0 gives 1 + 3 + 9 + 27 + 81 =
// 121 directories, a start at level 1 gives 40.
void AddDirectories(const std::string& dir, int level, std::vector<std::string>* dirs)
{
    dirs->push_back(dir);
    if (level == kTreeDepth - 1) {
        return;
    }
    for (int i = 1; i <= kFanOut; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, kLevelNames[level], i);
        AddDirectories(dir + "\\" + name, level + 1, dirs);
    }
}

// stb_image_write hands over its output in pieces, so each call must add to the string, not
// replace it.
void AppendBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

std::string EncodedPicture(bool png)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(kPictureWidth) * kPictureHeight * 3);
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            unsigned char* pixel = &rgb[(static_cast<size_t>(y) * kPictureWidth + x) * 3];
            pixel[0] = static_cast<unsigned char>(x * 255 / kPictureWidth);
            pixel[1] = static_cast<unsigned char>(y * 255 / kPictureHeight);
            pixel[2] = 0x80;
        }
    }
    std::string bytes;
    if (png) {
        stbi_write_png_to_func(AppendBytes, &bytes, kPictureWidth, kPictureHeight, 3, rgb.data(),
                               kPictureWidth * 3);
    } else {
        stbi_write_jpg_to_func(AppendBytes, &bytes, kPictureWidth, kPictureHeight, 3, rgb.data(), 85);
    }
    return bytes;
}

// The headers and first pixel rows of a 24-bit bitmap, and its full size.
std::string BitmapHead(LONG width, LONG height, BYTE shade, DWORD* fileBytes)
{
    // Rows fill whole units of 4 bytes: a width of 800 gives (19200 + 31) / 32 = 600 units, so
    // 2400 bytes.
    const DWORD rowBytes = ((static_cast<DWORD>(width) * 24 + 31) / 32) * 4;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + rowBytes * static_cast<DWORD>(height);
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = rowBytes * static_cast<DWORD>(height);
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    // The headers take 54 bytes and leave 1994 for the shade, less than one row of 2400. The full
    // size, 1440054 for 800 x 600, goes back through fileBytes for WriteTreeFile to extend the
    // file to.
    bytes.resize(kHeadBytes, static_cast<char>(shade));
    *fileBytes = file.bfSize;
    return bytes;
}

// Writes `bytes` as the file `path`; `fileBytes` larger than that extends
// the file with a sparse tail of zeros.
bool WriteTreeFile(const std::string& path, const std::string& bytes, DWORD fileBytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    if (ok && fileBytes > bytes.size()) {
        // Moves the end of the file without writing the bytes between. The cast to LONG limits
        // fileBytes to below 2 GB.
        ok = SetFilePointer(file, static_cast<LONG>(fileBytes), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
             SetEndOfFile(file);
    }
    CloseHandle(file);
    return ok;
}

bool IsFinished(const std::string& marker, int fileCount)
{
    // Zeroed and read one byte short, so that atoi finds a terminator; a failed read leaves an
    // empty text, which counts as 0.
    char text[32] = {};
    HANDLE file = CreateFileA(marker.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD read = 0;
    ReadFile(file, text, sizeof text - 1, &read, nullptr);
    CloseHandle(file);
    return std::atoi(text) == fileCount;
}

// Writes the files `first` to `first + count - 1` of a tree, spread evenly
// among `dirs`; the index picks the kind and the name.
bool WriteFiles(const std::vector<std::string>& dirs, int first, int count)
{
    const std::string png = EncodedPicture(true);
    const std::string jpeg = EncodedPicture(false);
    const std::string text = "撮影メモ\r\n";
    for (int i = first; i < first + count; ++i) {
        const std::string& where = dirs[static_cast<size_t>(i) % dirs.size()];
        // Of 20 files in a row, 12 are bitmaps, 3 PNGs, 3 JPEGs and 2 text files.
        const int kind = i % 20;
        char name[32];
        std::string bytes;
        DWORD fileBytes = 0;
        if (kind < 12) {
            const bool desktop = kind % 2 == 0;
            std::snprintf(name, sizeof name, "wall%05d.bmp", i);
            // The shade is the low byte of the index: file 300 has kind 0, so it is 1024 x 768
            // with shade 44.
            bytes = BitmapHead(desktop ? 1024 : 800, desktop ? 768 : 600, static_cast<BYTE>(i), &fileBytes);
        } else if (kind < 15) {
            std::snprintf(name, sizeof name, "shot%05d.png", i);
            bytes = png;
        } else if (kind < 18) {
            // Cameras name their files in capitals; some tools write .jpeg.
            std::snprintf(name, sizeof name, kind == 17 ? "img_%05d.jpeg" : "IMG_%05d.JPG", i);
            bytes = jpeg;
        } else {
            std::snprintf(name, sizeof name, kind == 18 ? "memo%05d.txt" : "desk%05d.ini", i);
            bytes = text;
        }
        if (!WriteTreeFile(where + "\\" + name, bytes, fileBytes)) {
            std::printf("tree: cannot write %s\\%s (error %lu)\n", where.c_str(), name, GetLastError());
            return false;
        }
    }
    return true;
}

// Makes the tree at `dir` as a whole (`partCount` 0) or as `partCount`
// sub-trees of it, each holding its share of the files.
int PrepareTree(const char* dir, int fileCount, int partCount)
{
    // Stands next to the tree, not in it, so a walk of the tree does not meet it.
    const std::string marker = std::string(dir) + ".done";
    if (IsFinished(marker, fileCount)) {
        std::printf("tree: %s (made earlier)\n", dir);
        return 1;
    }
    const DWORD start = GetTickCount();
    std::vector<std::vector<std::string>> parts;
    if (partCount == 0) {
        parts.emplace_back();
        AddDirectories(dir, 0, &parts.back());
    } else {
        // No part's list holds the top directory, so it has to be made before them. One that
        // already exists is accepted, which lets a broken-off run start again.
        if (!CreateDirectoryA(dir, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            std::printf("tree: cannot create %s (error %lu)\n", dir, GetLastError());
            return 0;
        }
        for (int part = 1; part <= partCount; ++part) {
            char name[32];
            std::snprintf(name, sizeof name, kLevelNames[0], part);
            parts.emplace_back();
            // Starting at level 1 keeps the depth and names of a whole tree, while the number of
            // parts need not equal kFanOut.
            AddDirectories(std::string(dir) + "\\" + name, 1, &parts.back());
        }
    }
    size_t dirCount = 0;
    for (const std::vector<std::string>& dirs : parts) {
        for (const std::string& path : dirs) {
            if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
                std::printf("tree: cannot create %s (error %lu)\n", path.c_str(), GetLastError());
                return 0;
            }
        }
        dirCount += dirs.size();
    }
    // Indexes run on from part to part: 50000 files in 4 parts give shares of 12500, and the third
    // part starts at 25000, so no two parts use the same file name.
    const int share = fileCount / static_cast<int>(parts.size());
    for (size_t part = 0; part < parts.size(); ++part) {
        if (!WriteFiles(parts[part], static_cast<int>(part) * share, share)) {
            return 0;
        }
    }
    char count[32];
    std::snprintf(count, sizeof count, "%d\n", fileCount);
    if (!WriteTreeFile(marker, count, 0)) {
        std::printf("tree: cannot write %s\n", marker.c_str());
        return 0;
    }
    std::printf("tree: %s, %d files in %u directories, made in %.1f s\n", dir, share * static_cast<int>(parts.size()),
                static_cast<unsigned>(dirCount + (partCount == 0 ? 0 : 1)), (GetTickCount() - start) / 1000.0);
    return 1;
}

}  // namespace

// A partCount of 0 asks for one tree with its files spread over all levels, the top included.
int PreparePictureTree(const char* dir, int fileCount)
{
    return PrepareTree(dir, fileCount, 0);
}

// With partCount above 0 the top directory holds the sub-trees and gets no files of its own.
int PrepareSplitPictureTree(const char* dir, int partCount, int fileCount)
{
    return PrepareTree(dir, fileCount, partCount);
}
