#include "settings/OptionDialog.h"

#include <commctrl.h>

#include "app/SetAsidePictures.h"
#include "companion/CompanionLink.h"
#include "companion/NextKey.h"
#include "companion/StartupShortcut.h"
#include "desktop/DesktopWallpaper.h"
#include "desktop/PictureFit.h"
#include "resources/ProgramIcon.h"
#include "resources/ResourceIds.h"
#include "settings/DataFolder.h"
#include "settings/FolderChooser.h"
#include "settings/FolderList.h"
#include "settings/OptionFile.h"
#include "settings/OptionPath.h"
#include "settings/PluginCommands.h"
#include "settings/SummaryLine.h"
#include "util/ExactName.h"
#include "util/ModuleDirectory.h"
#include "util/MultibyteText.h"
#include "util/ProgramMessage.h"

OptionData g_option;

namespace {

const char kErrorCaption[] = "ERROR";
const char kNoModuleDirectory[] = "起動カレントディレクトリの取得に失敗しました";
const char kSettingsUnreadable[] =
    "設定ファイル(option.ini)を読み込めませんでした\r\n他のプログラムが使用中の可能性があります";
const char kSaveFailed[] = "設定の保存に失敗しました\r\noption.iniに書き込めるか確認して下さい";
const char kSavedElsewhere[] = "実行ファイルのフォルダに書き込めないため、設定を次の場所に保存しました\r\n";
const char kSavedCaption[] = "設定の保存";
const char kSetAsideCount[] = "今後使わない壁紙: %d枚";
const char kSetAsideUnreadable[] = "今後使わない壁紙: 一覧(never.txt)を読み込めません";
const char kClearQuestion[] = "今後使わない壁紙の一覧(never.txt)を空にします\r\nよろしいですか?";
const char kClearCaption[] = "今後使わない壁紙";
const char kClearFailed[] = "今後使わない壁紙の一覧(never.txt)を削除出来ませんでした";
const char kWallpaperTitle[] = "Select to Wallpaper Directory.";
const char kPluginTitle[] = "Select to Susie-Plugin Directory.";
const char kFavoritesTitle[] = "お気に入りにコピーする先のフォルダを選んで下さい";
const char kDefaultPluginFolder[] = "C:\\";
const char kShippedPluginFolder[] = "plugins";

const char kKeyTakenNote[] = "他のプログラムが使用中です";
const char kKeyTaken[] =
    "次の壁紙にするキーは他のプログラムが使用しているため、使用できません\r\n別のキーを指定して下さい";
const char kShortcutNotMade[] = "スタートアップにショートカットを作成出来ませんでした";
const char kShortcutNotRemoved[] = "スタートアップのショートカットを削除出来ませんでした";

// The choices of the fit box, in the order of the `fit` values 0, 1 and 2.
const char* const kFitChoices[] = {"なし", "画面全体に拡大", "画面に収める"};

// The choices of the interval box and their minutes.
const struct {
    int minutes;
    const char* text;
} kIntervalChoices[] = {
    {0, "しない"}, {5, "5分"}, {15, "15分"}, {30, "30分"}, {60, "1時間"}, {180, "3時間"}, {360, "6時間"}, {1440, "1日"},
};

// The id under which the dialog tries the chosen key.
const int kKeyTrialId = 1;

HWND g_wallpaperDirEdit;
HWND g_pluginDirEdit;
HWND g_favoritesEdit;

void ShowError(HWND dialog, const char* text)
{
    ShowProgramMessage(dialog, text, kErrorCaption, MB_ICONERROR);
}

int IsChecked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
}

