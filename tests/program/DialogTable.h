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
    {-1, "Button", kShown | BS_GROUPBOX, 7, 5, 220, 178, "壁紙が存在するフォルダ"},
    {IDC_FOLDER_LIST, "ListBox", kShown | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 14, 17, 160, 58, ""},
    {IDC_ADD_FOLDER, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 178, 17, 42, 14, "追加..."},
    {IDC_REMOVE_FOLDER, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 178, 33, 42, 14, "削除"},
    {IDC_FOLDER_UP, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 178, 49, 42, 14, "上へ"},
    {IDC_FOLDER_DOWN, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 178, 65, 42, 14, "下へ"},
    {-1, "Static", kShown | SS_LEFT | WS_GROUP, 14, 82, 100, 8, "選択したフォルダ"},
    {IDC_WALLPAPER_DIR, "Edit", kShown | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 14, 92, 160, 14, ""},
    {IDC_BROWSE_WALLPAPER, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 178, 91, 42, 16, "参照"},
    {IDC_FOLDER_SUBFOLDERS, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 110, 160, 10, "サブフォルダも検索する(5階層まで)"},
    {-1, "Static", kShown | SS_LEFT | WS_GROUP, 14, 124, 206, 8, "表示するモニター(選択なし: ほかのフォルダが指定しないモニター)"},
    {IDC_FOLDER_MONITORS, "ListBox", kShown | LBS_MULTIPLESEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 14, 134, 160, 42, ""},
    {IDC_IDENTIFY_MONITORS, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 178, 134, 42, 14, "番号を表示"},
    {-1, "Button", kShown | BS_GROUPBOX, 7, 187, 220, 91, "使用する画像"},
    {IDC_MATCH_SIZE, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 199, 200, 10, "使用している解像度に合わせて、壁紙を変更する"},
    {IDC_AT_LEAST_SIZE, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 24, 211, 190, 10, "画面より大きい画像も使う"},
    {IDC_NO_REPEAT, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 223, 200, 10, "一巡するまで同じ画像を使わない"},
    {IDC_ORIENTATION, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 235, 200, 10, "モニターの向きに合う画像だけ使う"},
    {IDC_FOLDER_WEIGHT, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 247, 200, 10, "フォルダごとに同じ確率で選ぶ(画像の数によらない)"},
    {IDC_SET_ASIDE_COUNT, "Static", kShown | SS_LEFT | WS_GROUP, 14, 263, 140, 8, ""},
    {IDC_CLEAR_SET_ASIDE, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 160, 260, 60, 14, "一覧を空にする"},
    {-1, "Button", kShown | BS_GROUPBOX, 233, 5, 190, 76, "表示方法"},
    {IDC_TEMPORARY, "Button", kShown | BS_CHECKBOX | BS_MULTILINE | WS_TABSTOP, 240, 17, 176, 18, "一時的に壁紙を変更する(Windowsを再起動したら元に戻ります)"},
    {IDC_EACH_MONITOR, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 240, 37, 176, 10, "モニターごとに別の画像を表示する"},
    {IDC_SPAN, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 240, 49, 176, 10, "一枚の画像を全モニターにまたがって表示"},
    {-1, "Static", kShown | SS_LEFT | WS_GROUP, 240, 64, 40, 8, "拡大縮小"},
    {IDC_FIT, "ComboBox", kShown | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 286, 62, 90, 60, ""},
    {-1, "Button", kShown | BS_GROUPBOX, 233, 85, 190, 94, "壁紙を変更するタイミング"},
    {-1, "Static", kShown | SS_LEFT | WS_GROUP, 240, 99, 50, 8, "変更する間隔"},
    {IDC_INTERVAL, "ComboBox", kShown | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 296, 97, 70, 120, ""},
    {IDC_ON_UNLOCK, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 240, 113, 176, 10, "ロック解除時に壁紙を変更する"},
    {IDC_ON_RESUME, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 240, 125, 176, 10, "スリープからの復帰時に壁紙を変更する"},
    {-1, "Static", kShown | SS_LEFT | WS_GROUP, 240, 140, 70, 8, "次の壁紙にするキー"},
    {IDC_NEXT_KEY, "msctls_hotkey32", kShown | WS_BORDER | WS_TABSTOP, 314, 138, 80, 12, ""},
    {IDC_KEY_TAKEN, "Static", kShown | SS_LEFT | WS_GROUP, 314, 152, 102, 8, ""},
    {IDC_AT_LOGON, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 240, 164, 176, 10, "ログオン時に壁紙を変更する"},
    {-1, "Button", kShown | BS_GROUPBOX, 233, 183, 190, 60, "検索するSusieプラグインのディレクトリ(*.spi)"},
    {IDC_PLUGIN_DIR, "Edit", kShown | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 240, 196, 134, 14, ""},
    {IDC_BROWSE_PLUGIN, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 378, 195, 38, 16, "参照"},
    {IDC_BITMAP_ONLY, "Button", kShown | BS_CHECKBOX | BS_MULTILINE | WS_TABSTOP, 240, 216, 176, 18, "ビットマップ形式のみ処理の対象とする(bmpのみしか使わない人向け)"},
    {IDC_CHANGE_NOW, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 7, 272, 54, 16, "今すぐ変更する"},
    {IDC_FORMATS, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 65, 272, 70, 16, "現在対応している形式"},
    {IDOK, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 341, 272, 38, 16, "保存する"},
    {IDCANCEL, "Button", kShown | BS_DEFPUSHBUTTON | WS_TABSTOP, 385, 272, 38, 16, "閉じる"},
};

constexpr char kDialogCaption[] = "Velmora - Ver1.01";
