// The settings dialog's controls in template order (also the tab order), as
// the program must show them. Texts are in code page 932.
#pragma once

#include <windows.h>

#include "resources/ResourceIds.h"

// Holds the expected look of the settings dialog as constant data, with no code that runs: a row
// type, the style bits its rows share, the table of rows and the dialog's caption. A row pairs
// what identifies a child window, its id and window class, with its style, place, size and text.
// Position in the table carries meaning too, because rows with the id -1 cannot be told apart by
// id and are known only by their place in the order. A change to the dialog's template therefore
// needs the same change here, in the same position.
struct ExpectedControl {
    int id;
    const char* className;
    DWORD style;  // as the template gives it, WS_CHILD and WS_VISIBLE included
    short x, y, cx, cy;
    const char* text;
};

// Every row starts from these two bits, so the table has no control that begins hidden. A control
// that is to start hidden needs its style written out without this constant.
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;

// Each group box comes before the controls it frames, and a label directly before the control it
// names. Places are in dialog units: the first box spans x 7 to 182 (7 + 175), the right-hand
// column 186 to 358, where IDCANCEL also ends (318 + 40). A combo box's height includes its
// dropped list, so IDC_FIT, y 64 to 124, may overlap IDC_INTERVAL at y 96. BS_PUSHBUTTON and
// SS_LEFT are zero and add no bit to test for. BS_CHECKBOX does not toggle by itself, unlike
// BS_AUTOCHECKBOX. The default button is IDCANCEL, not IDOK.
inline constexpr ExpectedControl kControls[] = {
    {-1, "Button", kShown | BS_GROUPBOX, 7, 4, 175, 147, "壁紙が存在するフォルダ"},
    {IDC_FOLDER_LIST, "ListBox", kShown | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 14, 15, 122, 58, ""},
    {IDC_ADD_FOLDER, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 140, 15, 36, 13, "追加..."},
    {IDC_REMOVE_FOLDER, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 140, 30, 36, 13, "削除"},
    {IDC_FOLDER_UP, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 140, 45, 36, 13, "上へ"},
    {IDC_FOLDER_DOWN, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 140, 60, 36, 13, "下へ"},
    {IDC_WALLPAPER_DIR, "Edit", kShown | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 14, 77, 122, 13, ""},
    {IDC_BROWSE_WALLPAPER, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 140, 77, 36, 13, "参照"},
    {IDC_FOLDER_SUBFOLDERS, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 93, 162, 10, "サブフォルダも検索する(5階層まで)"},
    {-1, "Static", kShown | SS_LEFT | WS_GROUP, 14, 105, 162, 16, "表示するモニター(選択なし:\nほかのフォルダが指定しないモニター)"},
    {IDC_FOLDER_MONITORS, "ListBox", kShown | LBS_MULTIPLESEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 14, 122, 118, 24, ""},
    {IDC_IDENTIFY_MONITORS, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 136, 122, 40, 13, "番号表示"},
    {-1, "Button", kShown | BS_GROUPBOX, 7, 155, 175, 96, "使用する画像"},
    {IDC_MATCH_SIZE, "Button", kShown | BS_CHECKBOX | BS_MULTILINE | WS_TABSTOP, 14, 166, 162, 16, "使用している解像度に合わせて、\n壁紙を変更する"},
    {IDC_AT_LEAST_SIZE, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 24, 183, 152, 10, "画面より大きい画像も使う"},
    {IDC_NO_REPEAT, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 194, 162, 10, "一巡するまで同じ画像を使わない"},
    {IDC_ORIENTATION, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 14, 205, 162, 10, "モニターの向きに合う画像だけ使う"},
    {IDC_FOLDER_WEIGHT, "Button", kShown | BS_CHECKBOX | BS_MULTILINE | WS_TABSTOP, 14, 216, 162, 16, "フォルダごとに同じ確率で選ぶ\n(画像の数によらない)"},
    {IDC_SET_ASIDE_COUNT, "Static", kShown | SS_LEFT | WS_GROUP, 14, 237, 96, 8, ""},
    {IDC_CLEAR_SET_ASIDE, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 112, 234, 64, 13, "一覧を空にする"},
    {-1, "Button", kShown | BS_GROUPBOX, 186, 4, 172, 78, "表示方法"},
    {IDC_TEMPORARY, "Button", kShown | BS_CHECKBOX | BS_MULTILINE | WS_TABSTOP, 193, 15, 160, 16, "一時的に壁紙を変更する\n(Windowsを再起動したら元に戻ります)"},
    {IDC_EACH_MONITOR, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 193, 33, 160, 10, "モニターごとに別の画像を表示する"},
    {IDC_SPAN, "Button", kShown | BS_CHECKBOX | BS_MULTILINE | WS_TABSTOP, 193, 45, 160, 16, "一枚の画像を全モニターにまたがって表示"},
    {-1, "Static", kShown | SS_LEFT | WS_GROUP, 193, 66, 36, 8, "拡大縮小"},
    {IDC_FIT, "ComboBox", kShown | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 233, 64, 90, 60, ""},
    {-1, "Button", kShown | BS_GROUPBOX, 186, 86, 172, 114, "壁紙を変更するタイミング"},
    {-1, "Static", kShown | SS_LEFT | WS_GROUP, 193, 98, 50, 8, "変更する間隔"},
    {IDC_INTERVAL, "ComboBox", kShown | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 245, 96, 70, 120, ""},
    {IDC_ON_UNLOCK, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 193, 112, 160, 10, "ロック解除時に壁紙を変更する"},
    {IDC_ON_RESUME, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 193, 124, 160, 10, "スリープからの復帰時に壁紙を変更する"},
    {-1, "Static", kShown | SS_LEFT | WS_GROUP, 193, 138, 72, 8, "次の壁紙にするキー"},
    {IDC_NEXT_KEY, "msctls_hotkey32", kShown | WS_BORDER | WS_TABSTOP, 267, 136, 80, 12, ""},
    {IDC_KEY_TAKEN, "Static", kShown | SS_LEFT | WS_GROUP, 193, 150, 160, 8, ""},
    {IDC_AT_LOGON, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 193, 162, 160, 10, "ログオン時に壁紙を変更する"},
    {IDC_HOLD_FULL_SCREEN, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 193, 174, 160, 10, "全画面表示中は変更しない"},
    {IDC_HOLD_ON_BATTERY, "Button", kShown | BS_CHECKBOX | WS_TABSTOP, 193, 186, 160, 10, "バッテリー駆動中は変更しない"},
    {-1, "Button", kShown | BS_GROUPBOX, 186, 204, 172, 49, "検索するSusieプラグインのディレクトリ(*.spi)"},
    {IDC_PLUGIN_DIR, "Edit", kShown | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 193, 216, 120, 13, ""},
    {IDC_BROWSE_PLUGIN, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 317, 216, 36, 13, "参照"},
    {IDC_BITMAP_ONLY, "Button", kShown | BS_CHECKBOX | BS_MULTILINE | WS_TABSTOP, 193, 234, 160, 16, "ビットマップ形式のみ処理の対象とする\n(bmpのみしか使わない人向け)"},
    {-1, "Static", kShown | SS_LEFT | WS_GROUP, 7, 257, 78, 8, "お気に入りのフォルダ"},
    {IDC_FAVORITES, "Edit", kShown | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 86, 255, 54, 13, ""},
    {IDC_BROWSE_FAVORITES, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 146, 255, 36, 13, "参照"},
    {IDC_CHANGE_NOW, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 186, 255, 62, 13, "今すぐ変更する"},
    {IDC_FORMATS, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 252, 255, 84, 13, "現在対応している形式"},
    {IDC_SUMMARY, "Static", kShown | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 7, 273, 263, 8, ""},
    {IDOK, "Button", kShown | BS_PUSHBUTTON | WS_TABSTOP, 274, 270, 40, 14, "保存する"},
    {IDCANCEL, "Button", kShown | BS_DEFPUSHBUTTON | WS_TABSTOP, 318, 270, 40, 14, "閉じる"},
};

// Kept outside the table because the caption belongs to the dialog window itself, not to a child
// control. The version is part of the string, so a new version number in the caption has to be
// entered here as well. Compare it by content: each source file that includes this header has its
// own copy of the array.
constexpr char kDialogCaption[] = "Velmora - Ver1.01";
