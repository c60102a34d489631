// The tray icon's menu. Its commands come to the companion's window as
// WM_COMMAND with these ids, which other programs may post as well.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

constexpr int kMenuNext = 100;        // 次の壁紙
constexpr int kMenuPrevious = 101;    // 前の壁紙に戻す
constexpr int kMenuSettings = 102;    // 設定...
constexpr int kMenuExit = 103;        // 終了
constexpr int kMenuPauseHour = 104;   // 一時停止 > 1時間
constexpr int kMenuPauseToday = 105;  // 一時停止 > 今日は変更しない
constexpr int kMenuPauseLong = 106;   // 一時停止 > 再開するまで
constexpr int kMenuResume = 107;      // 再開
constexpr int kMenuNeverFirst = 200;  // この壁紙を今後使わない, + the monitor's index in monitors.txt
constexpr int kMenuShowFirst = 300;      // フォルダで表示, + the monitor's index
constexpr int kMenuOpenFirst = 400;      // 開く, + the monitor's index
constexpr int kMenuFavoriteFirst = 500;  // お気に入りにコピー, + the monitor's index
constexpr int kMenuRecycleFirst = 600;   // ごみ箱に移動, + the monitor's index
constexpr int kMenuMonitors = 64;     // the most monitors the menu names

// Shows the menu at the cursor for what the monitors show (`paths`, see
// ReadShownPaths): with several, the commands about one picture name each
// monitor's in a submenu; without any, they are greyed. With `changing` (a
// change runs) the commands that change the wallpaper are greyed; `paused` gives 再開 in place of the 一時停止 submenu. Returns
// when the menu has closed; a command chosen is posted.
void ShowTrayMenu(HWND window, const std::vector<std::wstring>& paths, bool changing, bool paused);
