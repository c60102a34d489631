// The companion's message loop with real child processes: a stand-in
// program that ends, crashes, hangs or does not exist, and messages that
// come while one runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "companion/ChildRun.h"
#include "tests/support/TestFiles.h"

namespace {

// One call of RecordEnd. The tick is taken inside the callback, so it tells when the loop reported
// the end, not when the process went.
struct Ended {
    int slot;
    bool succeeded;
    DWORD at;
};

std::vector<Ended> g_ended;
// How many ends stop the loop. Set it and clear g_ended before each RunMessagesAndChildren, or
// RecordEnd quits at the wrong end or not at all.
int g_expected;

// The callback given to RunMessagesAndChildren. The 7 it posts is what both tests expect that call
// to return, which shows that the loop ended through here.
void RecordEnd(int slot, bool succeeded)
{
    g_ended.push_back({slot, succeeded, GetTickCount()});
    if (static_cast<int>(g_ended.size()) == g_expected) {
        PostQuitMessage(7);
    }
}

int g_ticks;

// Counts the timer messages dispatched to the test's hidden window, as a sign that the loop still
// pumps while a child runs.
LRESULT CALLBACK CountTicks(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        ++g_ticks;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The process ids the stand-in wrote into children.txt.
std::vector<DWORD> StartedIds(const TempDir& dir)
{
    std::vector<DWORD> ids;
    const std::string log = ReadBytes(dir / "children.txt");
    for (size_t at = 0; at < log.size();) {
        unsigned long tick = 0;
        unsigned long id = 0;
        // A line reads "tick id arguments". One that does not begin with two numbers adds no id,
        // and the scan goes on after its newline.
        if (std::sscanf(log.c_str() + at, "%lu %lu", &tick, &id) == 2) {
            ids.push_back(id);
        }
        const size_t end = log.find('\n', at);
        at = end == std::string::npos ? log.size() : end + 1;
    }
    return ids;
}

}  // namespace

TEST(ChildRun, EveryEndIsReportedAndARunPastItsLimitIsEnded)
{
    struct Case {
        const char* behaviour;
        bool exists;
        DWORD limitMs;
        bool succeeded;
        DWORD atLeastMs, atMostMs;
    };
    // The hang row must end between its limit of 1500 ms and 10000 ms. The row without a program
    // must fail within 1000 ms, so the 20000 ms limit cannot be what ended it.
    const Case cases[] = {
        {"", true, 20000, true, 0, 10000},
        {"crash", true, 20000, false, 0, 10000},
        {"hang", true, 1500, false, 1500, 10000},
        {"", false, 20000, false, 0, 1000},
    };
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = CountTicks;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ChildRunTest";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    HWND window = CreateWindowExW(0, L"ChildRunTest", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TempDir dir("childrun");
        const std::string exe = dir / "standin.exe";
        if (c.exists) {
            const std::string built = TestProgramDir() + "\\child_stand_in.exe";
            ASSERT_TRUE(CopyFileA(built.c_str(), exe.c_str(), TRUE)) << GetLastError();
        }
        WriteBytes(dir / "behaviour.txt", c.behaviour);
        // The other slot is empty and never reports.
        ChildSlot slots[2] = {{L"/change", c.limitMs, true}, {{}, 1000, false}};
        g_ended.clear();
        g_expected = 1;
        g_ticks = 0;
        // Messages are handled while the run goes.
        SetTimer(window, 1, 100, nullptr);
        const DWORD start = GetTickCount();
        EXPECT_EQ(RunMessagesAndChildren(Widen(exe).c_str(), slots, 2, RecordEnd, INVALID_HANDLE_VALUE, nullptr), 7);
        KillTimer(window, 1);
        ASSERT_EQ(g_ended.size(), 1u);
        EXPECT_EQ(g_ended[0].slot, 0);
        EXPECT_EQ(g_ended[0].succeeded, c.succeeded);
        // Unsigned subtraction stays right when the tick count wraps to zero between the two
        // readings.
        const DWORD took = g_ended[0].at - start;
        EXPECT_GE(took, c.atLeastMs);
        EXPECT_LE(took, c.atMostMs);
        EXPECT_FALSE(slots[0].running);
        EXPECT_EQ(slots[0].arguments[0], L'\0');
        // Only the hang row comes here: 1500 ms of a 100 ms timer is about 15 ticks, and 5 leaves
        // room for a slow machine.
        if (c.atLeastMs > 0) {
            EXPECT_GE(g_ticks, 5) << "the loop did not handle messages while the run went";
        }
        const std::vector<DWORD> ids = StartedIds(dir);
        ASSERT_EQ(ids.size(), c.exists ? 1u : 0u);
        for (DWORD id : ids) {
            // Gone, not left hanging.
            HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
            // No handle means that the id is already gone. An ended process can still be opened
            // while someone holds a handle to it, and then the wait returns at once.
            if (process != nullptr) {
                EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
                CloseHandle(process);
            }
        }
    }
    DestroyWindow(window);
}

// The change and the dialog go side by side, one run of each.
TEST(ChildRun, TwoSlotsRunSideBySide)
{
    TempDir dir("childrun2");
    const std::string exe = dir / "standin.exe";
    const std::string built = TestProgramDir() + "\\child_stand_in.exe";
    ASSERT_TRUE(CopyFileA(built.c_str(), exe.c_str(), TRUE));
    WriteBytes(dir / "behaviour.txt", "slow");
    ChildSlot slots[2] = {{L"/change", 20000, true}, {L"/settings", INFINITE, true}};
    g_ended.clear();
    g_expected = 2;
    EXPECT_EQ(RunMessagesAndChildren(Widen(exe).c_str(), slots, 2, RecordEnd, INVALID_HANDLE_VALUE, nullptr), 7);
    ASSERT_EQ(g_ended.size(), 2u);
    // Either child may end first, so the slots are not compared with the order of the ends.
    EXPECT_TRUE(g_ended[0].succeeded);
    EXPECT_TRUE(g_ended[1].succeeded);
    // Both slept two seconds at once, not one after the other.
    const std::string log = ReadBytes(dir / "children.txt");
    EXPECT_NE(log.find("/change"), std::string::npos) << log;
    EXPECT_NE(log.find("/settings"), std::string::npos) << log;
    EXPECT_EQ(StartedIds(dir).size(), 2u);
    // The larger tick minus the smaller, as a negative DWORD would wrap. Run in turn, the ends
    // would lie about 2000 ms apart; side by side, close to 0.
    const DWORD apart = g_ended[0].at > g_ended[1].at ? g_ended[0].at - g_ended[1].at : g_ended[1].at - g_ended[0].at;
    EXPECT_LT(apart, 1500u);
}
