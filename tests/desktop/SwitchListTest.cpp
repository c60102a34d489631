// The box that lists the known switches, at 100% and 150% scale. It runs in
// the monitor rig, whose DPI a case can set: every line of the list must
// stay one line in the box, so that no item wraps into the next.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/desktop/DpiAwareness.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/TestFiles.h"

namespace {

struct BoxScan {
    DWORD process;
    HWND box = nullptr;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param)
{
    BoxScan* scan = reinterpret_cast<BoxScan*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (process == scan->process && IsWindowVisible(window) && lstrcmpA(className, "#32770") == 0) {
        scan->box = window;
    }
    return TRUE;
}

struct TextScan {
    HWND found = nullptr;
    std::wstring text;
};

// The box's text control: the static with the longest text (the other one
// holds the icon).
BOOL CALLBACK FindText(HWND child, LPARAM param)
{
    TextScan* scan = reinterpret_cast<TextScan*>(param);
    char className[16] = {};
    GetClassNameA(child, className, sizeof className);
    wchar_t text[1024] = {};
    SendMessageW(child, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    if (lstrcmpiA(className, "Static") == 0 && lstrlenW(text) > static_cast<int>(scan->text.size())) {
        scan->found = child;
        scan->text = text;
    }
    return TRUE;
}

// The height of one line of the message font, as a box lays its text out.
int LineHeight()
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT line = {0, 0, 1000, 0};
    DrawTextW(dc, L"/never:2 あ", -1, &line, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return line.bottom - line.top;
}

}  // namespace

// Layout "one" at 96 and at 144 DPI: the box is as tall as its lines, one
// each, and the list names every switch on a line of its own.
TEST(SwitchList, EveryLineOfTheBoxIsOneItem)
{
    AwareOfDpi();
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    SCOPED_TRACE("DPI " + std::to_string(dpi));

    TempDir dir("switchlist");
    const std::string program = dir / "Velmora.exe";
    ASSERT_TRUE(CopyFileA((TestProgramDir() + "\\..\\..\\Velmora.exe").c_str(), program.c_str(), FALSE));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string command = "\"" + program + "\" /bogus";
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, dir.path.c_str(), &startup,
                               &process));
    BoxScan scan{process.dwProcessId};
    for (int tries = 0; tries < 1000 && scan.box == nullptr; ++tries) {
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&scan));
        if (scan.box == nullptr && WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
            break;
        }
    }
    TextScan text;
    RECT area = {};
    if (scan.box != nullptr) {
        EnumChildWindows(scan.box, FindText, reinterpret_cast<LPARAM>(&text));
        if (text.found != nullptr) {
            GetClientRect(text.found, &area);
        }
        PostMessageA(scan.box, WM_COMMAND, IDOK, 0);
    }
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0) << "the program did not end";
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_NE(scan.box, nullptr) << "no box for an unknown switch";
    ASSERT_NE(text.found, nullptr) << "no text in the box";

    wchar_t expected[1024] = {};
    MultiByteToWideChar(932, 0, kUnknownSwitch, -1, expected, 1024);
    EXPECT_EQ(text.text, std::wstring(expected) + L"/bogus");
    int lines = 1;
    for (size_t at = text.text.find(L"\r\n"); at != std::wstring::npos; at = text.text.find(L"\r\n", at + 2)) {
        ++lines;
    }
    for (const wchar_t* item : {L"\r\n/change　", L"\r\n/previous　", L"\r\n/never　", L"\r\n/open　", L"\r\n/show　",
                                L"\r\n/favorite　", L"\r\n/recycle　", L"\r\n/never:2、", L"\r\n/settings　",
                                L"\r\n/quiet　"}) {
        EXPECT_NE(text.text.find(item), std::wstring::npos) << "no line of its own for an item";
    }
    const int line = LineHeight();
    ASSERT_GT(line, 0);
    EXPECT_EQ(area.bottom - area.top, lines * line)
        << "the box's " << lines << " lines take " << area.bottom - area.top << " pixels, at " << line << " a line";
}
