#include "library/FolderVolume.h"

#include "util/MultibyteText.h"

bool FileSystemShowsChanges(const wchar_t* fileSystem)
{
    const bool fat = (fileSystem[0] == L'F' || fileSystem[0] == L'f') &&
                     (fileSystem[1] == L'A' || fileSystem[1] == L'a') &&
                     (fileSystem[2] == L'T' || fileSystem[2] == L't');
    return !fat && lstrcmpiW(fileSystem, L"exFAT") != 0;
}

namespace {

// The volume last read, by its root: a run's folders mostly share one, and
// reading a volume's information can cost a millisecond.
wchar_t g_lastRoot[kPathBufferSize] = L"";
FolderVolume g_lastVolume;

}  // namespace

void ForgetFolderVolumes()
{
    g_lastRoot[0] = L'\0';
}

bool ReadFolderVolume(const char* folder, FolderVolume* volume)
{
    wchar_t wide[kPathBufferSize];
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, folder, -1, wide, kPathBufferSize) == 0) {
        return false;
    }
    wchar_t root[kPathBufferSize];
    if (!GetVolumePathNameW(wide, root, kPathBufferSize)) {
        return false;
    }
    if (lstrcmpiW(root, g_lastRoot) == 0) {
        *volume = g_lastVolume;
        return true;
    }
    DWORD serial = 0;
    wchar_t fileSystem[MAX_PATH + 1];
    if (!GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, fileSystem, MAX_PATH + 1)) {
        return false;
    }
    volume->serial = serial;
    volume->timesShowChanges = FileSystemShowsChanges(fileSystem);
    lstrcpyW(g_lastRoot, root);
    g_lastVolume = *volume;
    return true;
}
