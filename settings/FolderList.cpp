/*
 * Keeps a working copy of the settings' wallpaper folders and edits it through the group's
 * controls. InitFolderList must run first: it loads the copy from an OptionData, and the other
 * functions index it by the selected entry. The edit box, check box and monitor list show that one
 * entry. FolderListCommand stores each change of theirs in the entry and redraws its line, and
 * ReadFolderList writes the whole copy back. The copy is global, so it serves one dialog at a
 * time.
 */
#include "settings/FolderList.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/FolderMonitors.h"
#include "desktop/MonitorLayout.h"
#include "resources/ResourceIds.h"
#include "settings/FolderChooser.h"
#include "settings/MonitorNumbers.h"
#include "util/ExactName.h"
#include "util/MultibyteText.h"
#include "util/ProgramMessage.h"

namespace {

const char kChooseTitle[] = "Select to Wallpaper Directory.";
const char kUnset[] = "(未設定)";
const char kNoSubFolders[] = "  [サブフォルダなし]";
const char kMonitorsMark[] = "  [モニター %s]";
const char kPrimaryMark[] = " 主モニター";

struct Entry {
    char path[kPathBufferSize];
    int levels;
    char monitors[kMonitorListSize];
};

// List line i shows g_entries[i]. From InitFolderList on, g_count stays between 1 and kMaxFolders
// and g_selected below g_count, so the selected entry can be used without a check.
Entry g_entries[kMaxFolders];
int g_count = 0;
int g_selected = 0;
int g_monitorCount = 0;
// Set while the group puts a text into the edit box itself.
bool g_filling = false;

HWND Item(HWND dialog, int id)
{
    return GetDlgItem(dialog, id);
}

// With path C:\Pics, levels 1 and monitors "1,3" the line reads "C:\Pics  [サブフォルダなし]  [モニター 1,3]".
// Levels other than 1 get no mark.
std::string EntryText(const Entry& entry)
{
    std::string text = entry.path[0] != '\0' ? entry.path : kUnset;
    if (entry.levels == 1) {
        text += kNoSubFolders;
    }
    if (entry.monitors[0] != '\0') {
        char mark[kMonitorListSize + 32];
        std::snprintf(mark, sizeof mark, kMonitorsMark, entry.monitors);
        text += mark;
    }
    return text;
}

void ShowEntry(HWND dialog, int index)
{
    // A list box cannot change a line's text, so the line is deleted and inserted again at the
    // same index. That drops the selection if it was on this line, so callers select again
    // afterwards.
    HWND list = Item(dialog, IDC_FOLDER_LIST);
    SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(EntryText(g_entries[index]).c_str()));
}

// The selected entry's path, sub-folders and monitors in their controls.
void ShowSelected(HWND dialog)
{
    const Entry& entry = g_entries[g_selected];
    SendDlgItemMessageA(dialog, IDC_FOLDER_LIST, LB_SETCURSEL, static_cast<WPARAM>(g_selected), 0);
    // EN_CHANGE arrives before SetDlgItemTextA returns, so the flag need only be set around the
    // call. Without it the entry's own path would be read back as if the user had typed it.
    g_filling = true;
    SetDlgItemTextA(dialog, IDC_WALLPAPER_DIR, entry.path);
    g_filling = false;
    CheckDlgButton(dialog, IDC_FOLDER_SUBFOLDERS, entry.levels != 1 ? BST_CHECKED : BST_UNCHECKED);
    // Bit i stands for monitor number i + 1, which is row i of the monitor list.
    const unsigned long long named = NamedMonitors(entry.monitors, g_monitorCount);
    for (int i = 0; i < g_monitorCount; ++i) {
        SendDlgItemMessageA(dialog, IDC_FOLDER_MONITORS, LB_SETSEL, (named >> i & 1) != 0 ? TRUE : FALSE, i);
    }
    EnableWindow(Item(dialog, IDC_FOLDER_UP), g_selected > 0);
    EnableWindow(Item(dialog, IDC_FOLDER_DOWN), g_selected + 1 < g_count);
    EnableWindow(Item(dialog, IDC_ADD_FOLDER), g_count < kMaxFolders);
}

