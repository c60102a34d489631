#include "library/FolderWalk.h"

#include <windows.h>

#include <new>
#include <set>
#include <tuple>

#include "util/MultibyteText.h"

namespace {

// A folder as the file system knows it, whatever path reaches it.
using FolderIdentity = std::tuple<DWORD, DWORD, DWORD>;

std::set<FolderIdentity> g_walked;

bool ReadIdentity(const char* path, FolderIdentity* identity)
{
    wchar_t wide[kPathBufferSize];
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, wide, kPathBufferSize) == 0) {
        return false;
    }
    HANDLE folder = CreateFileW(wide, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool read = GetFileInformationByHandle(folder, &information) != 0;
    CloseHandle(folder);
    if (read) {
        *identity = FolderIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                                   information.nFileIndexLow};
    }
    return read;
}

// A folder whose identity cannot be read or kept is walked all the same:
// the levels bound any loop it may close.
bool FirstVisit(const char* path)
{
    FolderIdentity identity;
    if (!ReadIdentity(path, &identity)) {
        return true;
    }
    try {
        return g_walked.insert(identity).second;
    } catch (const std::bad_alloc&) {
        return true;
    }
}

int MayEnter(const char* path, const wchar_t* name, unsigned long attributes, void* context)
{
    const WalkRules* rules = static_cast<const WalkRules*>(context);
    if (rules->skip != nullptr && IsSkippedName(*rules->skip, name)) {
        return 0;
    }
    if (rules->skipHidden && (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
        return 0;
    }
    return FirstVisit(path) ? 1 : 0;
}

}  // namespace

void BeginFolderWalks()
{
    g_walked.clear();
}

int WalkFolder(const char* folder, int levels, const WalkRules& rules, const char* extList, EnumFilesProc proc,
               CSusiePluginManager* manager)
{
    const DWORD attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return -1;
    }
    if (!FirstVisit(folder)) {
        return 0;
    }
    WalkRules copy = rules;
    return EnumFilesWithin(folder, extList, levels, proc, manager, MayEnter, &copy);
}

void EndFolderWalks()
{
    g_walked.clear();
}
