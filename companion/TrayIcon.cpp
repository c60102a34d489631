#include "companion/TrayIcon.h"

#include <shellapi.h>

#include "companion/ShownPictures.h"
#include "resources/ProgramIcon.h"
#include "resources/ResourceIds.h"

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

void CopyTip(const wchar_t* tip, NOTIFYICONDATAW* data)
{
    lstrcpynW(data->szTip, tip, sizeof data->szTip / sizeof data->szTip[0]);
}

}  // namespace

int AddTrayIcon(HWND window, UINT callbackMessage, const wchar_t* tip)
{
    NOTIFYICONDATAW data = IconData(window);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = callbackMessage;
    // The notification area keeps a copy of the icon.
    data.hIcon = LoadProgramIcon(IDI_VELMORA, true);
    CopyTip(tip, &data);
    const int added = Shell_NotifyIconW(NIM_ADD, &data) ? 1 : 0;
    if (data.hIcon != nullptr) {
        DestroyIcon(data.hIcon);
    }
    return added;
}

int SetTrayTip(HWND window, const wchar_t* tip)
{
    NOTIFYICONDATAW data = IconData(window);
    data.uFlags = NIF_TIP;
    CopyTip(tip, &data);
    return Shell_NotifyIconW(NIM_MODIFY, &data) ? 1 : 0;
}

void RemoveTrayIcon(HWND window)
{
    NOTIFYICONDATAW data = IconData(window);
    Shell_NotifyIconW(NIM_DELETE, &data);
}

void MakeTrayTip(const std::vector<std::wstring>& paths, wchar_t* tip, int size)
{
    std::wstring text;
    if (paths.empty()) {
        text = L"Velmora";
    } else if (paths.size() == 1) {
        text = FileNameOf(paths[0]);
    } else {
        for (size_t i = 0; i < paths.size(); ++i) {
            wchar_t number[16];
            wsprintfW(number, i > 0 ? L"\n%d: " : L"%d: ", static_cast<int>(i + 1));
            text += number + FileNameOf(paths[i]);
        }
    }
    lstrcpynW(tip, text.c_str(), size);
}
