// The labels of the settings dialog at 100% and 150% scale.
// It runs in the monitor rig, whose DPI a case sets, and makes the dialog
// from the built program's own template with the dialog manager's font:
// every label must show whole in its control and break only where its text
// breaks, so that no word is cut in two and nothing is clipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/desktop/BuiltDialog.h"

namespace {

std::wstring TextOf(HWND window)
{
    std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1);
    GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return text.data();
}

std::vector<std::wstring> LinesOf(const std::wstring& text)
{
    std::vector<std::wstring> lines(1);
    for (wchar_t c : text) {
        if (c == L'\n') {
            lines.emplace_back();
        } else if (c != L'\r') {
            lines.back() += c;
        }
    }
    return lines;
}

struct Room {
    int width;      // for the text, beside the control's box or frame
    bool oneLine;   // the control draws its text on one line
};

// The room a control leaves its text, as the button and static controls
// lay it out: a check box's or radio button's box and the gap after it, a
// push button's frame, a group box's inset at both ends.
Room RoomOf(HWND control, HDC dc, int dpi)
{
    RECT client = {};
    GetClientRect(control, &client);
    const int width = client.right - client.left;
    char className[16] = {};
    GetClassNameA(control, className, sizeof className);
    if (lstrcmpiA(className, "Button") != 0) {
        return {width, false};
    }
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    const bool multiline = (style & BS_MULTILINE) != 0;
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        INT digit = 0;
        GetCharWidth32W(dc, L'0', L'0', &digit);
        return {width - MulDiv(13, dpi, 96) - digit / 2, !multiline};
    }
    case BS_GROUPBOX:
        return {width - 2 * MulDiv(7, dpi, 96), true};
    default:
        return {width - 2 * MulDiv(3, dpi, 96), !multiline};
    }
}

}  // namespace

// Layout "one" at 96 and at 144 DPI: each line of every label of the dialog
// (static texts, check boxes, buttons and group captions) fits its
// control's width, and all its lines its height.
TEST(DialogLabels, EveryLabelOfTheDialogShowsWhole)
{
    BuiltDialog built;
    ASSERT_NE(built.dialog, nullptr) << "the built program's dialog could not be made";
    HWND dialog = built.dialog;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    SCOPED_TRACE("DPI " + std::to_string(dpi));

    HDC dc = GetDC(dialog);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    int labels = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::wstring text = TextOf(child);
        char className[16] = {};
        GetClassNameA(child, className, sizeof className);
        if (text.empty() || (lstrcmpiA(className, "Button") != 0 && lstrcmpiA(className, "Static") != 0)) {
            continue;
        }
        ++labels;
        std::string shown(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0,
                                                                  nullptr, nullptr)),
                          '\0');
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &shown[0], static_cast<int>(shown.size()), nullptr,
                            nullptr);
        SCOPED_TRACE(shown.c_str());
        const Room room = RoomOf(child, dc, dpi);
        const std::vector<std::wstring> lines = LinesOf(text);
        if (room.oneLine) {
            EXPECT_EQ(lines.size(), 1u);
        }
        for (const std::wstring& line : lines) {
            RECT drawn = {0, 0, 0, 0};
            DrawTextW(dc, line.c_str(), -1, &drawn, DT_CALCRECT | DT_SINGLELINE);
            EXPECT_LE(drawn.right, room.width) << "a line wider than its control";
        }
        RECT client = {};
        GetClientRect(child, &client);
        const int height = static_cast<int>(lines.size()) * metrics.tmHeight;
        EXPECT_LE(height, client.bottom - client.top) << "more lines than the control is tall";
    }
    EXPECT_GE(labels, 30) << "the dialog's labels were not found";
    SelectObject(dc, oldFont);
    ReleaseDC(dialog, dc);
}