// Must run before ShowSelected, which relies on g_monitorCount. Rows are appended without emptying
// the box. A first monitor of 1920 by 1080 reads "1: 1920×1080 (0, 0) 主モニター".
void FillMonitors(HWND dialog)
{
    MonitorLayout layout;
    g_monitorCount = ReadMonitorLayout(&layout);
    for (int i = 0; i < g_monitorCount; ++i) {
        const RECT& place = layout.places[static_cast<size_t>(i)];
        char text[128];
        // The place tells monitors of one size apart; "番号表示" shows which is which.
        std::snprintf(text, sizeof text, "%d: %ld×%ld (%ld, %ld)%s", i + 1, place.right - place.left,
                      place.bottom - place.top, place.left, place.top, i == 0 ? kPrimaryMark : "");
        SendDlgItemMessageA(dialog, IDC_FOLDER_MONITORS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

// The monitors selected on screen, and the numbers of the entry's list that
// name no monitor now, kept for when that monitor comes back.
void ReadMonitors(HWND dialog, Entry* entry)
{
    // Asking for 64 numbers rather than g_monitorCount keeps those of absent monitors. With "1,4",
    // two monitors present and only the second row selected, bit 0 is cleared, bit 1 set and bit 3
    // left alone, which gives "2,4".
    unsigned long long named = NamedMonitors(entry->monitors, 64);
    for (int i = 0; i < g_monitorCount && i < 64; ++i) {
        const bool selected = SendDlgItemMessageA(dialog, IDC_FOLDER_MONITORS, LB_GETSEL, i, 0) > 0;
        named = selected ? named | 1ull << i : named & ~(1ull << i);
    }
    // Rebuilt from the bits, the list comes out ascending and without duplicates.
    std::string text;
    for (int i = 0; i < 64; ++i) {
        if ((named >> i & 1) != 0) {
            text += (text.empty() ? "" : ",") + std::to_string(i + 1);
        }
    }
    lstrcpynA(entry->monitors, text.c_str(), kMonitorListSize);
}

void Swap(int a, int b)
{
    const Entry kept = g_entries[a];
    g_entries[a] = g_entries[b];
    g_entries[b] = kept;
}

void Move(HWND dialog, int by)
{
    // The selection follows the moved folder: from index 2 with `by` -1, entries 1 and 2 trade
    // places and g_selected becomes 1. A move past either end does nothing.
    const int other = g_selected + by;
    if (other < 0 || other >= g_count) {
        return;
    }
    Swap(g_selected, other);
    ShowEntry(dialog, g_selected);
    ShowEntry(dialog, other);
    g_selected = other;
    ShowSelected(dialog);
}

void Remove(HWND dialog)
{
    // The last entry is emptied, not deleted, so that the edit box still has an entry to fill.
    if (g_count == 1) {
        g_entries[0] = Entry{"", 5, ""};
        ShowEntry(dialog, 0);
        ShowSelected(dialog);
        return;
    }
    for (int i = g_selected; i + 1 < g_count; ++i) {
        g_entries[i] = g_entries[i + 1];
    }
    --g_count;
    SendDlgItemMessageA(dialog, IDC_FOLDER_LIST, LB_DELETESTRING, static_cast<WPARAM>(g_selected), 0);
    // Removing the last of three entries moves the selection from 2 to 1. Removing one before it
    // leaves the index, which now names the entry that followed.
    if (g_selected >= g_count) {
        g_selected = g_count - 1;
    }
    ShowSelected(dialog);
}

void Add(HWND dialog)
{
    char chosen[kPathBufferSize];
    // `chosen` is both the starting folder and the result, which SelectFolder allows. The entry
    // itself changes only after a choice has succeeded.
    CopyPath(g_entries[g_selected].path, chosen);
    const int result = SelectFolder(dialog, kChooseTitle, chosen[0] != '\0' ? chosen : nullptr, chosen);
    if (result < 0) {
        ShowProgramMessage(dialog, kNoExactSpelling, "ERROR", MB_ICONERROR);
        return;
    }
    if (result == 0) {
        return;
    }
    // The empty entry of a list without folders takes the first one.
    if (!(g_count == 1 && g_entries[0].path[0] == '\0')) {
        // ShowSelected disables the button for a full list; this check guards the array itself.
        if (g_count == kMaxFolders) {
            return;
        }
        g_entries[g_count] = Entry{"", 5, ""};
        // ShowEntry replaces an existing line, so the new entry first needs a blank one.
        SendDlgItemMessageA(dialog, IDC_FOLDER_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
        g_selected = g_count++;
    }
    CopyPath(chosen, g_entries[g_selected].path);
    ShowEntry(dialog, g_selected);
    ShowSelected(dialog);
}

}  // namespace

// The declaration in the header gives this constant external linkage, so OptionDialog.cpp can use
// it too.
const char kNoExactSpelling[] =
    "フォルダの名前に、この環境の文字コードで表せない文字が含まれています\r\n"
    "短い名前(8.3形式)もないため、このフォルダは使用できません。別のフォルダを指定して下さい";

int ReadFolderText(HWND edit, char* out)
{
    wchar_t text[kPathBufferSize] = {};
    GetWindowTextW(edit, text, kPathBufferSize);
    // Two bytes for each of 260 characters, before the cut.
    char spelled[2 * kMaxPathChars + 1];
    // The short form is tried only when the text as typed has no exact spelling. `out` is written
    // after both checks, so a refusal leaves it alone.
    if (ToExactAnsi(text, spelled, sizeof spelled) < 0 && !ExactPathSpelling(text, spelled)) {
        return 0;
    }
    CutToWholeCharacters(spelled);
    CopyPath(spelled, out);
    return 1;
}

int ReadFolderOrRefuse(HWND dialog, HWND edit, char* out)
{
    if (ReadFolderText(edit, out)) {
        return 1;
    }
    ShowProgramMessage(dialog, kNoExactSpelling, "ERROR", MB_ICONERROR);
    return 0;
}

void InitFolderList(HWND dialog, const OptionData* option)
{
    g_count = 0;
    // Empty slots are skipped and the rest close up: with only `dir` and `dir3` set, they become
    // entries 0 and 1, and saving writes the second as `dir2`.
    for (int slot = 0; slot < kMaxFolders; ++slot) {
        const char* path = FolderOf(option, slot);
        if (path[0] == '\0') {
            continue;
        }
        Entry& entry = g_entries[g_count++];
        CopyPath(path, entry.path);
        entry.levels = option->levels[slot];
        lstrcpynA(entry.monitors, option->monitors[slot], kMonitorListSize);
    }
    if (g_count == 0) {
        g_entries[g_count++] = Entry{"", 5, ""};
    }
    SendDlgItemMessageA(dialog, IDC_FOLDER_LIST, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < g_count; ++i) {
        SendDlgItemMessageA(dialog, IDC_FOLDER_LIST, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(EntryText(g_entries[i]).c_str()));
    }
    FillMonitors(dialog);
    g_selected = 0;
    ShowSelected(dialog);
}

// The group's ids return true even for notifications it ignores; otherwise Command would hand them
// to Toggle, which flips a check state.
bool FolderListCommand(HWND dialog, int id, int code)
{
    switch (id) {
    case IDC_FOLDER_LIST:
        if (code == LBN_SELCHANGE) {
            const LRESULT at = SendDlgItemMessageA(dialog, IDC_FOLDER_LIST, LB_GETCURSEL, 0, 0);
            // LB_GETCURSEL gives -1 when no line is selected; the old selection then stands.
            g_selected = at >= 0 && at < g_count ? static_cast<int>(at) : g_selected;
            ShowSelected(dialog);
        }
        return true;
    case IDC_WALLPAPER_DIR:
        // A text that cannot be spelled stays on screen: saving refuses it.
        if (code == EN_CHANGE && !g_filling && ReadFolderText(Item(dialog, id), g_entries[g_selected].path)) {
            // Only the line is redrawn: ShowSelected would set the edit box's text again and move
            // the caret while the user types.
            ShowEntry(dialog, g_selected);
            SendDlgItemMessageA(dialog, IDC_FOLDER_LIST, LB_SETCURSEL, static_cast<WPARAM>(g_selected), 0);
        }
        return true;
    case IDC_FOLDER_SUBFOLDERS: {
        Entry& entry = g_entries[g_selected];
        // Any depth other than 1 counts as checked, so a stored 3 goes to 1 and then to 5, not
        // back to 3.
        entry.levels = entry.levels == 1 ? 5 : 1;
        CheckDlgButton(dialog, id, entry.levels != 1 ? BST_CHECKED : BST_UNCHECKED);
        ShowEntry(dialog, g_selected);
        SendDlgItemMessageA(dialog, IDC_FOLDER_LIST, LB_SETCURSEL, static_cast<WPARAM>(g_selected), 0);
        return true;
    }
    case IDC_FOLDER_MONITORS:
        if (code == LBN_SELCHANGE) {
            ReadMonitors(dialog, &g_entries[g_selected]);
            ShowEntry(dialog, g_selected);
            SendDlgItemMessageA(dialog, IDC_FOLDER_LIST, LB_SETCURSEL, static_cast<WPARAM>(g_selected), 0);
        }
        return true;
    case IDC_ADD_FOLDER:
        Add(dialog);
        return true;
    case IDC_REMOVE_FOLDER:
        Remove(dialog);
        return true;
    case IDC_FOLDER_UP:
        Move(dialog, -1);
        return true;
    case IDC_FOLDER_DOWN:
        Move(dialog, 1);
        return true;
    case IDC_IDENTIFY_MONITORS:
        ShowMonitorNumbers(dialog);
        return true;
    default:
        return false;
    }
}

int ReadFolderList(HWND dialog, OptionData* option)
{
    // This check comes before the first write to `option`, so a refusal leaves all of it
    // unchanged.
    if (!ReadFolderOrRefuse(dialog, Item(dialog, IDC_WALLPAPER_DIR), g_entries[g_selected].path)) {
        return 0;
    }
    for (int slot = 0; slot < kMaxFolders; ++slot) {
        // Slots past the last entry are written as empty, so removed folders do not stay in
        // `option`.
        const Entry& entry = slot < g_count ? g_entries[slot] : Entry{"", 5, ""};
        CopyPath(entry.path, FolderOf(option, slot));
        option->levels[slot] = entry.levels;
        lstrcpynA(option->monitors[slot], entry.monitors, kMonitorListSize);
    }
    return 1;
}
