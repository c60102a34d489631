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
    {-1, "Static", kShown | SS_CENTER | WS_GROUP, 12, 11, 191, 8, "壁紙が存在するディレクトリ"},
    {IDC_WALLPAPER_DIR, "Edit", kShown | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 10, 21, 195, 14, ""},
    {IDC_BROWSE_WALLPAPER, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 208, 20, 38, 16, "参照"},
    {IDC_MATCH_SIZE, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 11, 44, 177, 10,
     "使用している解像度に合わせて、壁紙を変更する"},
    {IDC_TEMPORARY, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 11, 60, 203, 10,
     "一時的に壁紙を変更する(Windowsを再起動したら元に戻ります)"},
    {IDC_BITMAP_ONLY, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 11, 76, 217, 10,
     "ビットマップ形式のみ処理の対象とする(bmpのみしか使わない人向け)"},
    {IDC_PLUGIN_DIR, "Edit", kShown | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 15, 105, 190, 14, ""},
    {-1, "Button", kShown | BS_GROUPBOX, 10, 93, 239, 34, "検索するSusieプラグインのディレクトリ(*.spi)"},
    {IDC_BROWSE_PLUGIN, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 208, 104, 36, 16, "参照"},
    {IDC_CHANGE_NOW, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 10, 136, 54, 16, "今すぐ変更する"},
    {IDC_FORMATS, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 69, 136, 70, 16, "現在対応している形式"},
    {IDOK, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 169, 136, 38, 16, "保存する"},
    {IDCANCEL, "Button", kShown | BS_DEFPUSHBUTTON | WS_TABSTOP, 210, 136, 38, 16, "閉じる"},
    {IDC_AT_LEAST_SIZE, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 11, 160, 177, 10, "画面より大きい画像も使う"},
    {-1, "Static", kShown | SS_LEFT | WS_GROUP, 11, 177, 40, 8, "拡大縮小"},
    {IDC_FIT, "ComboBox", kShown | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 55, 175, 90, 60, ""},
    {IDC_ORIENTATION, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 11, 193, 177, 10,
     "モニターの向きに合う画像だけ使う"},
    {IDC_SPAN, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 11, 207, 177, 10,
     "一枚の画像を全モニターにまたがって表示"},
};

constexpr char kDialogCaption[] = "Velmora - Ver1.01";
