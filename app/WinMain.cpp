// Start-up: the settings dialog on the first start or with Shift held, else
// one change of the wallpaper.
#include <windows.h>

#include "app/ChangeRun.h"
#include "settings/DataFolder.h"
#include "settings/OptionData.h"
#include "settings/OptionDialog.h"
#include "settings/OptionFile.h"
#include "settings/OptionPath.h"
#include "susie/PluginGuard.h"
#include "util/ModuleDirectory.h"
#include "util/MultibyteText.h"
#include "util/ProgramMessage.h"

namespace {

bool IsShiftDown()
{
    // The thread's key state knows only the key messages it has read, and a
    // fresh process has read none; the asynchronous state sees the key itself.
    return GetKeyState(VK_SHIFT) < 0 || GetAsyncKeyState(VK_SHIFT) < 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // No system box for a drive without a disk on the walk, nor for a plug-in
    // image that fails to load: the run goes on without them.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    char moduleDir[kPathBufferSize];
    if (!GetModuleDirectory(moduleDir)) {
        return 0;
    }
    // A directory too long for the option file's path counts as not found.
    char iniPath[kPathBufferSize];
    if (!MakeOptionPath(moduleDir, iniPath)) {
        return 0;
    }
    SetCurrentDirectoryA(moduleDir);
    if (!FindOptionFile(moduleDir, iniPath) || IsShiftDown()) {
        DialogBoxParamA(nullptr, "IDD_OPTION_DIALOG", nullptr, OptionDlgProc, 0);
        EndProcessIfPluginsFailed(0);
        return 0;
    }
    char dataDir[kPathBufferSize];
    if (!FindDataFolder(moduleDir, dataDir)) {
        ShowProgramMessage(nullptr, kNoDataFolder, "ERROR", MB_ICONERROR);
        return 0;
    }
    OptionData option = {};
    ReadOption(&option, iniPath);
    ChangeWallpaper(&option, dataDir);
    EndProcessIfPluginsFailed(0);
    return 0;
}
