#include "companion/TrayMenu.h"

#include "companion/ShownPictures.h"

namespace {

// A file name as a menu shows it: '&' would underline the next letter.
std::wstring MenuText(int number, const std::wstring& path)
{
    wchar_t prefix[16];
    wsprintfW(prefix, L"%d: ", number);
    std::wstring text = prefix;
    for (wchar_t c : FileNameOf(path)) {
        text += c;
        if (c == L'&') {
            text += L'&';
        }
    }
    return text;
}

// One command about the picture of a monitor: an item with one picture, a
// submenu naming each monitor's with several.
void AddPerMonitor(HMENU menu, const wchar_t* text, int firstId, const std::vector<std::wstring>& paths, UINT flags)
{
    const int count = static_cast<int>(paths.size() < kMenuMonitors ? paths.size() : kMenuMonitors);
    if (count <= 1) {
        AppendMenuW(menu, MF_STRING | (count == 0 ? MF_GRAYED : flags), firstId, text);
        return;
    }
    HMENU monitors = CreatePopupMenu();
    if (monitors == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        AppendMenuW(monitors, MF_STRING | flags, firstId + i, MenuText(i + 1, paths[i]).c_str());
    }
    // The submenu goes with its menu.
    AppendMenuW(menu, MF_POPUP | flags, reinterpret_cast<UINT_PTR>(monitors), text);
}

// 一時停止 and its lengths, or 再開 while paused.
void AddPause(HMENU menu, bool paused)
{
    if (paused) {
        AppendMenuW(menu, MF_STRING, kMenuResume, L"再開");
        return;
    }
    HMENU lengths = CreatePopupMenu();
    if (lengths == nullptr) {
        return;
    }
    AppendMenuW(lengths, MF_STRING, kMenuPauseHour, L"1時間");
    AppendMenuW(lengths, MF_STRING, kMenuPauseToday, L"今日は変更しない");
    AppendMenuW(lengths, MF_STRING, kMenuPauseLong, L"再開するまで");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(lengths), L"一時停止");
}

}  // namespace

void ShowTrayMenu(HWND window, const std::vector<std::wstring>& paths, bool changing, bool paused)
{
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return;
    }
    const UINT change = changing ? MF_GRAYED : 0;
    AppendMenuW(menu, MF_STRING | change, kMenuNext, L"次の壁紙");
    AppendMenuW(menu, MF_STRING | change, kMenuPrevious, L"前の壁紙に戻す");
    AddPerMonitor(menu, L"この壁紙を今後使わない", kMenuNeverFirst, paths, change);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AddPerMonitor(menu, L"開く", kMenuOpenFirst, paths, 0);
    AddPerMonitor(menu, L"フォルダで表示", kMenuShowFirst, paths, 0);
    AddPerMonitor(menu, L"お気に入りにコピー", kMenuFavoriteFirst, paths, 0);
    AddPerMonitor(menu, L"ごみ箱に移動", kMenuRecycleFirst, paths, change);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AddPause(menu, paused);
    AppendMenuW(menu, MF_STRING, kMenuSettings, L"設定...");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kMenuExit, L"終了");
    SetMenuDefaultItem(menu, kMenuNext, FALSE);
    // Without the foreground the menu would not close when the user clicks
    // elsewhere; the posted message lets it close at once (a known need of
    // notification-area menus).
    POINT at = {};
    GetCursorPos(&at);
    SetForegroundWindow(window);
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
    PostMessageW(window, WM_NULL, 0, 0);
    DestroyMenu(menu);
}
