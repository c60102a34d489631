#include "settings/DataFolder.h"

#include <windows.h>
#include <shlobj.h>

#include "settings/OptionPath.h"
#include "util/ExactName.h"
#include "util/MultibyteText.h"

const char kNoDataFolder[] =
    "設定や変換した壁紙などのファイルを置くフォルダがありません\r\n"
    "実行ファイルのフォルダに書き込めず、ユーザーごとのフォルダ(%LOCALAPPDATA%\\Velmora)も"
    "作成または使用できないため、何も変更せず終了します";

namespace {

const wchar_t kUserFolderName[] = L"\\Velmora";
constexpr DWORD kProbeAttempts = 16;

}  // namespace

int GetUserDataFolder(char* out, int create)
{
    // Asked in wide form: a user name such as José has no exact ANSI form,
    // and its short form is found only from the wide one.
    wchar_t folder[MAX_PATH + 16] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) ||
        lstrlenW(folder) + lstrlenW(kUserFolderName) > kMaxPathChars) {
        return 0;
    }
    lstrcpyW(folder + lstrlenW(folder), kUserFolderName);
    const DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (create == 0 || !CreateDirectoryW(folder, nullptr)) {
            return 0;
        }
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return 0;
    }
    return ExactPathSpelling(folder, out);
}

int CanWriteFolder(const char* dir)
{
    // A name that something holds already is no answer about the folder:
    // the next one is tried. Deleted when closed, the probe leaves nothing
    // behind, not even when the process dies, and no delete is judged.
    const DWORD seed = GetCurrentProcessId() * 0x10001u ^ GetTickCount();
    for (DWORD attempt = 0; attempt < kProbeAttempts; ++attempt) {
        char name[24];
        wsprintfA(name, "~vw%05lX.tmp", static_cast<unsigned long>((seed + attempt) & 0xFFFFFu));
        char probe[kPathBufferSize];
        if (dir == nullptr || JoinPath(dir, name, probe) == 0) {
            return 0;
        }
        HANDLE file = CreateFileA(probe, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetFileAttributesA(probe) != INVALID_FILE_ATTRIBUTES) {
                continue;
            }
            return 0;
        }
        DWORD written = 0;
        const bool wrote = WriteFile(file, "V", 1, &written, nullptr) && written == 1;
        CloseHandle(file);
        return wrote ? 1 : 0;
    }
    return 0;
}

int FindDataFolder(const char* moduleDir, char* out)
{
    if (CanWriteFolder(moduleDir)) {
        CopyPath(moduleDir, out);
        return 1;
    }
    return GetUserDataFolder(out, 1);
}

int FindOptionFile(const char* moduleDir, char* out)
{
    char besideProgram[kPathBufferSize];
    if (!MakeOptionPath(moduleDir, besideProgram)) {
        return 0;
    }
    const bool beside = GetFileAttributesA(besideProgram) != INVALID_FILE_ATTRIBUTES;
    // A folder that can be written is where the dialog saves, so its file is
    // the newest; one that cannot had its settings saved per user.
    if (beside && CanWriteFolder(moduleDir)) {
        lstrcpyA(out, besideProgram);
        return 1;
    }
    char userFolder[kPathBufferSize];
    char userFile[kPathBufferSize];
    if (GetUserDataFolder(userFolder, 0) && MakeOptionPath(userFolder, userFile) &&
        GetFileAttributesA(userFile) != INVALID_FILE_ATTRIBUTES) {
        lstrcpyA(out, userFile);
        return 1;
    }
    if (beside) {
        lstrcpyA(out, besideProgram);
        return 1;
    }
    return 0;
}
