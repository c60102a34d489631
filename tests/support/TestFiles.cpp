/*
 * Makes, fills, reads, lists and removes real files for tests. A TempDir clears and creates its
 * folders when constructed and removes the tree when destroyed. MakeDir and WriteBytes report
 * trouble as test failures, while the reading and listing functions report it through what they
 * return. Paths are ANSI throughout, but removal widens them first and then works on wide names.
 */
#include "tests/support/TestFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

int g_tempCounter = 0;

}  // namespace

// The tag's folder goes inside one named in 8.3 form, which is its own short
// name. Wine makes a short name from a hash of the long one and does not keep
// it unique: among the many test folders side by side in the temp folder two
// share one, and a short path through either may lead into the other.
TempDir::TempDir(const char* tag)
{
    char base[MAX_PATH + 1] = {};
    GetTempPathA(sizeof base, base);
    char name[MAX_PATH + 32];
    // The temp path already ends in a backslash. Process 300 gets 0000012C.001 for its first
    // folder and 0000012C.002 for the next.
    std::snprintf(name, sizeof name, "%s%08lX.%03X", base, static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned>(++g_tempCounter));
    root = name;
    path = root + "\\" + tag;
    // Process ids are reused, so an earlier run may have left this folder behind. MakeDir accepts
    // an existing directory and would let the old files show up in the test.
    RemoveTree(root);
    MakeDir(root);
    MakeDir(path);
}

TempDir::~TempDir()
{
    RemoveTree(root);
}

std::string TempDir::operator/(const std::string& relative) const
{
    return path + "\\" + relative;
}

void MakeDir(const std::string& path)
{
    // A failed ASSERT only returns from this function; the caller goes on unless it checks for the
    // failure itself.
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        << "cannot create " << path << " (error " << GetLastError() << ")";
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create " << path;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // Closed before the check, because a failing ASSERT returns at once and would leave the handle
    // open.
    CloseHandle(file);
    ASSERT_TRUE(ok && written == bytes.size()) << "cannot write " << path;
}

// An empty file also gives an empty text, so only `ok` tells it from one that could not be opened.
std::string ReadBytes(const std::string& path, bool* ok)
{
    if (ok != nullptr) {
        *ok = false;
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::string();
    }
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    bool good = true;
    for (;;) {
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            good = false;
            break;
        }
        // A successful read of zero bytes marks the end of the file.
        if (got == 0) {
            break;
        }
        bytes.append(chunk, got);
    }
    CloseHandle(file);
    if (ok != nullptr) {
        *ok = good;
    }
    return bytes;
}

bool FileExists(const std::string& path)
{
    // True for directories as well as files.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> ListDirectory(const std::string& dir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    // Names come in the order the file system gives them, and a missing directory gives an empty
    // list.
    HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    return names;
}

std::wstring Widen(const std::string& ansi)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    // The length includes the terminating zero. If the conversion fails it is 0, and the single
    // zeroed element makes the result an empty string.
    std::vector<wchar_t> wide(length > 0 ? length : 1);
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), length);
    return wide.data();
}

namespace {

// Works depth first, since RemoveDirectoryW only takes an empty directory. Errors are ignored, so
// a file still in use stays, together with the folders above it.
void RemoveTreeW(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // DeleteFileW refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..") {
                RemoveTreeW(path + L"\\" + name);
            }
        } while (FindNextFileW(find, &entry));
        // An open search handle would keep the directory from going away below.
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

}  // namespace

void RemoveTree(const std::string& path)
{
    RemoveTreeW(Widen(path));
}

std::string TestProgramDir()
{
    char name[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, name, MAX_PATH);
    std::string path = name;
    return path.substr(0, path.find_last_of('\\'));
}

std::string Hex(const std::string& bytes)
{
    std::string text;
    char part[4];
    // As a signed char, 0x83 would widen to a negative int and print as FFFFFF83, too long for
    // `part`.
    for (unsigned char c : bytes) {
        std::snprintf(part, sizeof part, text.empty() ? "%02X" : " %02X", c);
        text += part;
    }
    return text;
}
