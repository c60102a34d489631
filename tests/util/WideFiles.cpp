/*
 * Creates, writes and identifies files through the wide Windows functions, for tests whose names
 * ANSI text cannot hold. The creating helpers report errors as fatal test failures, the path
 * helpers return an empty text, and SameFile returns false.
 */
#include "tests/util/WideFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes over the handle and closes it whether or not the query succeeds, so callers can pass the
// result of CreateFile directly.
bool FileId(HANDLE file, BY_HANDLE_FILE_INFORMATION* info)
{
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const BOOL ok = GetFileInformationByHandle(file, info);
    CloseHandle(file);
    return ok != 0;
}

// Folders open only with FILE_FLAG_BACKUP_SEMANTICS.
constexpr DWORD kOpenAnything = FILE_FLAG_BACKUP_SEMANTICS;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

std::string Utf8(const std::wstring& wide)
{
    // The length includes the terminator because the input length is -1: "é" gives 3. On failure
    // it is 0, and the one zero byte in the vector yields an empty text.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> text(length > 0 ? length : 1);
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
    return text.data();
}

void MakeDirW(const std::wstring& path)
{
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        << "cannot create " << Utf8(path) << " (error " << GetLastError() << ")";
}

void WriteBytesW(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create " << Utf8(path);
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // Closed before the assertion, which returns from the function when it fails.
    CloseHandle(file);
    ASSERT_TRUE(ok && written == bytes.size()) << "cannot write " << Utf8(path);
}

std::string ShortPathOf(const std::wstring& path)
{
    wchar_t shortPath[MAX_PATH + 1] = {};
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH + 1);
    // On success the length excludes the terminator; a larger value is the size a bigger buffer
    // would need.
    if (length == 0 || length > MAX_PATH) {
        return "";
    }
    std::string ansi;
    for (const wchar_t* c = shortPath; *c != L'\0'; ++c) {
        // A part without a short name comes back in its long form, which may not be ASCII.
        // Refusing it keeps the cast below lossless.
        if (*c >= 0x80) {
            return "";
        }
        ansi += static_cast<char>(*c);
    }
    return ansi;
}

std::wstring LongPathOf(const std::string& ansiPath)
{
    const std::wstring wide = Widen(ansiPath);
    wchar_t longPath[1024] = {};
    const DWORD length = GetLongPathNameW(wide.c_str(), longPath, 1024);
    if (length == 0 || length >= 1024) {
        return L"";
    }
    return longPath;
}

bool SameFile(const std::string& ansiPath, const std::wstring& widePath)
{
    BY_HANDLE_FILE_INFORMATION a = {};
    BY_HANDLE_FILE_INFORMATION b = {};
    if (!FileId(CreateFileA(ansiPath.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, kOpenAnything, nullptr), &a) ||
        !FileId(CreateFileW(widePath.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, kOpenAnything, nullptr), &b)) {
        return false;
    }
    // Names play no part here, so a short path, a long path and a hard link to one file all
    // compare equal.
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}
