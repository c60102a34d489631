#include "util/ModuleDirectory.h"

#include <windows.h>

#include "util/ExactName.h"
#include "util/MultibyteText.h"

int GetModuleDirectory(char* out)
{
    if (out == nullptr) {
        return 0;
    }
    // Asked in wide form: the ANSI form of a folder such as 한국 is "??",
    // which names nothing.
    wchar_t wideName[kPathBufferSize] = {};
    const DWORD length = GetModuleFileNameW(nullptr, wideName, kMaxPathChars);
    // A name that filled the buffer was cut short: its directory is unknown.
    if (length == 0 || length >= static_cast<DWORD>(kMaxPathChars)) {
        return 0;
    }
    char name[kPathBufferSize];
    if (!ExactPathSpelling(wideName, name)) {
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