int ReadBack(HWND dialog)
{
    if (!ReadFolderList(dialog, &g_option) || !ReadFolderOrRefuse(dialog, g_pluginDirEdit, g_option.plugin) ||
        !ReadFolderOrRefuse(dialog, g_favoritesEdit, g_option.favorites)) {
        return 0;
    }
    g_option.size = IsChecked(dialog, IDC_MATCH_SIZE) ? (IsChecked(dialog, IDC_AT_LEAST_SIZE) ? 2 : 1) : 0;
    const LRESULT fit = SendDlgItemMessageA(dialog, IDC_FIT, CB_GETCURSEL, 0, 0);
    g_option.fit = fit == CB_ERR ? 0 : static_cast<int>(fit);
    g_option.save = IsChecked(dialog, IDC_TEMPORARY) ? 0 : 1;
    g_option.bitmapOnly = IsChecked(dialog, IDC_BITMAP_ONLY);
    g_option.noRepeat = IsChecked(dialog, IDC_NO_REPEAT);
    g_option.eachMonitor = IsChecked(dialog, IDC_EACH_MONITOR);
    const LRESULT interval = SendDlgItemMessageA(dialog, IDC_INTERVAL, CB_GETCURSEL, 0, 0);
    g_option.interval =
        interval == CB_ERR ? 0 : static_cast<int>(SendDlgItemMessageA(dialog, IDC_INTERVAL, CB_GETITEMDATA, interval, 0));
    g_option.onUnlock = IsChecked(dialog, IDC_ON_UNLOCK);
    g_option.onResume = IsChecked(dialog, IDC_ON_RESUME);
    g_option.hotkey = static_cast<int>(SendDlgItemMessageA(dialog, IDC_NEXT_KEY, HKM_GETHOTKEY, 0, 0) & 0xFFFF);
    g_option.atLogon = IsChecked(dialog, IDC_AT_LOGON);
    g_option.holdFullScreen = IsChecked(dialog, IDC_HOLD_FULL_SCREEN);
    g_option.holdOnBattery = IsChecked(dialog, IDC_HOLD_ON_BATTERY);
    g_option.orientation = IsChecked(dialog, IDC_ORIENTATION);
    g_option.span = IsChecked(dialog, IDC_SPAN);
    g_option.folderWeight = IsChecked(dialog, IDC_FOLDER_WEIGHT);
    return 1;
}

// The data folder as it is now, without making the per-user one.
bool FindListFolder(char* dataDir)
{
    char moduleDir[kPathBufferSize];
    if (!GetModuleDirectory(moduleDir)) {
        return false;
    }
    if (CanWriteFolder(moduleDir)) {
        CopyPath(moduleDir, dataDir);
        return true;
    }
    return GetUserDataFolder(dataDir, 0) != 0;
}

// The count of pictures set aside; clearing means something only when
// there is a list.
void ShowSetAsideCount(HWND dialog)
{
    char dataDir[kPathBufferSize];
    const int count = FindListFolder(dataDir) ? CountSetAsidePictures(dataDir) : 0;
    wchar_t text[128];
    char format[128];
    if (count < 0) {
        lstrcpynA(format, kSetAsideUnreadable, sizeof format);
    } else {
        wsprintfA(format, kSetAsideCount, count);
    }
    // The program's literals are in code page 932 whatever the system's is.
    if (MultiByteToWideChar(kProgramCodePage, 0, format, -1, text, sizeof text / sizeof text[0]) > 0) {
        SetDlgItemTextW(dialog, IDC_SET_ASIDE_COUNT, text);
    } else {
        SetDlgItemTextA(dialog, IDC_SET_ASIDE_COUNT, format);
    }
    EnableWindow(GetDlgItem(dialog, IDC_CLEAR_SET_ASIDE), count != 0);
}

