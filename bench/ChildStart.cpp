// child-start: stands in for the companion's change run and writes down when
// it started, "tick process-id" appended to child-starts.txt beside it.
#include <windows.h>

#include <cstdio>
#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const DWORD tick = GetTickCount();
    char path[MAX_PATH + 32];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    char* slash = std::strrchr(path, '\\');
    lstrcpyA(slash != nullptr ? slash + 1 : path, "child-starts.txt");
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%lu %lu\r\n", tick, GetCurrentProcessId());
    HANDLE log = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(log, line, static_cast<DWORD>(length), &written, nullptr);
        CloseHandle(log);
    }
    return 0;
}
