// Decodes the tests' own format TDAT (see FixtureFormat.h) into exactly the
// blocks the file describes, however wrong they are. Like careless real
// plug-ins it calls the progress callback without checking it for null.
// Exports what it did for the tests: FixtureIsSupportedCalls,
// FixtureLastHead, FixtureLastHandles and FixtureProgressCalls.
//
// It also fails on command, the ways real plug-ins do on files they cannot
// decode: an entry point misbehaves when the name it is given (the picture's
// path; for GetPluginInfo and DllMain the module's own path) holds
// "fault-ENTRY-KIND", with ENTRY one of attach, detach (DllMain, on loading
// and unloading), threadattach, threaddetach (DllMain, as a thread starts or
// ends while the module is loaded), info, supported, pictureinfo, picture and
// KIND one of
//   access, read     an access violation writing, reading
//   divide           an integer division by zero
//   illegal, privileged  an illegal, a privileged instruction
//   int3             a breakpoint left in
//   delphi, msvc     a non-continuable exception as Delphi's and MSVC's run
//                    times raise them, unhandled
//   overflow         a stack overflow by recursion
//   guardpage        a touch of a guard page
//   x87, sse         a division by zero with that unit's exception unmasked
//   hang             a call that never returns
//   late             a call that raises the manual-reset event named
//                    "VelmoraFixtureWaiting-PID" (PID: the process id),
//                    waits for "VelmoraFixtureLate-PID" and then
//                    does its work, writing its out-parameters, and raises
//                    "VelmoraFixtureWritten-PID" once they are written
//   throw            a C++ exception let out of the entry point, which
//                    MinGW's unwinding cannot take past the host's frames:
//                    the run time ends the process (exit code 3)
//   exit, abort      the process ended by ExitProcess(5), by abort()
//   modes            the x87 control word and MXCSR changed as Delphi
//                    leaves them; the call then succeeds
//   catch            an exception raised and caught by the plug-in itself;
//                    the call then succeeds
//
// Asked by IsSupported about a path that holds "report-errormode", it writes
// the host process's error mode in decimal to that path + ".mode"; about one
// that holds "report-modes", the x87 control word, MXCSR and the direction
// flag it was called with, in hexadecimal, to that path + ".modes". A module
// whose name holds "log-calls" appends the name of every entry point called
// to its own path + ".calls", one per line; one whose name holds "log-paths"
// does the same with a tab and the path it was given after each name; one
// whose name holds "log-threads" appends "attach" or "detach" to its own path
// + ".threads" whenever DllMain is called as a thread starts or ends.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <csetjmp>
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

char selfPath[MAX_PATH + 1];

// Writes `length` bytes of `text` to the file `path` + `suffix`, appending
// or replacing it.
void WriteBeside(const char* path, const char* suffix, const char* text, int length, bool append)
{
    char target[MAX_PATH + 16];
    lstrcpynA(target, path, MAX_PATH);
    lstrcatA(target, suffix);
    HANDLE file = CreateFileA(target, append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
        CloseHandle(file);
    }
}

void LogCall(const char* entry, LPCSTR path = nullptr)
{
    char line[MAX_PATH + 40];
    int length = 0;
    if (std::strstr(selfPath, "log-paths") != nullptr && path != nullptr) {
        length = wsprintfA(line, "%s\t%.260s\n", entry, path);
    } else if (std::strstr(selfPath, "log-calls") != nullptr) {
        length = wsprintfA(line, "%s\n", entry);
    } else {
        return;
    }
    WriteBeside(selfPath, ".calls", line, length, true);
}

// A thread that starts or ends while the module is loaded is called so.
void LogThreadCall(const char* line)
{
    if (std::strstr(selfPath, "log-threads") != nullptr) {
        WriteBeside(selfPath, ".threads", line, lstrlenA(line), true);
    }
}

// Deep enough for any stack; the test keeps the compiler from seeing that
// it never ends.
__attribute__((noinline)) int Recurse(int depth)
{
    volatile char block[1024];
    block[0] = static_cast<char>(depth);
    if (depth < 0) {
        return 0;
    }
    return Recurse(depth + 1) + block[0];
}

constexpr DWORD kOwnException = 0xE0000042u;
jmp_buf caught;