void ClearSetAside(HWND dialog)
{
    if (ShowProgramMessage(dialog, kClearQuestion, kClearCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    char dataDir[kPathBufferSize];
    if (FindListFolder(dataDir) && ClearSetAsidePictures(dataDir) == 0) {
        ShowError(dialog, kClearFailed);
    }
    ShowSetAsideCount(dialog);
}

// Fills the interval box; a stored interval that is none of its choices is
// offered as a choice of its own, so that saving keeps it.
void FillIntervals(HWND dialog, int stored)
{
    const int minutes = stored > 0 ? stored : 0;
    LRESULT selected = CB_ERR;
    for (const auto& choice : kIntervalChoices) {
        const LRESULT at = SendDlgItemMessageA(dialog, IDC_INTERVAL, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.text));
        SendDlgItemMessageA(dialog, IDC_INTERVAL, CB_SETITEMDATA, at, choice.minutes);
        if (choice.minutes == minutes) {
            selected = at;
        }
    }
    if (selected == CB_ERR) {
        char text[24];
        wsprintfA(text, "%d分", minutes);
        selected = SendDlgItemMessageA(dialog, IDC_INTERVAL, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendDlgItemMessageA(dialog, IDC_INTERVAL, CB_SETITEMDATA, selected, minutes);
    }
    SendDlgItemMessageA(dialog, IDC_INTERVAL, CB_SETCURSEL, selected, 0);
}

// Whether another program holds `stored` as its hot key. The running
// companion holding it does not count: that is the key it is meant to have.
bool IsKeyTaken(HWND dialog, int stored)
{
    if (stored == 0) {
        return false;
    }
    if (RegisterNextKey(dialog, kKeyTrialId, stored)) {
        UnregisterHotKey(dialog, kKeyTrialId);
        return false;
    }
    HWND companion = FindCompanion();
    DWORD_PTR held = 0;
    return companion == nullptr ||
           !SendMessageTimeoutW(companion, kCompanionHeldKey, 0, 0, SMTO_ABORTIFHUNG, 2000, &held) ||
           static_cast<int>(held) != stored;
}

// Shows under the key row whether the key on screen is taken.
bool ShowKeyTaken(HWND dialog)
{
    const int key = static_cast<int>(SendDlgItemMessageA(dialog, IDC_NEXT_KEY, HKM_GETHOTKEY, 0, 0) & 0xFFFF);
    const bool taken = IsKeyTaken(dialog, key);
    SetDlgItemTextA(dialog, IDC_KEY_TAKEN, taken ? kKeyTakenNote : "");
    return taken;
}

void InitDialog(HWND dialog)
{
    g_wallpaperDirEdit = GetDlgItem(dialog, IDC_WALLPAPER_DIR);
    g_pluginDirEdit = GetDlgItem(dialog, IDC_PLUGIN_DIR);
    g_favoritesEdit = GetDlgItem(dialog, IDC_FAVORITES);
    char moduleDir[kPathBufferSize];
    // A directory too long for the option file's path counts as not found.
    if (!GetModuleDirectory(moduleDir) || !MakeOptionPath(moduleDir, g_iniPath)) {
        ShowError(dialog, kNoModuleDirectory);
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        return;
    }
    SetCurrentDirectoryA(moduleDir);
    const bool firstStart = FindOptionFile(moduleDir, g_iniPath) == 0;
    ZeroMemory(&g_option, sizeof g_option);
    // The defaults shown for settings that cannot be read now would be saved
    // over them.
    if (ReadOption(&g_option, g_iniPath) == 0) {
        ShowError(dialog, kSettingsUnreadable);
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        return;
    }
    // The plug-ins that ship beside the executable are offered on the first
    // start; a saved empty folder stays empty.
    char shipped[kPathBufferSize];
    if (firstStart && JoinPath(moduleDir, kShippedPluginFolder, shipped)) {
        const DWORD attributes = GetFileAttributesA(shipped);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            CopyPath(shipped, g_option.plugin);
        }
    }
    InitFolderList(dialog, &g_option);
    SetWindowTextA(g_pluginDirEdit, g_option.plugin);
    SetWindowTextA(g_favoritesEdit, g_option.favorites);
    CheckDlgButton(dialog, IDC_MATCH_SIZE, g_option.size != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_AT_LEAST_SIZE, g_option.size == 2 ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, IDC_AT_LEAST_SIZE), g_option.size != 0);
    for (const char* choice : kFitChoices) {
        SendDlgItemMessageA(dialog, IDC_FIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice));
    }
    SendDlgItemMessageA(dialog, IDC_FIT, CB_SETCURSEL, static_cast<WPARAM>(FitModeOf(g_option.fit)), 0);
    CheckDlgButton(dialog, IDC_TEMPORARY, g_option.save == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_BITMAP_ONLY, static_cast<UINT>(g_option.bitmapOnly));
    CheckDlgButton(dialog, IDC_NO_REPEAT, g_option.noRepeat != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_EACH_MONITOR, g_option.eachMonitor != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_ORIENTATION, g_option.orientation != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_SPAN, g_option.span != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_FOLDER_WEIGHT, g_option.folderWeight == 1 ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, IDC_EACH_MONITOR), g_option.span == 0);
    ShowSetAsideCount(dialog);
    char dataDir[kPathBufferSize];
    ShowSummaryLine(dialog, FindListFolder(dataDir) ? dataDir : nullptr);
    FillIntervals(dialog, g_option.interval);
    CheckDlgButton(dialog, IDC_ON_UNLOCK, g_option.onUnlock != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_ON_RESUME, g_option.onResume != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_HOLD_FULL_SCREEN, g_option.holdFullScreen != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_HOLD_ON_BATTERY, g_option.holdOnBattery != 0 ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageA(dialog, IDC_NEXT_KEY, HKM_SETHOTKEY, static_cast<WPARAM>(g_option.hotkey & 0xFFFF), 0);
    ShowKeyTaken(dialog);
    // The shortcut itself tells, as the user may have removed it by hand.
    CheckDlgButton(dialog, IDC_AT_LOGON, HasStartupShortcut() ? BST_CHECKED : BST_UNCHECKED);
}

// The Startup shortcut as the check box asks; false, said, when it fails.
bool ApplyStartupShortcut(HWND dialog)
{
    if (g_option.atLogon ? MakeStartupShortcut() : RemoveStartupShortcut()) {
        return true;
    }
    ShowError(dialog, g_option.atLogon ? kShortcutNotMade : kShortcutNotRemoved);
    return false;
}

