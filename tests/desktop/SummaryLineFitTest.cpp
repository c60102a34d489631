// The settings dialog's summary line at 100% and 150% scale. It runs in the
// monitor rig, whose DPI a case sets, makes the dialog from the built
// program's own template with the dialog manager's font, and fills the line
// as the program does: the longest notices must show whole on its one line.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/ResourceIds.h"
#include "settings/SummaryLine.h"
#include "tests/desktop/BuiltDialog.h"
#include "tests/support/TestFiles.h"

// Layout "one" at 96 and at 144 DPI: the memory's notice (the longest name
// of the program's files) and the notice of sixteen files, whose newest is
// the memory, fit the line's width; so does the data folder of this test.
TEST(SummaryLineFit, TheLongestNoticesShowWhole)
{
    BuiltDialog built;
    ASSERT_NE(built.dialog, nullptr) << "the built program's dialog could not be made";
    HWND dialog = built.dialog;
    HDC screen = GetDC(nullptr);
    SCOPED_TRACE("DPI " + std::to_string(GetDeviceCaps(screen, LOGPIXELSY)));
    ReleaseDC(nullptr, screen);
    HWND line = GetDlgItem(dialog, IDC_SUMMARY);
    ASSERT_NE(line, nullptr);
    RECT client = {};
    GetClientRect(line, &client);
    HDC dc = GetDC(line);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(line, WM_GETFONT, 0, 0)));

    TempDir data("summaryfit");
    std::string several;
    for (int i = 0; i < 15; ++i) {
        several += "round-" + std::to_string(10000000 + i) + ".txt\r\n";
    }
    const std::string memory = "pictures-DDDDDDDD.dat\r\n";
    for (const std::string& notice : {memory, several + memory, std::string()}) {
        if (!notice.empty()) {
            WriteBytes(data / "overlimit.txt", notice);
        }
        ShowSummaryLine(dialog, data.path.c_str());
        std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(line)) + 1);
        GetWindowTextW(line, text.data(), static_cast<int>(text.size()));
        SCOPED_TRACE(notice);
        EXPECT_GT(text.size(), 20u) << "the line says nothing";
        RECT drawn = {0, 0, 0, 0};
        DrawTextW(dc, text.data(), -1, &drawn, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        EXPECT_LE(drawn.right, client.right) << "the line is cut";
        EXPECT_LE(drawn.bottom, client.bottom) << "the line is taller than its control";
    }
    SelectObject(dc, oldFont);
    ReleaseDC(line, dc);
}
