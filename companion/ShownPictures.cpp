#include "companion/ShownPictures.h"

#include <windows.h>

#include <new>

#include "app/MonitorMemory.h"

namespace {

// The path in wide form, each component by its long name where the file is
// still there to ask.
std::wstring LongWidePath(const char* ansi)
{
    wchar_t wide[MAX_PATH + 1] = {};
    if (MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, MAX_PATH + 1) == 0) {
        return std::wstring();
    }
    wchar_t longPath[1024];
    const DWORD length = GetLongPathNameW(wide, longPath, sizeof longPath / sizeof longPath[0]);
    if (length == 0 || length >= sizeof longPath / sizeof longPath[0]) {
        return wide;
    }
    return longPath;
}

}  // namespace

int ReadShownPaths(const char* dataDir, std::vector<std::wstring>* paths)
{
    paths->clear();
    std::vector<ShownPicture> shown;
    try {
        ReadMonitorMemory(dataDir, &shown);
        for (const ShownPicture& entry : shown) {
            paths->push_back(LongWidePath(entry.picture));
        }
    } catch (const std::bad_alloc&) {
        paths->clear();
    }
    return static_cast<int>(paths->size());
}

std::wstring FileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
