#include "library/SkipNames.h"

#include <windows.h>

#include <new>

namespace {

bool SameText(const wchar_t* a, int aLength, const wchar_t* b, int bLength)
{
    // The invariant locale, so that a Turkish user's "I" matches "i" as
    // everyone else's does.
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a, aLength, b, bLength) == CSTR_EQUAL;
}

}  // namespace

bool ParseSkipNames(const char* list, SkipNames* names)
{
    names->whole.clear();
    names->starts.clear();
    try {
        std::wstring wide;
        const int length = MultiByteToWideChar(CP_ACP, 0, list, -1, nullptr, 0);
        if (length <= 1) {
            return true;
        }
        wide.resize(static_cast<size_t>(length));
        MultiByteToWideChar(CP_ACP, 0, list, -1, &wide[0], length);
        wide.resize(static_cast<size_t>(length - 1));
        size_t start = 0;
        while (start <= wide.size()) {
            size_t end = wide.find(L';', start);
            if (end == std::wstring::npos) {
                end = wide.size();
            }
            std::wstring name = wide.substr(start, end - start);
            const size_t first = name.find_first_not_of(L' ');
            name = first == std::wstring::npos ? std::wstring() : name.substr(first, name.find_last_not_of(L' ') - first + 1);
            if (!name.empty() && name.back() == L'*') {
                name.pop_back();
                if (!name.empty()) {
                    names->starts.push_back(name);
                }
            } else if (!name.empty()) {
                names->whole.push_back(name);
            }
            start = end + 1;
        }
    } catch (const std::bad_alloc&) {
        names->whole.clear();
        names->starts.clear();
        return false;
    }
    return true;
}

bool IsSkippedName(const SkipNames& names, const wchar_t* name)
{
    const int length = lstrlenW(name);
    for (const std::wstring& whole : names.whole) {
        if (SameText(name, length, whole.c_str(), static_cast<int>(whole.size()))) {
            return true;
        }
    }
    for (const std::wstring& start : names.starts) {
        const int startLength = static_cast<int>(start.size());
        if (length >= startLength && SameText(name, startLength, start.c_str(), startLength)) {
            return true;
        }
    }
    return false;
}
