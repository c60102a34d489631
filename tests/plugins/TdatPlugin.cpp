// Decodes the tests' own format TDAT (see FixtureFormat.h) into exactly the
// blocks the file describes, however wrong they are. Like careless real
// plug-ins it calls the progress callback without checking it for null.
// Exports what it did for the tests: FixtureIsSupportedCalls,
// FixtureLastHead, FixtureLastHandles and FixtureProgressCalls.
//
// It also crashes on command, as real plug-ins do on files they cannot
// decode: an entry point faults when the name it is given (the picture's
// path; for GetPluginInfo the module's own path) holds "fault-ENTRY-KIND",
// with ENTRY one of info, supported, pictureinfo, picture and KIND one of
// access (an access violation), divide (an integer division by zero) and
// illegal (an illegal instruction).
//
// Asked by IsSupported about a path that holds "report-errormode", it writes
// the host process's error mode in decimal to that path + ".mode".
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "susie/SusieApi.h"
#include "tests/plugins/FixtureFormat.h"
#include "tests/plugins/HeadRecorder.h"
#include "tests/plugins/PluginInfo.h"
#include "plugins/common/SusieResult.h"

namespace {

const char kInfoText[] = "fixture info";

HLOCAL lastInfo = nullptr;
HLOCAL lastPixels = nullptr;
HLOCAL lastText = nullptr;
int progressCalls = 0;

// A TDAT file opened for reading; closed on every way out.
class FixtureFile {
public:
    FixtureFile(LPCSTR path, LONG offset)
        : file_(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)),
          offset_(offset)
    {
    }
    ~FixtureFile()
    {
        if (file_ != INVALID_HANDLE_VALUE) {
            CloseHandle(file_);
        }
    }
    FixtureFile(const FixtureFile&) = delete;
    FixtureFile& operator=(const FixtureFile&) = delete;

    bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }

    // Reads up to `size` bytes at `at` (counted from the picture's offset);
    // returns how many there were.
    DWORD ReadAt(uint64_t at, void* out, DWORD size)
    {
        LARGE_INTEGER position;
        position.QuadPart = static_cast<LONGLONG>(offset_) + static_cast<LONGLONG>(at);
        if (!SetFilePointerEx(file_, position, nullptr, FILE_BEGIN)) {
            return 0;
        }
        DWORD total = 0;
        while (total < size) {
            DWORD got = 0;
            if (!ReadFile(file_, static_cast<BYTE*>(out) + total, size - total, &got, nullptr) || got == 0) {
                break;
            }
            total += got;
        }
        return total;
    }

    // Reads the header; 0 or a Susie error code.
    int ReadHeader(FixtureHeader* header)
    {
        if (!IsOpen()) {
            return kReadError;
        }
        if (ReadAt(0, header, sizeof *header) != sizeof *header ||
            std::memcmp(header->magic, "TDAT", 4) != 0) {
            return kUnknownFormat;
        }
        return 0;
    }

private:
    HANDLE file_;
    LONG offset_;
};

// Fills a fresh zeroed block with what fits of `head` and then of the
// `fileBytes` file bytes at `at`.
void FillBlock(HLOCAL block, const void* head, SIZE_T headBytes, FixtureFile& file, uint64_t at,
               uint64_t fileBytes)
{
    const SIZE_T size = LocalSize(block);
    BYTE* bytes = static_cast<BYTE*>(LocalLock(block));
    if (bytes == nullptr) {
        return;  // a block of size 0
    }
    const SIZE_T fromHead = headBytes < size ? headBytes : size;
    if (fromHead != 0) {
        std::memcpy(bytes, head, fromHead);
    }
    const SIZE_T room = size - fromHead;
    file.ReadAt(at, bytes + fromHead, static_cast<DWORD>(fileBytes < room ? fileBytes : room));
    LocalUnlock(block);
}

// Faults as `name` commands for `entry`, or returns.
void FaultOnCommand(const char* name, const char* entry)
{
    if (name == nullptr) {
        return;
    }
    char command[32] = "fault-";
    lstrcatA(command, entry);
    lstrcatA(command, "-");
    const char* found = std::strstr(name, command);
    if (found == nullptr) {
        return;
    }
    const char* kind = found + std::strlen(command);
    if (std::strncmp(kind, "access", 6) == 0) {
        // Through a volatile address, so that the compiler cannot see the
        // null store and put a trap instruction in its place.
        volatile UINT_PTR address = 8;
        *reinterpret_cast<volatile int*>(address) = 1;
    } else if (std::strncmp(kind, "divide", 6) == 0) {
        // In assembly: the compiler turns a division of a constant into
        // comparisons that never divide.
        __asm__ volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
    } else if (std::strncmp(kind, "illegal", 7) == 0) {
        __asm__ volatile("ud2");
    }
}

void ReportOnCommand(const char* path)
{
    if (path == nullptr || std::strstr(path, "report-errormode") == nullptr) {
        return;
    }
    char reportPath[MAX_PATH + 8];
    lstrcpynA(reportPath, path, MAX_PATH);
    lstrcatA(reportPath, ".mode");
    char text[16];
    const int length = wsprintfA(text, "%u", GetErrorMode());
    HANDLE file = CreateFileA(reportPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
        CloseHandle(file);
    }
}