// As a compiler's catch does: take our own exception, unwind to our frame.
EXCEPTION_DISPOSITION __cdecl CatchOwn(EXCEPTION_RECORD* exception, void*, CONTEXT*, void*)
{
    if ((exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0 ||
        exception->ExceptionCode != kOwnException) {
        return ExceptionContinueSearch;
    }
    longjmp(caught, 1);
}

struct OwnRecord {
    OwnRecord* next;
    void* handler;
};

__attribute__((noinline)) void RaiseAndCatch()
{
    OwnRecord record = {nullptr, reinterpret_cast<void*>(&CatchOwn)};
    __asm__ volatile("movl %%fs:0, %0" : "=r"(record.next));
    __asm__ volatile("movl %0, %%fs:0" ::"r"(&record) : "memory");
    if (setjmp(caught) == 0) {
        RaiseException(kOwnException, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    }
    __asm__ volatile("movl %0, %%fs:0" ::"r"(record.next) : "memory");
    // And a C++ exception of the plug-in's own.
    try {
        throw 42;
    } catch (int) {
    }
}

// The manual-reset event `prefix`-PID, made by whichever side asks first.
HANDLE LateEvent(const char* prefix)
{
    char name[64];
    wsprintfA(name, "%s-%lu", prefix, GetCurrentProcessId());
    return CreateEventA(nullptr, TRUE, FALSE, name);
}

void Misbehave(const char* kind)
{
    if (std::strncmp(kind, "access", 6) == 0) {
        // Through a volatile address, so that the compiler cannot see the
        // null store and put a trap instruction in its place.
        volatile UINT_PTR address = 8;
        *reinterpret_cast<volatile int*>(address) = 1;
    } else if (std::strncmp(kind, "read", 4) == 0) {
        volatile UINT_PTR address = 16;
        static_cast<void>(*reinterpret_cast<volatile int*>(address));
    } else if (std::strncmp(kind, "divide", 6) == 0) {
        // In assembly: the compiler turns a division of a constant into
        // comparisons that never divide.
        __asm__ volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
    } else if (std::strncmp(kind, "illegal", 7) == 0) {
        __asm__ volatile("ud2");
    } else if (std::strncmp(kind, "privileged", 10) == 0) {
        __asm__ volatile("hlt");
    } else if (std::strncmp(kind, "int3", 4) == 0) {
        __asm__ volatile("int3");
    } else if (std::strncmp(kind, "delphi", 6) == 0) {
        const ULONG_PTR arguments[7] = {};
        RaiseException(0x0EEDFADEu, EXCEPTION_NONCONTINUABLE, 7, arguments);
    } else if (std::strncmp(kind, "msvc", 4) == 0) {
        const ULONG_PTR arguments[3] = {0x19930520u, 0, 0};
        RaiseException(0xE06D7363u, EXCEPTION_NONCONTINUABLE, 3, arguments);
    } else if (std::strncmp(kind, "overflow", 8) == 0) {
        Recurse(1);
    } else if (std::strncmp(kind, "guardpage", 9) == 0) {
        void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE | PAGE_GUARD);
        static_cast<void>(*static_cast<volatile char*>(page));
    } else if (std::strncmp(kind, "x87", 3) == 0) {
        __asm__ volatile(
            "subl $4, %%esp\n\tfnstcw (%%esp)\n\tandw $0xFFFB, (%%esp)\n\tfldcw (%%esp)\n\taddl $4, %%esp\n\t"
            "fld1\n\tfldz\n\tfdivrp\n\tfwait\n\tfstp %%st(0)" ::: "memory");
    } else if (std::strncmp(kind, "sse", 3) == 0) {
        __asm__ volatile(
            "subl $4, %%esp\n\tstmxcsr (%%esp)\n\tandl $0xFFFFFDFF, (%%esp)\n\tldmxcsr (%%esp)\n\taddl $4, %%esp\n\t"
            "movl $1, %%eax\n\tcvtsi2ss %%eax, %%xmm0\n\txorps %%xmm1, %%xmm1\n\tdivss %%xmm1, %%xmm0" ::
                : "eax", "memory");
    } else if (std::strncmp(kind, "hang", 4) == 0) {
        for (;;) {
            Sleep(1000);
        }
    } else if (std::strncmp(kind, "late", 4) == 0) {
        HANDLE waiting = LateEvent("VelmoraFixtureWaiting");
        SetEvent(waiting);
        CloseHandle(waiting);
        HANDLE go = LateEvent("VelmoraFixtureLate");
        WaitForSingleObject(go, INFINITE);
        CloseHandle(go);
    } else if (std::strncmp(kind, "throw", 5) == 0) {
        throw 42;
    } else if (std::strncmp(kind, "exit", 4) == 0) {
        ExitProcess(5);
    } else if (std::strncmp(kind, "abort", 5) == 0) {
        abort();
    } else if (std::strncmp(kind, "modes", 5) == 0) {
        // Delphi's Default8087CW and DefaultMXCSR: invalid, zero divide and
        // overflow unmasked.
        __asm__ volatile(
            "subl $4, %%esp\n\tmovl $0x1332, (%%esp)\n\tfldcw (%%esp)\n\tmovl $0x1900, (%%esp)\n\t"
            "ldmxcsr (%%esp)\n\taddl $4, %%esp" ::: "memory");
    } else if (std::strncmp(kind, "catch", 5) == 0) {
        RaiseAndCatch();
    }
}

// Misbehaves as `name` commands for `entry`, or returns.
void FaultOnCommand(const char* name, const char* entry)
{
    if (name == nullptr) {
        return;
    }
    char command[32] = "fault-";
    lstrcatA(command, entry);
    lstrcatA(command, "-");
    const char* found = std::strstr(name, command);
    if (found != nullptr) {
        Misbehave(found + std::strlen(command));
    }
}

// After a late call wrote its out-parameters, says so.
void ReportLateWrite(const char* name, const char* entry)
{
    char command[32] = "fault-";
    lstrcatA(command, entry);
    lstrcatA(command, "-late");
    if (name != nullptr && std::strstr(name, command) != nullptr) {
        HANDLE written = LateEvent("VelmoraFixtureWritten");
        SetEvent(written);
        CloseHandle(written);
    }
}

void ReportModes(const char* path)
{
    unsigned short control = 0;
    unsigned int mxcsr = 0;
    unsigned int flags = 0;
    __asm__ volatile("fnstcw %0\n\tstmxcsr %1\n\tpushfl\n\tpopl %2" : "=m"(control), "=m"(mxcsr), "=r"(flags));
    char text[64];
    const int length = wsprintfA(text, "%04x %08x %u", control, mxcsr, (flags >> 10) & 1);
    WriteBeside(path, ".modes", text, length, false);
}

void ReportOnCommand(const char* path)
{
    if (path == nullptr) {
        return;
    }
    if (std::strstr(path, "report-modes") != nullptr) {
        ReportModes(path);
    }
    if (std::strstr(path, "report-errormode") != nullptr) {
        char text[16];
        const int length = wsprintfA(text, "%u", GetErrorMode());
        WriteBeside(path, ".mode", text, length, false);
    }
}

int Progress(SusieProgressCallback progress, int done, LONG data)
{
    ++progressCalls;
    return progress(done, 1, data);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        GetModuleFileNameA(instance, selfPath, MAX_PATH);
        FaultOnCommand(selfPath, "attach");
        break;
    case DLL_PROCESS_DETACH:
        FaultOnCommand(selfPath, "detach");
        break;
    case DLL_THREAD_ATTACH:
        LogThreadCall("attach\n");
        FaultOnCommand(selfPath, "threadattach");
        break;
    case DLL_THREAD_DETACH:
        LogThreadCall("detach\n");
        FaultOnCommand(selfPath, "threaddetach");
        break;
    }
    return TRUE;
}