// A running companion takes the saved settings (and ends with interval 0);
// without one, an interval starts it: a normal start of the program.
void PassOnToCompanion()
{
    HWND companion = FindCompanion();
    if (companion != nullptr) {
        PostMessageW(companion, kCompanionReload, 0, 0);
        return;
    }
    if (g_option.interval <= 0) {
        return;
    }
    wchar_t commandLine[MAX_PATH + 3] = L"\"";
    const DWORD length = GetModuleFileNameW(nullptr, commandLine + 1, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    lstrcatW(commandLine, L"\"");
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

void Save(HWND dialog)
{
    // A folder that cannot be spelled is never saved as another one.
    if (!ReadBack(dialog)) {
        return;
    }
    if (ShowKeyTaken(dialog)) {
        ShowError(dialog, kKeyTaken);
        return;
    }
    if (!ApplyStartupShortcut(dialog)) {
        return;
    }
    // The dialog stays open after a failed write, so nothing is lost unseen.
    char moduleDir[kPathBufferSize];
    char dataDir[kPathBufferSize];
    if (!GetModuleDirectory(moduleDir) || !FindDataFolder(moduleDir, dataDir) ||
        !MakeOptionPath(dataDir, g_iniPath) || !WriteOption(&g_option)) {
        ShowError(dialog, kSaveFailed);
        return;
    }
    // Beside the executable is where a user looks for it; elsewhere is said.
    if (lstrcmpiA(dataDir, moduleDir) != 0) {
        ShowProgramMessageWithPath(dialog, kSavedElsewhere, g_iniPath, kSavedCaption, MB_ICONINFORMATION);
    }
    PassOnToCompanion();
    PostMessageA(dialog, WM_CLOSE, 0, 0);
}

void ChangeNow(HWND dialog)
{
    // ReadBack refuses a folder that cannot be spelled with its own message.
    if (!ReadBack(dialog)) {
        return;
    }
    char moduleDir[kPathBufferSize];
    char dataDir[kPathBufferSize];
    if (!GetModuleDirectory(moduleDir)) {
        ShowError(dialog, kNoModuleDirectory);
    } else if (!FindDataFolder(moduleDir, dataDir)) {
        ShowProgramMessage(dialog, kNoDataFolder, kErrorCaption, MB_ICONERROR);
    } else {
        ChangeNowInChild(dialog, &g_option, dataDir);
    }
}

void ShowFormats(HWND dialog)
{
    if (!ReadFolderOrRefuse(dialog, g_pluginDirEdit, g_option.plugin)) {
        return;
    }
    char moduleDir[kPathBufferSize];
    char dataDir[kPathBufferSize];
    // Without plug-ins the list needs no data folder, so none is made.
    const bool found =
        g_option.plugin[0] != '\0' && GetModuleDirectory(moduleDir) && FindDataFolder(moduleDir, dataDir);
    ShowFormatsFromChild(dialog, &g_option, found ? dataDir : nullptr);
}

// What SelectFolder gave: a chosen folder goes into its edit box, one that
// cannot be spelled gets the message instead.
void ShowChoice(HWND dialog, int chosen, HWND edit, const char* folder)
{
    if (chosen > 0) {
        SetWindowTextA(edit, folder);
    } else if (chosen < 0) {
        ShowError(dialog, kNoExactSpelling);
    }
}

// A folder text that cannot be spelled starts the chooser as an empty one
// would: the choice is what replaces it.
void BrowseWallpaper(HWND dialog)
{
    if (!ReadFolderText(g_wallpaperDirEdit, g_option.dir)) {
        g_option.dir[0] = '\0';
    }
    char current[kPathBufferSize] = {};
    const char* initial = g_option.dir;
    if (g_option.dir[0] == '\0') {
        // The folder of the current wallpaper, with its trailing backslash.
        GetCurrentWallpaper(current);
        const int cut = FindLastSeparator(lstrlenA(current), current);
        if (cut > 0) {
            current[cut] = '\0';
        }
        initial = current;
    }
    ShowChoice(dialog, SelectFolder(dialog, kWallpaperTitle, initial, g_option.dir), g_wallpaperDirEdit,
               g_option.dir);
}

void BrowsePlugin(HWND dialog)
{
    if (!ReadFolderText(g_pluginDirEdit, g_option.plugin)) {
        g_option.plugin[0] = '\0';
    }
    const char* initial = g_option.plugin[0] != '\0' ? g_option.plugin : kDefaultPluginFolder;
    ShowChoice(dialog, SelectFolder(dialog, kPluginTitle, initial, g_option.plugin), g_pluginDirEdit,
               g_option.plugin);
}

void BrowseFavorites(HWND dialog)
{
    if (!ReadFolderText(g_favoritesEdit, g_option.favorites)) {
        g_option.favorites[0] = '\0';
    }
    ShowChoice(dialog, SelectFolder(dialog, kFavoritesTitle, g_option.favorites, g_option.favorites), g_favoritesEdit,
               g_option.favorites);
}

// The check boxes are plain ones that do not toggle themselves. Other ids
// that arrive here (the edit boxes' notifications) have no check state.
void Toggle(HWND dialog, int id)
{
    CheckDlgButton(dialog, id, IsDlgButtonChecked(dialog, id) == 0 ? BST_CHECKED : BST_UNCHECKED);
    // "Larger pictures too" widens the size filter: without it, it means nothing.
    if (id == IDC_MATCH_SIZE) {
        EnableWindow(GetDlgItem(dialog, IDC_AT_LEAST_SIZE), IsChecked(dialog, IDC_MATCH_SIZE));
    }
    // One picture across the monitors leaves no picture for each: the box
    // keeps its state for when span is off again.
    if (id == IDC_SPAN) {
        EnableWindow(GetDlgItem(dialog, IDC_EACH_MONITOR), !IsChecked(dialog, IDC_SPAN));
    }
}

void Command(HWND dialog, int id, int code)
{
    if (FolderListCommand(dialog, id, code)) {
        return;
    }
    switch (id) {
    case IDOK:
        Save(dialog);
        break;
    case IDCANCEL:
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        break;
    case IDC_CHANGE_NOW:
        ChangeNow(dialog);
        break;
    case IDC_FORMATS:
        ShowFormats(dialog);
        break;
    case IDC_BROWSE_WALLPAPER:
        BrowseWallpaper(dialog);
        break;
    case IDC_BROWSE_PLUGIN:
        BrowsePlugin(dialog);
        break;
    case IDC_BROWSE_FAVORITES:
        BrowseFavorites(dialog);
        break;
    case IDC_CLEAR_SET_ASIDE:
        ClearSetAside(dialog);
        break;
    case IDC_FIT:
    case IDC_INTERVAL:
        break;
    case IDC_NEXT_KEY:
        if (code == EN_CHANGE) {
            ShowKeyTaken(dialog);
        }
        break;
    default:
        Toggle(dialog, id);
        break;
    }
}

}  // namespace

// The caption's icons, loaded by ShowOptionDialog for the dialog's lifetime.
struct CaptionIcons {
    HICON small;
    HICON large;
};

INT_PTR CALLBACK OptionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        EndPluginCommands();
        EndDialog(dialog, 1);
        return TRUE;
    case WM_INITDIALOG: {
        const CaptionIcons* icons = reinterpret_cast<const CaptionIcons*>(lParam);
        if (icons != nullptr) {
            SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons->small));
            SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons->large));
        }
        InitDialog(dialog);
        // The selected folder's box, where a first start types the folder,
        // rather than the list before it.
        SetFocus(g_wallpaperDirEdit);
        return FALSE;
    }
    case WM_COMMAND:
        Command(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_SETCURSOR:
        if (!IsPluginCommandWaiting()) {
            return FALSE;
        }
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR ShowOptionDialog()
{
    // The key control's class is registered only on request. The library
    // is loaded here, not imported: the companion, the same program, stays
    // smaller without it.
    HMODULE controls = LoadLibraryA("comctl32.dll");
    typedef BOOL(WINAPI * InitControls)(const INITCOMMONCONTROLSEX*);
    InitControls init =
        controls != nullptr ? reinterpret_cast<InitControls>(reinterpret_cast<void*>(GetProcAddress(controls, "InitCommonControlsEx"))) : nullptr;
    if (init != nullptr) {
        INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_HOTKEY_CLASS};
        init(&classes);
    }
    CaptionIcons icons = {LoadProgramIcon(IDI_VELMORA, true), LoadProgramIcon(IDI_VELMORA, false)};
    const INT_PTR result = DialogBoxParamA(nullptr, "IDD_OPTION_DIALOG", nullptr, OptionDlgProc,
                                           reinterpret_cast<LPARAM>(&icons));
    if (icons.small != nullptr) {
        DestroyIcon(icons.small);
    }
    if (icons.large != nullptr) {
        DestroyIcon(icons.large);
    }
    if (controls != nullptr) {
        FreeLibrary(controls);
    }
    return result;
}
