#include "util/WholeFile.h"

BYTE* ReadWholeFile(const char* path, SIZE_T maxBytes, SIZE_T* bytes)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    BYTE* data = nullptr;
    LARGE_INTEGER size = {};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && static_cast<ULONGLONG>(size.QuadPart) <= maxBytes) {
        const SIZE_T total = static_cast<SIZE_T>(size.QuadPart);
        data = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, total));
        SIZE_T done = 0;
        while (data != nullptr && done < total) {
            DWORD read = 0;
            if (!ReadFile(file, data + done, static_cast<DWORD>(total - done), &read, nullptr) || read == 0) {
                HeapFree(GetProcessHeap(), 0, data);
                data = nullptr;
            }
            done += read;
        }
        if (data != nullptr) {
            *bytes = total;
        }
    }
    CloseHandle(file);
    return data;
}