extern "C" __declspec(dllexport) int WINAPI GetPluginInfo(int infoNumber, LPSTR buffer, int bufferSize)
{
    LogCall("GetPluginInfo");
    FaultOnCommand(selfPath, "info");
    const int answer =
        AnswerPluginInfo({"TDAT test pictures", "*.tdat", "TDAT file"}, infoNumber, buffer, bufferSize);
    ReportLateWrite(selfPath, "info");
    return answer;
}

extern "C" __declspec(dllexport) int WINAPI IsSupported(LPCSTR path, DWORD data)
{
    LogCall("IsSupported", path);
    FaultOnCommand(path, "supported");
    ReportOnCommand(path);
    return std::memcmp(RecordHead(data), "TDAT", 4) == 0 ? 1 : 0;
}

extern "C" __declspec(dllexport) int WINAPI GetPictureInfo(LPCSTR path, LONG offset, UINT flags,
                                                           SusiePictureInfo* info)
{
    LogCall("GetPictureInfo", path);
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
    ReportLateWrite(path, "pictureinfo");
    return 0;
}

extern "C" __declspec(dllexport) int WINAPI GetPicture(LPCSTR path, LONG offset, UINT flags,
                                                       HLOCAL* infoOut, HLOCAL* pixelsOut,
                                                       SusieProgressCallback progress, LONG data)
{
    LogCall("GetPicture", path);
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
    ReportLateWrite(path, "picture");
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
