// The settings dialog's controls in template order (also the tab order), as
// the program must show them. Texts are in code page 932.
#pragma once

#include <windows.h>

#include "resources/ResourceIds.h"

struct ExpectedControl {
    int id;
    const char* className;
    DWORD style;  // as the template gives it, WS_CHILD and WS_VISIBLE included
    short x, y, cx, cy;
    const char* text;
};

constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;

inline constexpr ExpectedControl kControls[] = {
    {-1, "Static", kShown | SS_CENTER | WS_GROUP, 10, 7, 250, 8, "壁紙が存在するディレクトリ"},
    {IDC_WALLPAPER_DIR, "Edit", kShown | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 10, 17, 208, 14, ""},
    {IDC_BROWSE_WALLPAPER, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 222, 16, 38, 16, "参照"},
    {-1, "Button", kShown | BS_GROUPBOX, 7, 37, 256, 79, "使用する画像"},
    {IDC_MATCH_SIZE, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 49, 177, 10, "使用している解像度に合わせて、壁紙を変更する"},
    {IDC_AT_LEAST_SIZE, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 24, 61, 177, 10, "画面より大きい画像も使う"},
    {IDC_NO_REPEAT, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 73, 177, 10, "一巡するまで同じ画像を使わない"},
    {IDC_ORIENTATION, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 85, 177, 10, "モニターの向きに合う画像だけ使う"},
    {IDC_SET_ASIDE_COUNT, "Static", kShown | SS_LEFT | WS_GROUP, 14, 98, 175, 8, ""},
    {IDC_CLEAR_SET_ASIDE, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 196, 95, 60, 14, "一覧を空にする"},
    {-1, "Button", kShown | BS_GROUPBOX, 7, 120, 256, 65, "表示方法"},
    {IDC_TEMPORARY, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 132, 203, 10, "一時的に壁紙を変更する(Windowsを再起動したら元に戻ります)"},
    {IDC_EACH_MONITOR, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 144, 177, 10, "モニターごとに別の画像を表示する"},
    {IDC_SPAN, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 156, 177, 10, "一枚の画像を全モニターにまたがって表示"},
    {-1, "Static", kShown | SS_LEFT | WS_GROUP, 14, 170, 40, 8, "拡大縮小"},
    {IDC_FIT, "ComboBox", kShown | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 168, 90, 60, ""},
    {-1, "Button", kShown | BS_GROUPBOX, 7, 189, 256, 111, "壁紙を変更するタイミング"},
    {-1, "Static", kShown | SS_LEFT | WS_GROUP, 14, 203, 50, 8, "変更する間隔"},
    {IDC_INTERVAL, "ComboBox", kShown | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 70, 201, 70, 120, ""},
    {IDC_ON_UNLOCK, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 217, 177, 10, "ロック解除時に壁紙を変更する"},
    {IDC_ON_RESUME, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 229, 177, 10, "スリープからの復帰時に壁紙を変更する"},
    {-1, "Static", kShown | SS_LEFT | WS_GROUP, 14, 244, 70, 8, "次の壁紙にするキー"},
    {IDC_NEXT_KEY, "msctls_hotkey32", kShown | WS_BORDER | WS_TABSTOP, 88, 242, 80, 12, ""},
    {IDC_KEY_TAKEN, "Static", kShown | SS_LEFT | WS_GROUP, 172, 244, 86, 8, ""},
    {IDC_AT_LOGON, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 260, 177, 10, "ログオン時に壁紙を変更する"},
    {IDC_HOLD_FULL_SCREEN, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 272, 177, 10, "全画面表示中は変更しない"},
    {IDC_HOLD_ON_BATTERY, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 284, 177, 10, "バッテリー駆動中は変更しない"},
    {-1, "Button", kShown | BS_GROUPBOX, 7, 304, 256, 50, "検索するSusieプラグインのディレクトリ(*.spi)"},
    {IDC_PLUGIN_DIR, "Edit", kShown | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 14, 317, 204, 14, ""},
    {IDC_BROWSE_PLUGIN, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 222, 316, 36, 16, "参照"},
    {IDC_BITMAP_ONLY, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 337, 217, 10, "ビットマップ形式のみ処理の対象とする(bmpのみしか使わない人向け)"},
    {-1, "Static", kShown | SS_LEFT | WS_GROUP, 10, 361, 70, 8, "お気に入りのフォルダ"},
    {IDC_FAVORITES, "Edit", kShown | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 82, 358, 136, 14, ""},
    {IDC_BROWSE_FAVORITES, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 222, 357, 38, 16, "参照"},
    {IDC_CHANGE_NOW, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 7, 380, 54, 16, "今すぐ変更する"},
    {IDC_FORMATS, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 65, 380, 70, 16, "現在対応している形式"},
    {IDOK, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 181, 380, 38, 16, "保存する"},
    {IDCANCEL, "Button", kShown | BS_DEFPUSHBUTTON | WS_TABSTOP, 223, 380, 38, 16, "閉じる"},
};

constexpr char kDialogCaption[] = "Velmora - Ver1.01";
