#include "util/ModuleDirectory.h"

#include <windows.h>

#include "util/MultibyteText.h"

int GetModuleDirectory(char* out)
{
    if (out == nullptr) {
        return 0;
    }
    char name[kPathBufferSize] = {};
    const DWORD length = GetModuleFileNameA(nullptr, name, kMaxPathChars);
    // A name that filled the buffer was cut short: its directory is unknown.
    if (length == 0 || length >= static_cast<DWORD>(kMaxPathChars)) {
        return 0;
    }
    const int cut = FindLastSeparator(lstrlenA(name), name);
    if (cut <= 0) {
        return 0;
    }
    name[cut - 1] = '\0';
    lstrcpyA(out, name);
    return 1;
}
