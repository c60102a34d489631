#include "companion/TrayIcon.h"

#include <shellapi.h>

#include <algorithm>

#include "companion/ShownPictures.h"

namespace {

const UINT kIconId = 1;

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

// The system's icons are shared: they are never destroyed.
HICON IconFor(bool paused)
{
    return LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(paused ? IDI_INFORMATION : IDI_APPLICATION));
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
    data.hIcon = IconFor(paused);
    CopyTip(tip, &data);
    return Shell_NotifyIconW(NIM_ADD, &data) ? 1 : 0;
}

int SetTrayTip(HWND window, const wchar_t* tip, bool paused)
{
    NOTIFYICONDATAW data = IconData(window);
    data.uFlags = NIF_TIP | NIF_ICON;
    data.hIcon = IconFor(paused);
    CopyTip(tip, &data);
    return Shell_NotifyIconW(NIM_MODIFY, &data) ? 1 : 0;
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
