#include "companion/TrayIcon.h"

#include <shellapi.h>

#include <algorithm>

#include "companion/ShownPictures.h"
#include "resources/ProgramIcon.h"
#include "resources/ResourceIds.h"

namespace {

const UINT kIconId = 1;

// Which variant the notification area shows: a tip changes far more often
// than the pause, and loading the icon is not free.
bool g_shownPaused;

// The record as Windows XP's shell knows it: later fields would make XP
// refuse it.
NOTIFYICONDATAW IconData(HWND window)
{
    NOTIFYICONDATAW data = {};
    data.cbSize = NOTIFYICONDATAW_V2_SIZE;
    data.hWnd = window;
    data.uID = kIconId;
    return data;
}

// The program's icon, or its paused variant, at the small-icon size; the
// caller destroys it once the notification area has taken its copy.
HICON IconFor(bool paused)
{
    return LoadProgramIcon(paused ? IDI_VELMORA_PAUSED : IDI_VELMORA, true);
}

// Hands `data`, with the icon for `paused`, to the notification area.
bool NotifyWithIcon(DWORD message, NOTIFYICONDATAW* data, bool paused)
{
    data->hIcon = IconFor(paused);
    const bool done = Shell_NotifyIconW(message, data) != FALSE;
    if (data->hIcon != nullptr) {
        DestroyIcon(data->hIcon);
    }
    return done;
}

void CopyTip(const wchar_t* tip, NOTIFYICONDATAW* data)
{
    lstrcpynW(data->szTip, tip, sizeof data->szTip / sizeof data->szTip[0]);
}

// The pictures' lines with each name cut to `most` characters.
std::wstring PictureLines(const std::vector<std::wstring>& paths, size_t most)
{
    std::wstring text;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::wstring name = FileNameOf(paths[i]);
        if (name.size() > most) {
            name = name.substr(0, most - 1) + L"\u2026";
        }
        if (paths.size() == 1) {
            return name;
        }
        wchar_t number[16];
        wsprintfW(number, i > 0 ? L"\n%d: " : L"%d: ", static_cast<int>(i + 1));
        text += number + name;
    }
    return text;
}

}  // namespace

int AddTrayIcon(HWND window, UINT callbackMessage, const wchar_t* tip, bool paused)
{
    NOTIFYICONDATAW data = IconData(window);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = callbackMessage;
    CopyTip(tip, &data);
    if (!NotifyWithIcon(NIM_ADD, &data, paused)) {
        return 0;
    }
    g_shownPaused = paused;
    return 1;
}

int SetTrayTip(HWND window, const wchar_t* tip, bool paused)
{
    NOTIFYICONDATAW data = IconData(window);
    CopyTip(tip, &data);
    if (paused == g_shownPaused) {
        data.uFlags = NIF_TIP;
        return Shell_NotifyIconW(NIM_MODIFY, &data) ? 1 : 0;
    }
    data.uFlags = NIF_TIP | NIF_ICON;
    if (!NotifyWithIcon(NIM_MODIFY, &data, paused)) {
        return 0;
    }
    g_shownPaused = paused;
    return 1;
}

void RemoveTrayIcon(HWND window)
{
    NOTIFYICONDATAW data = IconData(window);
    Shell_NotifyIconW(NIM_DELETE, &data);
}

void MakeTrayTip(const wchar_t* pause, const wchar_t* failure, const std::vector<std::wstring>& paths, wchar_t* tip,
                 int size)
{
    std::wstring text = pause;
    if (failure[0] != L'\0') {
        text += (text.empty() ? L"" : L"\n") + std::wstring(failure);
    }
    if (text.empty() && paths.empty()) {
        text = L"Velmora";
    }
    if (!paths.empty()) {
        const size_t separator = text.empty() ? 0 : 1;
        const size_t room = static_cast<size_t>(size > 0 ? size - 1 : 0);
        size_t longest = 1;
        for (const std::wstring& path : paths) {
            longest = std::max(longest, FileNameOf(path).size());
        }
        std::wstring lines = PictureLines(paths, longest);
        for (size_t most = longest; most > 1 && text.size() + separator + lines.size() > room;) {
            lines = PictureLines(paths, --most);
        }
        if (text.size() + separator < room) {
            text += (separator != 0 ? L"\n" : L"") + lines;
        }
    }
    lstrcpynW(tip, text.c_str(), size);
}
