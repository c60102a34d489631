// Start-up: the settings dialog on the first start, with Shift held or with
// /settings, else what the command line asks: by default one change of the
// wallpaper, or with an interval set the companion; going back, or setting
// aside what a monitor shows.
#include <windows.h>

#include "app/ChangeRun.h"
#include "app/CommandLine.h"
#include "app/DialogCommand.h"
#include "app/PictureActions.h"
#include "app/PreviousRun.h"
#include "app/RecycleRun.h"
#include "app/SetAsideRun.h"
#include "companion/Companion.h"
#include "companion/CompanionLink.h"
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

// One switch a line, each short enough not to wrap at 150% scale, so that no
// item runs into the next.
const char kSwitchesKnown[] =
    "使えるスイッチは次の通りです\r\n\r\n"
    "/change　壁紙を変更する\r\n"
    "/previous　前の壁紙に戻す\r\n"
    "/never　表示中の壁紙を今後使わない\r\n"
    "/open　表示中の画像を開く\r\n"
    "/show　表示中の画像をフォルダで表示する\r\n"
    "/favorite　表示中の画像をお気に入りにコピーする\r\n"
    "/recycle　表示中の画像をごみ箱に移動する\r\n"
    "/never:2、/open:2 など　2番目の画面の画像に対して行う\r\n"
    "/settings　設定画面を開く\r\n"
    "/quiet　メッセージを表示しない\r\n\r\n"
    "次のスイッチは分かりません: ";

const char kSettingsUnreadable[] =
    "設定ファイル(option.ini)を読み込めませんでした\r\n"
    "他のプログラムが使用中の可能性があります。壁紙は変更せず終了します";

bool IsShiftDown()
{
    // The thread's key state knows only the key messages it has read, and a
    // fresh process has read none; the asynchronous state sees the key itself.
    return GetKeyState(VK_SHIFT) < 0 || GetAsyncKeyState(VK_SHIFT) < 0;
}

bool WantsSettings(const StartRequest& request, const char* moduleDir, char* iniPath)
{
    if (!FindOptionFile(moduleDir, iniPath)) {
        return true;
    }
    // A start from a shortcut or a script asks for what it names, whatever
    // keys the user holds meanwhile.
    if (request.what != kNoSwitch) {
        return request.what == kSettingsSwitch;
    }
    return IsShiftDown();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    // No system box for a drive without a disk on the walk, nor for a plug-in
    // image that fails to load: the run goes on without them.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    StartRequest request;
    ParseCommandLine(commandLine, &request);
    if (request.quiet) {
        QuietProgramMessages();
    }
    if (request.what == kUnknownSwitch) {
        ShowProgramMessageWithPath(nullptr, kSwitchesKnown, request.unknown, "ERROR", MB_ICONERROR);
        return 0;
    }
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
    // The dialog's child runs before any look at option.ini: on the first
    // start there is none yet.
    if (request.what == kDialogSwitch) {
        RunDialogCommand(reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(request.handle)));
        EndProcessIfPluginsFailed(0);
        return 0;
    }
    if (WantsSettings(request, moduleDir, iniPath)) {
        ShowOptionDialog();
        return 0;
    }
    char dataDir[kPathBufferSize];
    if (!FindDataFolder(moduleDir, dataDir)) {
        ShowProgramMessage(nullptr, kNoDataFolder, "ERROR", MB_ICONERROR);
        TellCompanionLastTry(FirstProgramMessage());
        return 0;
    }
    // Settings that cannot be read now are not settings of none: a run on
    // the defaults would say that no folder is set.
    OptionData option = {};
    if (ReadOption(&option, iniPath) == 0) {
        ShowProgramMessage(nullptr, kSettingsUnreadable, "ERROR", MB_ICONERROR);
        TellCompanionLastTry(FirstProgramMessage());
        return 0;
    }
    // A normal start with an interval stays as the companion; /change is
    // one run, also the companion's own.
    if (option.interval > 0 && request.what == kNoSwitch) {
        return RunCompanion(moduleDir, dataDir);
    }
    if (request.what == kOpenSwitch) {
        OpenShownPicture(dataDir, request.entry);
        return 0;
    } else if (request.what == kShowSwitch) {
        ShowShownPicture(dataDir, request.entry);
        return 0;
    } else if (request.what == kFavoriteSwitch) {
        CopyShownPictureToFavorites(&option, iniPath, dataDir, request.entry);
        return 0;
    }
    if (request.what == kPreviousSwitch) {
        ShowPreviousWallpaper(&option, dataDir);
    } else if (request.what == kNeverSwitch) {
        SetShownPictureAside(&option, dataDir, request.entry);
    } else if (request.what == kRecycleSwitch) {
        RecycleShownPicture(&option, dataDir, request.entry);
    } else {
        ChangeWallpaper(&option, dataDir);
    }
    TellCompanionLastTry(FirstProgramMessage());
    EndProcessIfPluginsFailed(0);
    return 0;
}
