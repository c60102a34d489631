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
    char name[24];
    wsprintfA(name, "~vw%05lX.tmp", static_cast<unsigned long>(GetCurrentProcessId() & 0xFFFFFu));
    char probe[kPathBufferSize];
    if (dir == nullptr || JoinPath(dir, name, probe) == 0) {
        return 0;
    }
    HANDLE file = CreateFileA(probe, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    CloseHandle(file);
    return DeleteFileA(probe) ? 1 : 0;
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
