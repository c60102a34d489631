#include "util/SmallFile.h"

#include <new>

#include "util/AtomicFile.h"

SmallFileResult ReadSmallFile(const char* path, DWORD maxBytes, std::string* text)
{
    text->clear();
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kSmallFileMissing
                                                                               : kSmallFileUnusable;
    }
    bool ok = false;
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size) && size.QuadPart <= maxBytes) {
        const DWORD bytes = static_cast<DWORD>(size.QuadPart);
        try {
            text->assign(bytes, '\0');
            DWORD read = 0;
            ok = bytes == 0 || (ReadFile(file, &(*text)[0], bytes, &read, nullptr) && read == bytes);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    CloseHandle(file);
    if (!ok) {
        text->clear();
        return kSmallFileUnusable;
    }
    return kSmallFileRead;
}

bool WriteTextToFile(HANDLE file, void* text)
{
    const std::string* bytes = static_cast<const std::string*>(text);
    return WriteAll(file, bytes->data(), static_cast<DWORD>(bytes->size()));
}