int Progress(SusieProgressCallback progress, int done, LONG data)
{
    ++progressCalls;
    return progress(done, 1, data);
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI GetPluginInfo(int infoNumber, LPSTR buffer, int bufferSize)
{
    char self[MAX_PATH + 1] = {};
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&GetPluginInfo), &module);
    GetModuleFileNameA(module, self, MAX_PATH);
    FaultOnCommand(self, "info");
    return AnswerPluginInfo({"TDAT test pictures", "*.tdat", "TDAT file"}, infoNumber, buffer, bufferSize);
}

extern "C" __declspec(dllexport) int WINAPI IsSupported(LPCSTR path, DWORD data)
{
    FaultOnCommand(path, "supported");
    ReportOnCommand(path);
    return std::memcmp(RecordHead(data), "TDAT", 4) == 0 ? 1 : 0;
}

extern "C" __declspec(dllexport) int WINAPI GetPictureInfo(LPCSTR path, LONG offset, UINT flags,
                                                           SusiePictureInfo* info)
{
    FaultOnCommand(path, "pictureinfo");
    if ((flags & 7) != 0) {
        return kNotImplemented;
    }
    lastText = nullptr;
    FixtureFile file(path, offset);
    FixtureHeader header;
    const int read = file.ReadHeader(&header);
    if (read != 0) {
        return read;
    }
    SusiePictureInfo record = {};
    record.width = header.width;
    record.height = header.height;
    record.colorDepth = static_cast<SHORT>(header.bitCount);
    if ((header.flags & kFixtureInfoText) != 0) {
        HLOCAL text = LocalAlloc(LMEM_MOVEABLE, sizeof kInfoText);
        char* chars = text != nullptr ? static_cast<char*>(LocalLock(text)) : nullptr;
        if (chars == nullptr) {
            if (text != nullptr) {
                LocalFree(text);
            }
            return kOutOfMemory;
        }
        std::memcpy(chars, kInfoText, sizeof kInfoText);
        LocalUnlock(text);
        record.hInfo = text;
        lastText = text;
    }
    // The record is packed: leave the two bytes past it alone.
    std::memcpy(info, &record, offsetof(SusiePictureInfo, reserved));
    return 0;
}

extern "C" __declspec(dllexport) int WINAPI GetPicture(LPCSTR path, LONG offset, UINT flags,
                                                       HLOCAL* infoOut, HLOCAL* pixelsOut,
                                                       SusieProgressCallback progress, LONG data)
{
    FaultOnCommand(path, "picture");
    if ((flags & 7) != 0) {
        return kNotImplemented;
    }
    lastInfo = nullptr;
    lastPixels = nullptr;
    FixtureFile file(path, offset);
    FixtureHeader header;
    const int read = file.ReadHeader(&header);
    if (read != 0) {
        return read;
    }
    if (header.result != 0) {
        return header.result;
    }
    if (Progress(progress, 0, data) != 0) {
        return kCancelled;
    }

    BITMAPINFOHEADER bitmap = {};
    bitmap.biSize = sizeof bitmap;
    bitmap.biWidth = header.width;
    bitmap.biHeight = header.height;
    bitmap.biPlanes = 1;
    bitmap.biBitCount = header.bitCount;
    bitmap.biCompression = BI_RGB;
    bitmap.biClrUsed = header.colours;
    const uint64_t colourBytes = static_cast<uint64_t>(header.colours) * 4;
    const uint64_t infoBytes = header.infoBytes != 0 ? header.infoBytes : sizeof bitmap + colourBytes;
    if (infoBytes > MAXDWORD) {
        return kOutOfMemory;
    }
    HLOCAL info = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, static_cast<SIZE_T>(infoBytes));
    if (info == nullptr) {
        return kOutOfMemory;
    }
    HLOCAL pixels = nullptr;
    if ((header.flags & kFixtureNoPixels) == 0) {
        pixels = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, header.pixelBytes);
        if (pixels == nullptr) {
            LocalFree(info);
            return kOutOfMemory;
        }
    }
    lastInfo = info;
    lastPixels = pixels;

    // The colour table follows the header in the file and in the block.
    FillBlock(info, &bitmap, sizeof bitmap, file, sizeof header, colourBytes);
    if (pixels != nullptr) {
        FillBlock(pixels, nullptr, 0, file, sizeof header + colourBytes, header.pixelBytes);
    }

    if (Progress(progress, 1, data) != 0) {
        LocalFree(info);
        if (pixels != nullptr) {
            LocalFree(pixels);
        }
        return kCancelled;
    }
    *infoOut = info;
    *pixelsOut = pixels;
    return 0;
}

// The blocks GetPicture and the text GetPictureInfo allocated last, each
// null when that call allocated none.
extern "C" __declspec(dllexport) void WINAPI FixtureLastHandles(HLOCAL* info, HLOCAL* pixels, HLOCAL* text)
{
    *info = lastInfo;
    *pixels = lastPixels;
    *text = lastText;
}

// How many times GetPicture called the progress callback since the DLL was
// loaded.
extern "C" __declspec(dllexport) int WINAPI FixtureProgressCalls(void)
{
    return progressCalls;
}

static_assert(std::is_same_v<decltype(&GetPluginInfo), SusieGetPluginInfo>, "Susie signature");
static_assert(std::is_same_v<decltype(&IsSupported), SusieIsSupported>, "Susie signature");
static_assert(std::is_same_v<decltype(&GetPictureInfo), SusieGetPictureInfo>, "Susie signature");
static_assert(std::is_same_v<decltype(&GetPicture), SusieGetPicture>, "Susie signature");
