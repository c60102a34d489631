// Stands in for the program as the companion's child: reads behaviour.txt
// beside itself, then appends its start (tick, process id, arguments) to
// children.txt beside it, so that a test that has seen the start may rewrite
// behaviour.txt for the next child at once; then does what it read: "crash" ends it by an access
// violation, "hang" never ends, "slow" ends after two seconds, "wait" ends
// once the event Local\\Velmora.Test.Release is set; else it ends at once
// with code 0.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

LONG WINAPI EndByTheFault(EXCEPTION_POINTERS*)
{
    // The process ends with the fault's code, as after a crash, without a
    // debugger's window.
    return EXCEPTION_EXECUTE_HANDLER;
}

void Beside(const char* name, char* path)
{
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    char* slash = std::strrchr(path, '\\');
    lstrcpyA(slash != nullptr ? slash + 1 : path, name);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    const DWORD started = GetTickCount();
    char path[MAX_PATH + 32];
    Beside("behaviour.txt", path);
    char behaviour[16] = {};
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD read = 0;
        ReadFile(file, behaviour, sizeof behaviour - 1, &read, nullptr);
        CloseHandle(file);
    }
    Beside("children.txt", path);
    char line[512];
    const int length = std::snprintf(line, sizeof line, "%lu %lu %s\r\n", started, GetCurrentProcessId(),
                                     commandLine);
    HANDLE log = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(log, line, static_cast<DWORD>(length), &written, nullptr);
        CloseHandle(log);
    }
    if (std::strncmp(behaviour, "crash", 5) == 0) {
        SetUnhandledExceptionFilter(EndByTheFault);
        *static_cast<volatile int*>(nullptr) = 1;
    } else if (std::strncmp(behaviour, "hang", 4) == 0) {
        Sleep(INFINITE);
    } else if (std::strncmp(behaviour, "slow", 4) == 0) {
        Sleep(2000);
    } else if (std::strncmp(behaviour, "wait", 4) == 0) {
        HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, "Local\\Velmora.Test.Release");
        if (release != nullptr) {
            WaitForSingleObject(release, INFINITE);
            CloseHandle(release);
        }
    }
    return 0;
}
