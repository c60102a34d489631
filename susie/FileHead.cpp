/*
 * Zeroes the buffer before opening, so early returns and short reads leave zeros.
 */
#include "susie/FileHead.h"

int ReadFileHead(const char* path, BYTE* head)
{
    ZeroMemory(head, kSusieHeadSize);
    if (path == nullptr) {
        return 0;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_READONLY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD read = 0;
    // A failed read still returns 1, which reports only the opening.
    ReadFile(file, head, kSusieHeadSize, &read, nullptr);
    CloseHandle(file);
    return 1;
}
