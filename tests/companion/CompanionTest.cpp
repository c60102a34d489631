// The companion as the built program runs it, with its children: after its
// first change (a real run of the program), a stand-in takes the
// program's place in its folder and writes down every start, so that each
// event shows as one line with the switch it was given.
#include <windows.h>
#include <commctrl.h>
#include <wtsapi32.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "companion/CompanionLink.h"
#include "companion/TrayMenu.h"
#include "resources/ResourceIds.h"
#include "tests/app/Pictures.h"
#include "tests/program/ProgramDriver.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/TestFiles.h"
#include "tests/util/WideFiles.h"

namespace {

struct ChildStart {
    DWORD tick;
    std::string arguments;
};

struct BoxScan {
    DWORD except;
    HWND found = nullptr;
};

BOOL CALLBACK FindErrorBox(HWND window, LPARAM param)
{
    BoxScan* scan = reinterpret_cast<BoxScan*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (process != scan->except && IsWindowVisible(window) && lstrcmpA(className, "#32770") == 0 &&
        TextOf(window) == "ERROR") {
        scan->found = window;
    }
    return TRUE;
}

// The first line of a message of the program.
std::string FirstLine(const char* text)
{
    const std::string whole = text;
    return whole.substr(0, whole.find("\r\n"));
}

// True when a message box with the caption ERROR is shown by a process
// other than `except`.
bool ErrorBoxShown(DWORD except)
{
    BoxScan scan{except};
    EnumWindows(FindErrorBox, reinterpret_cast<LPARAM>(&scan));
    return scan.found != nullptr;
}

// The companion of a fresh copy of the program, with the stand-in in place
// once its first change, a run without a wallpaper folder, has said so in
// the tip without a box: nobody asked for that run.
class Companion {
public:
    explicit Companion(const std::string& settings) : program_("companion")
    {
        WriteBytes(program_.IniPath(), "[OPTION]\r\ndir=\r\n" + settings);
        run_ = std::make_unique<RunningProgram>(program_.exe);
        EXPECT_TRUE(WaitUntil([&] { return (window_ = FindCompanion()) != nullptr; })) << "no companion window";
        DWORD owner = 0;
        GetWindowThreadProcessId(window_, &owner);
        EXPECT_EQ(owner, run_->Id());
        EXPECT_FALSE(IsWindowVisible(window_));
        // The run tells the companion after any box it showed was closed.
        EXPECT_TRUE(WaitUntil([&] { return Tip() == FirstLine(kNoDirectory); }))
            << "the first change did not say why it failed: " << Tip();
        EXPECT_FALSE(ErrorBoxShown(run_->Id())) << "the companion's own run showed a box";
        // The program's file may be renamed while it runs, as an update would.
        real_ = program_.dir / "Velmora-real.exe";
        EXPECT_TRUE(MoveFileA(program_.exe.c_str(), real_.c_str())) << GetLastError();
        const std::string standIn = TestProgramDir() + "\\child_stand_in.exe";
        EXPECT_TRUE(CopyFileA(standIn.c_str(), program_.exe.c_str(), TRUE)) << GetLastError();
    }

    ~Companion()
    {
        if (window_ != nullptr && IsWindow(window_)) {
            PostMessageW(window_, WM_COMMAND, kMenuExit, 0);
        }
        DWORD code = 1;
        EXPECT_TRUE(run_->WaitForExit(&code)) << "the companion did not end";
        EXPECT_EQ(code, 0u);
    }

    HWND Window() const { return window_; }
    // Returns once no run of the companion goes and it has seen the last end.
    void WaitForRunsToEnd() const
    {
        EXPECT_TRUE(WaitUntil([&] { return run_->Children().empty(); })) << "a run did not end";
        MoveClock(0);
    }
    // The icon's tip, which the companion's window has as its title.
    std::string Tip() const { return window_ != nullptr ? TextOf(window_) : std::string(); }
    // Moves the companion's clock on by `seconds` and waits until it has
    // done what came due; answers how often its clock's timer has fired.
    DWORD_PTR MoveClock(WPARAM seconds) const
    {
        DWORD_PTR firings = 0;
        EXPECT_NE(SendMessageTimeoutW(window_, kCompanionClock, seconds, 0, SMTO_NORMAL, kWaitMs, &firings), 0);
        return firings;
    }
    const InstalledProgram& Program() const { return program_; }
    const std::string& RealProgram() const { return real_; }
    RunningProgram& Run() { return *run_; }

    void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        EXPECT_TRUE(PostMessageW(window_, message, wParam, lParam));
    }

    // As Post, returning once the companion has handled it.
    void Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutW(window_, message, wParam, lParam, SMTO_NORMAL, kWaitMs, &answer), 0);
    }

    void Behave(const char* behaviour) const { WriteBytes(program_.dir / "behaviour.txt", behaviour); }

    std::vector<ChildStart> Children() const
    {
        std::vector<ChildStart> children;
        const std::string log = ReadBytes(program_.dir / "children.txt");
        for (size_t at = 0; at < log.size();) {
            const size_t end = log.find("\r\n", at);
            if (end == std::string::npos) {
                break;
            }
            const std::string line = log.substr(at, end - at);
            unsigned long tick = 0;
            unsigned long id = 0;
            int used = 0;
            if (std::sscanf(line.c_str(), "%lu %lu %n", &tick, &id, &used) >= 2) {
                children.push_back({static_cast<DWORD>(tick), line.substr(used)});
            }
            at = end + 2;
        }
        return children;
    }

    // Waits for the stand-in's `count`-th start.
    bool WaitForChildren(size_t count, DWORD ms = kWaitMs) const
    {
        return WaitUntil([&] { return Children().size() >= count; }, ms);
    }

    // The switches of the runs started from the `from`-th on, once every
    // event before has had its effect: an この壁紙を今後使わない asked for
    // after them, for a monitor no other command names, comes last. It is
    // asked for again, for another, while a run still goes and drops it.
    std::vector<std::string> Settled(size_t from) const
    {
        std::vector<std::string> switches;
        std::vector<std::string> mine;
        const bool settled = WaitUntil([&] {
            const int monitor = kFirstMarker + (markers_++ % (kMenuMonitors - kFirstMarker));
            mine.push_back("/never:" + std::to_string(monitor + 1));
            Post(WM_COMMAND, kMenuNeverFirst + monitor);
            return WaitUntil(
                [&] {
                    switches.clear();
                    const std::vector<ChildStart> children = Children();
                    for (size_t i = from; i < children.size(); ++i) {
                        for (const std::string& marker : mine) {
                            if (children[i].arguments == marker) {
                                return true;
                            }
                        }
                        if (!IsMarker(children[i].arguments)) {
                            switches.push_back(children[i].arguments);
                        }
                    }
                    return false;
                },
                1000);
        });
        EXPECT_TRUE(settled) << "the companion did not answer";
        return switches;
    }

private:
    static constexpr int kFirstMarker = 40;
    static bool IsMarker(const std::string& arguments)
    {
        int monitor = 0;
        return std::sscanf(arguments.c_str(), "/never:%d", &monitor) == 1 && monitor > kFirstMarker;
    }

    InstalledProgram program_;
    mutable int markers_ = 0;
    std::unique_ptr<RunningProgram> run_;
    HWND window_ = nullptr;
    std::string real_;
};

}  // namespace

// Each event that asks for a picture starts one run of the program with the
// switch of what it asks; the companion shows no window meanwhile.
TEST(Companion, EveryEventStartsOneRunWithItsSwitch)
{
    Companion companion("interval=60\r\nhotkey=631\r\n");
    ASSERT_NE(companion.Window(), nullptr);
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const char* switchText;  // null: no run
    } events[] = {
        {"unlock", WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0, "/change /quiet"},
        {"lock", WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0, nullptr},
        {"the key", WM_HOTKEY, 1, 0, "/change"},
        {"次の壁紙", WM_COMMAND, kMenuNext, 0, "/change"},
        {"a double click on the icon", WM_APP + 1, 0, WM_LBUTTONDBLCLK, "/change"},
        {"この壁紙を今後使わない, the second monitor", WM_COMMAND, kMenuNeverFirst + 1, 0, "/never:2"},
        {"この壁紙を今後使わない, the only one", WM_COMMAND, kMenuNeverFirst, 0, "/never:1"},
        {"設定...", WM_COMMAND, kMenuSettings, 0, "/settings"},
        {"another start's request", kCompanionNext, 0, 0, "/change"},
    };
    for (const auto& event : events) {
        SCOPED_TRACE(event.name);
        // A run still going would drop the event's.
        companion.WaitForRunsToEnd();
        const size_t from = companion.Children().size();
        companion.Post(event.message, event.wParam, event.lParam);
        std::vector<std::string> expected;
        if (event.switchText != nullptr) {
            expected.push_back(event.switchText);
            // The dialog's run goes beside the change runs: it may come after the marker.
            EXPECT_TRUE(companion.WaitForChildren(from + 1));
        }
        EXPECT_EQ(companion.Settled(from), expected);
    }
    EXPECT_TRUE(companion.Run().Windows(false).empty()) << "the companion showed a window";

    // The key is held while the companion runs, and it says so.
    EXPECT_FALSE(RegisterHotKey(nullptr, 9, MOD_CONTROL, VK_F8)) << "the companion does not hold Ctrl+F8";
    DWORD_PTR held = 0;
    ASSERT_NE(SendMessageTimeoutW(companion.Window(), kCompanionHeldKey, 0, 0, SMTO_NORMAL, kWaitMs, &held), 0);
    EXPECT_EQ(held, 631u);
}

// Notices that come in a burst give one change: the monitors' once they
// have settled, a wake-up's whatever it sends.
TEST(Companion, ABurstOfNoticesGivesOneChange)
{
    Companion companion("interval=60\r\n");
    ASSERT_NE(companion.Window(), nullptr);
    const struct {
        const char* name;
        UINT message;
        WPARAM wParams[3];
    } bursts[] = {
        {"the monitors changed three times", WM_DISPLAYCHANGE, {32, 24, 32}},
        {"a wake-up", WM_POWERBROADCAST, {PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND, PBT_APMRESUMEAUTOMATIC}},
    };
    for (const auto& burst : bursts) {
        SCOPED_TRACE(burst.name);
        const size_t from = companion.Children().size();
        DWORD last = 0;
        for (WPARAM wParam : burst.wParams) {
            companion.Post(burst.message, wParam, MAKELPARAM(1024, 768));
            last = GetTickCount();
            Sleep(400);
        }
        ASSERT_TRUE(companion.WaitForChildren(from + 1));
        EXPECT_GE(companion.Children()[from].tick - last, 1000u) << "the change did not wait for the burst to end";
        EXPECT_EQ(companion.Settled(from), std::vector<std::string>{"/change /quiet"});
    }
    // Without onResume a wake-up changes nothing.
    WriteBytes(companion.Program().IniPath(), "[OPTION]\r\ndir=\r\ninterval=60\r\nonResume=0\r\nonUnlock=0\r\n");
    companion.Post(kCompanionReload);
    const size_t from = companion.Children().size();
    companion.Post(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC);
    companion.Post(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK);
    Sleep(1600);
    EXPECT_EQ(companion.Settled(from), std::vector<std::string>{});
}

// A run that crashes or still goes takes nothing from the companion: what
// comes during a run is dropped, not queued, and the next run starts.
TEST(Companion, ARunThatCrashesOrTakesLongLeavesTheCompanionGoing)
{
    Companion companion("interval=60\r\nhotkey=631\r\n");
    ASSERT_NE(companion.Window(), nullptr);
    companion.Behave("crash");
    size_t from = companion.Children().size();
    companion.Post(WM_COMMAND, kMenuNext);
    ASSERT_TRUE(companion.WaitForChildren(from + 1));
    companion.Behave("");
    EXPECT_EQ(companion.Settled(from), std::vector<std::string>{"/change"});
    EXPECT_TRUE(IsWindow(companion.Window()));

    // A run that goes until the test lets it end: every request meanwhile,
    // each handled before the run ends, is dropped.
    companion.WaitForRunsToEnd();
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, "Local\\Velmora.Test.Release");
    ASSERT_NE(release, nullptr);
    companion.Behave("wait");
    from = companion.Children().size();
    companion.Post(WM_COMMAND, kMenuNext);
    ASSERT_TRUE(companion.WaitForChildren(from + 1));
    companion.Behave("");
    companion.Send(WM_COMMAND, kMenuNext);
    companion.Send(WM_HOTKEY, 1);
    companion.Send(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK);
    companion.Send(kCompanionNext);
    SetEvent(release);
    CloseHandle(release);
    EXPECT_EQ(companion.Settled(from), std::vector<std::string>{"/change"});
}

// A second start asks the companion for a picture and ends.
TEST(Companion, ASecondStartAsksTheRunningOneAndEnds)
{
    Companion companion("interval=60\r\n");
    ASSERT_NE(companion.Window(), nullptr);
    const size_t from = companion.Children().size();
    RunningProgram second(companion.RealProgram());
    DWORD code = 1;
    std::vector<std::string> shown;
    ASSERT_TRUE(second.WaitForExit(&code, 5000, &shown)) << "the second start stayed";
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(shown.empty());
    ASSERT_TRUE(companion.WaitForChildren(from + 1));
    EXPECT_EQ(companion.Settled(from), std::vector<std::string>{"/change"});
    EXPECT_TRUE(IsWindow(companion.Window()));
}

// The dialog tells the companion what it saved: a new key is held at once,
// interval 0 ends it.
TEST(Companion, TheDialogsSaveReachesIt)
{
    Companion companion("interval=60\r\nhotkey=631\r\n");
    ASSERT_NE(companion.Window(), nullptr);
    const auto heldKey = [&] {
        DWORD_PTR held = 0;
        EXPECT_NE(SendMessageTimeoutW(companion.Window(), kCompanionHeldKey, 0, 0, SMTO_NORMAL, kWaitMs, &held), 0);
        return held;
    };
    EXPECT_EQ(heldKey(), 631u);
    const struct {
        int interval;  // index in the interval box
        int key;
    } saves[] = {{3, HOTKEYF_CONTROL << 8 | VK_F7}, {0, 0}};
    for (const auto& save : saves) {
        RunningProgram settings(companion.RealProgram(), "/settings");
        HWND dialog = settings.WaitForSettings();
        ASSERT_NE(dialog, nullptr);
        // The companion's own key is not one another program holds.
        EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_KEY_TAKEN)), "");
        SendMessageA(GetDlgItem(dialog, IDC_INTERVAL), CB_SETCURSEL, save.interval, 0);
        SendMessageA(GetDlgItem(dialog, IDC_NEXT_KEY), HKM_SETHOTKEY, save.key, 0);
        Click(dialog, IDOK);
        DWORD code = 1;
        ASSERT_TRUE(settings.WaitForExit(&code));
        if (save.interval != 0) {
            EXPECT_TRUE(WaitUntil([&] { return heldKey() == static_cast<DWORD_PTR>(save.key); }));
        }
    }
    DWORD code = 1;
    EXPECT_TRUE(companion.Run().WaitForExit(&code)) << "saving interval 0 did not end the companion";
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(FindCompanion(), nullptr);
}

// Saving an interval where no companion runs starts one, as a normal start
// of the program: it changes the wallpaper and stays.
TEST(Companion, SavingAnIntervalStartsIt)
{
    InstalledProgram program("firstsave");
    {
        RunningProgram first(program.exe);
        HWND dialog = first.WaitForSettings();
        ASSERT_NE(dialog, nullptr);
        SendMessageA(GetDlgItem(dialog, IDC_INTERVAL), CB_SETCURSEL, 1, 0);
        Click(dialog, IDOK);
        DWORD code = 1;
        ASSERT_TRUE(first.WaitForExit(&code));
    }
    EXPECT_NE(ReadBytes(program.IniPath()).find("\r\ninterval=5\r\n"), std::string::npos);
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindCompanion()) != nullptr; })) << "no companion started";
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    HANDLE companion = OpenProcess(SYNCHRONIZE, FALSE, id);
    ASSERT_NE(companion, nullptr);
    // Its first change: without a wallpaper folder, the run's word in the tip.
    EXPECT_TRUE(WaitUntil([&] { return TextOf(window) == FirstLine(kNoDirectory); })) << TextOf(window);
    PostMessageW(window, WM_COMMAND, kMenuExit, 0);
    EXPECT_EQ(WaitForSingleObject(companion, kWaitMs), WAIT_OBJECT_0) << "終了 did not end it";
    CloseHandle(companion);
}

// The interval: the next change is due an interval after the last one,
// whatever asked for that.
TEST(Companion, TheIntervalCountsFromTheLastChange)
{
    Companion companion("interval=60\r\n");
    ASSERT_NE(companion.Window(), nullptr);
    // Half an hour after the first change another is asked for: the timer's
    // comes an hour after that one, not after the first.
    companion.MoveClock(30 * 60);
    size_t from = companion.Children().size();
    companion.Post(WM_COMMAND, kMenuNext);
    ASSERT_TRUE(companion.WaitForChildren(from + 1));
    companion.WaitForRunsToEnd();
    companion.MoveClock(60 * 60 - 1);
    EXPECT_EQ(companion.Settled(from), std::vector<std::string>{"/change"});
    // Settled's own runs are changes too: the hour counts from the last.
    companion.WaitForRunsToEnd();
    from = companion.Children().size();
    companion.MoveClock(60 * 60);
    ASSERT_TRUE(companion.WaitForChildren(from + 1)) << "the interval gave no change";
    EXPECT_EQ(companion.Settled(from), std::vector<std::string>{"/change /quiet"});
}

namespace {

struct MenuScan {
    DWORD process;
    HWND found = nullptr;
};

BOOL CALLBACK FindMenu(HWND window, LPARAM param)
{
    MenuScan* scan = reinterpret_cast<MenuScan*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (process == scan->process && IsWindowVisible(window) && lstrcmpA(className, "#32768") == 0) {
        scan->found = window;
    }
    return TRUE;
}

}  // namespace

// A right click on the icon opens the menu; its first item is 次の壁紙.
TEST(Companion, TheIconsMenuOpensAndItsFirstItemChanges)
{
    Companion companion("interval=60\r\n");
    ASSERT_NE(companion.Window(), nullptr);
    const size_t from = companion.Children().size();
    companion.Post(WM_APP + 1, 1, WM_RBUTTONUP);
    MenuScan scan{companion.Run().Id()};
    ASSERT_TRUE(WaitUntil([&] {
        EnumWindows(FindMenu, reinterpret_cast<LPARAM>(&scan));
        return scan.found != nullptr;
    })) << "no menu";
    PostMessageA(scan.found, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(scan.found, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(scan.found); })) << "the menu stayed";
    ASSERT_TRUE(companion.WaitForChildren(from + 1));
    EXPECT_EQ(companion.Settled(from), std::vector<std::string>{"/change"});
}

namespace {

struct FolderWindowScan {
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK FindFolderWindow(HWND window, LPARAM param)
{
    FolderWindowScan* scan = reinterpret_cast<FolderWindowScan*>(param);
    wchar_t className[32] = {};
    wchar_t title[MAX_PATH] = {};
    GetClassNameW(window, className, 32);
    GetWindowTextW(window, title, MAX_PATH);
    if (IsWindowVisible(window) && lstrcmpW(className, L"ExplorerWClass") == 0 && scan->title == title) {
        scan->found = window;
    }
    return TRUE;
}

}  // namespace

// フォルダで表示 opens Explorer on the folder of the picture a monitor
// shows, named as it is: here one that the ANSI code page cannot spell,
// which monitors.txt records by its short name. It is a run of the program,
// /show:N, as every action of the menu.
TEST(Companion, ShowThePictureInItsFolder)
{
    InstalledProgram program("companionshow");
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=\r\ninterval=60\r\n");
    const std::wstring folder = Widen(program.dir.path) + L"\\한국 사진";
    MakeDirW(folder);
    WriteBytesW(folder + L"\\바다.bmp", "BM");
    const std::string picture = ShortPathOf(folder + L"\\바다.bmp");
    ASSERT_FALSE(picture.empty());
    RunningProgram run(program.exe);
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindCompanion()) != nullptr; }));
    WriteBytes(program.dir / "monitors.txt", "Velmora monitors 1\r\n0 0 1024 768\t" + picture + "\r\n");
    // The companion follows the file it did not write.
    const auto tip = [&] {
        wchar_t text[128] = {};
        GetWindowTextW(window, text, 128);
        return std::wstring(text);
    };
    const std::wstring name = L"바다.bmp";
    ASSERT_TRUE(WaitUntil([&] { return tip().find(name) != std::wstring::npos; })) << Utf8(tip());

    PostMessageW(window, WM_COMMAND, kMenuShowFirst, 0);
    FolderWindowScan scan;
    scan.title = L"한국 사진";
    EXPECT_TRUE(WaitUntil([&] {
        EnumWindows(FindFolderWindow, reinterpret_cast<LPARAM>(&scan));
        return scan.found != nullptr;
    })) << "Explorer did not open the folder";
    if (scan.found != nullptr) {
        DWORD explorer = 0;
        GetWindowThreadProcessId(scan.found, &explorer);
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, explorer);
        PostMessageW(scan.found, WM_CLOSE, 0, 0);
        if (process != nullptr) {
            EXPECT_EQ(WaitForSingleObject(process, kWaitMs), WAIT_OBJECT_0);
            CloseHandle(process);
        }
    }
    // A monitor the file does not name starts no run.
    EXPECT_TRUE(WaitUntil([&] { return run.Children().empty(); }));
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutW(window, WM_COMMAND, kMenuShowFirst + 1, 0, SMTO_NORMAL, kWaitMs, &answer), 0);
    EXPECT_TRUE(run.Children().empty());
    PostMessageW(window, WM_COMMAND, kMenuExit, 0);
    DWORD code = 1;
    EXPECT_TRUE(run.WaitForExit(&code));
}

namespace {

// The picture monitors.txt in `dir` records for the first monitor, empty
// when none.
std::string FirstShown(const std::string& dir)
{
    const std::string memory = ReadBytes(dir + "\\monitors.txt");
    const size_t tab = memory.find('\t');
    const size_t end = memory.find("\r\n", tab);
    return tab == std::string::npos || end == std::string::npos ? std::string() : memory.substr(tab + 1, end - tab - 1);
}

}  // namespace

// The companion with the program's own runs: its switches are the ones the
// program reads. Next, back to the picture before, and never that one again.
TEST(Companion, ItsRunsChangeGoBackAndSetAside)
{
    InstalledProgram program("companionruns");
    MakeDir(program.dir / "pictures");
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        WriteBytes(program.dir / "pictures\\" + name, BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    }
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nsave=0\r\ninterval=60\r\n");
    RunningProgram run(program.exe);
    std::string first;
    ASSERT_TRUE(WaitUntil([&] { return !(first = FirstShown(program.dir.path)).empty(); })) << "no first change";
    HWND window = FindCompanion();
    ASSERT_NE(window, nullptr);
    // Each command once the run before has ended, which would drop it.
    const auto ask = [&](UINT message, WPARAM wParam) {
        EXPECT_TRUE(WaitUntil([&] { return run.Children().empty(); })) << "a run did not end";
        PostMessageW(window, message, wParam, 0);
    };

    ask(kCompanionNext, 0);
    ASSERT_TRUE(WaitUntil([&] { return FirstShown(program.dir.path) != first; })) << "next changed nothing";
    ask(WM_COMMAND, kMenuPrevious);
    ASSERT_TRUE(WaitUntil([&] { return FirstShown(program.dir.path) == first; })) << "previous did not go back";
    ask(WM_COMMAND, kMenuNeverFirst);
    ASSERT_TRUE(WaitUntil([&] { return FirstShown(program.dir.path) != first; })) << "never changed nothing";
    EXPECT_NE(ReadBytes(program.dir / "never.txt").find(first), std::string::npos);

    EXPECT_TRUE(WaitUntil([&] { return run.Children().empty(); }));
    PostMessageW(window, WM_COMMAND, kMenuExit, 0);
    DWORD code = 1;
    EXPECT_TRUE(run.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
}

namespace {

// A window of another process for the companion's test desktop, shown once
// the object is made and closed when it goes.
class CoveringWindow {
public:
    explicit CoveringWindow(const char* kind)
    {
        HANDLE shown = CreateEventA(nullptr, TRUE, FALSE, "Local\\Velmora.Test.Shown");
        run_ = std::make_unique<RunningProgram>(TestProgramDir() + "\\covering_window.exe",
                                                std::string(kind) + " Local\\Velmora.Test.Shown");
        EXPECT_EQ(WaitForSingleObject(shown, kWaitMs), WAIT_OBJECT_0) << "the window was not shown";
        CloseHandle(shown);
        const std::vector<HWND> windows = run_->Windows(false);
        EXPECT_EQ(windows.size(), 1u);
        window_ = windows.empty() ? nullptr : windows[0];
    }

    ~CoveringWindow() { Close(); }

    void Close()
    {
        if (window_ != nullptr) {
            PostMessageW(window_, WM_CLOSE, 0, 0);
            DWORD code = 1;
            EXPECT_TRUE(run_->WaitForExit(&code));
            window_ = nullptr;
        }
    }

private:
    std::unique_ptr<RunningProgram> run_;
    HWND window_ = nullptr;
};

}  // namespace

// A window of another process that covers the monitor without a title bar
// holds the timer and the events; the change they missed comes once, when
// it is gone. A maximised window with its title bar holds nothing.
TEST(Companion, AFullScreenWindowHoldsItsOwnChanges)
{
    Companion companion("interval=60\r\n");
    ASSERT_NE(companion.Window(), nullptr);
    companion.WaitForRunsToEnd();
    size_t from = companion.Children().size();
    {
        CoveringWindow game("popup");
        companion.Post(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK);
        companion.MoveClock(61 * 60);
        // What the user asks for still comes.
        companion.Post(WM_COMMAND, kMenuNext);
        EXPECT_EQ(companion.Settled(from), std::vector<std::string>{"/change"});
        companion.WaitForRunsToEnd();
        from = companion.Children().size();
        game.Close();
        ASSERT_TRUE(companion.WaitForChildren(from + 1)) << "the missed change did not come";
        EXPECT_EQ(companion.Settled(from), std::vector<std::string>{"/change /quiet"});
    }
    companion.WaitForRunsToEnd();
    from = companion.Children().size();
    CoveringWindow maximised("maximised");
    companion.Post(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK);
    ASSERT_TRUE(companion.WaitForChildren(from + 1)) << "a maximised window held the change";
    EXPECT_EQ(companion.Settled(from), std::vector<std::string>{"/change /quiet"});
}

// holdFullScreen=0: a full-screen window holds nothing.
TEST(Companion, AFullScreenWindowHoldsNothingWhenTheUserSaysSo)
{
    Companion companion("interval=60\r\nholdFullScreen=0\r\nholdOnBattery=1\r\n");
    ASSERT_NE(companion.Window(), nullptr);
    CoveringWindow game("popup");
    companion.WaitForRunsToEnd();
    const size_t from = companion.Children().size();
    companion.Post(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK);
    // The rig's power is the host's, on mains: the battery holds nothing.
    ASSERT_TRUE(companion.WaitForChildren(from + 1));
    EXPECT_EQ(companion.Settled(from), std::vector<std::string>{"/change /quiet"});
}

// Each pause and its end: the timer and the events change nothing while it
// lasts, what the user asks for still does, the tip says until when, and
// the end gives a picture only when an interval was missed.
TEST(Companion, APauseHoldsTheTimerAndTheEventsUntilItEnds)
{
    Companion companion("interval=60\r\n");
    ASSERT_NE(companion.Window(), nullptr);
    const std::string pauseFile = companion.Program().dir / "paused.txt";
    const struct {
        const char* name;
        int command;
        const char* tip;        // how the tip begins
        int minutesToTheEnd;    // 0: until resumed
    } pauses[] = {
        {"1時間", kMenuPauseHour, "一時停止中 (", 60},
        {"今日は変更しない", kMenuPauseToday, "一時停止中 (今日は変更しない)", 24 * 60},
        {"再開するまで", kMenuPauseLong, "一時停止中 (再開するまで)", 0},
    };
    for (const auto& pause : pauses) {
        SCOPED_TRACE(pause.name);
        companion.WaitForRunsToEnd();
        size_t from = companion.Children().size();
        companion.Send(WM_COMMAND, pause.command);
        EXPECT_EQ(companion.Tip().rfind(pause.tip, 0), 0u) << companion.Tip();
        EXPECT_EQ(GetFileAttributesA(pauseFile.c_str()) != INVALID_FILE_ATTRIBUTES, pause.minutesToTheEnd == 0);
        companion.Post(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK);
        companion.Post(WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
        companion.Post(WM_COMMAND, kMenuPrevious);
        EXPECT_EQ(companion.Settled(from), std::vector<std::string>{"/previous"});
        companion.WaitForRunsToEnd();
        from = companion.Children().size();
        // The interval passes during the pause, which ends after it.
        if (pause.minutesToTheEnd != 0) {
            companion.MoveClock(pause.minutesToTheEnd * 60 + 60);
        } else {
            companion.MoveClock(61 * 60);
            EXPECT_EQ(companion.Settled(from), std::vector<std::string>{});
            companion.WaitForRunsToEnd();
            from = companion.Children().size();
            companion.Post(WM_COMMAND, kMenuResume);
        }
        ASSERT_TRUE(companion.WaitForChildren(from + 1)) << "the end of the pause gave no picture";
        EXPECT_EQ(companion.Settled(from), std::vector<std::string>{"/change /quiet"});
        EXPECT_EQ(companion.Tip().find("一時停止中"), std::string::npos) << companion.Tip();
        EXPECT_EQ(GetFileAttributesA(pauseFile.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    // Resumed before an interval was missed: no picture.
    companion.WaitForRunsToEnd();
    const size_t from = companion.Children().size();
    companion.Send(WM_COMMAND, kMenuPauseLong);
    companion.MoveClock(10 * 60);
    companion.Send(WM_COMMAND, kMenuResume);
    EXPECT_EQ(companion.Settled(from), std::vector<std::string>{});
}

// A pause until resumed outlasts the companion: the next one starts paused
// and changes nothing at its start. Its first change would wait for the run
// lock, which the test holds, so a run it started would still be there. The
// companion takes sent messages also while its start still goes (while it
// sends to the notification area); a posted one only in its message loop,
// which first starts every run its start asked for.
TEST(Companion, APauseUntilResumedLastsAcrossRestarts)
{
    InstalledProgram program("pausedstart");
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=\r\ninterval=60\r\n");
    WriteBytes(program.dir / "paused.txt", "");
    HANDLE lock = CreateMutexA(nullptr, TRUE, "Local\\Velmora.ChangeRun");
    ASSERT_NE(lock, nullptr);
    RunningProgram run(program.exe);
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindCompanion()) != nullptr; }));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(window) == "一時停止中 (再開するまで)"; })) << TextOf(window);
    ASSERT_TRUE(PostMessageW(window, WM_COMMAND, kMenuResume, 0));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(window) == "Velmora"; })) << TextOf(window);
    EXPECT_TRUE(run.Children().empty()) << "a paused companion changed the picture at its start";
    ReleaseMutex(lock);
    CloseHandle(lock);
    // Resumed, with no interval missed: still no run; the file is gone.
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutW(window, kCompanionClock, 0, 0, SMTO_NORMAL, kWaitMs, &answer), 0);
    EXPECT_TRUE(run.Children().empty());
    EXPECT_EQ(GetFileAttributesA((program.dir / "paused.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    PostMessageW(window, WM_COMMAND, kMenuExit, 0);
    DWORD code = 1;
    EXPECT_TRUE(run.WaitForExit(&code));
}

// Shortening the interval while a change runs: the change now due is
// dropped for the run going, the next one comes the new interval after it,
// and the timer does not fire again and again meanwhile. A change still due
// would start as soon as the run ends, at the latest when the clock is
// looked at once no run goes.
TEST(Companion, ShorteningTheIntervalDuringARunFiresTheTimerOnce)
{
    Companion companion("interval=60\r\n");
    ASSERT_NE(companion.Window(), nullptr);
    companion.WaitForRunsToEnd();
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, "Local\\Velmora.Test.Release");
    ASSERT_NE(release, nullptr);
    companion.Behave("wait");
    size_t from = companion.Children().size();
    companion.Post(WM_COMMAND, kMenuNext);
    ASSERT_TRUE(companion.WaitForChildren(from + 1));
    companion.Behave("");
    companion.MoveClock(10 * 60);
    const DWORD_PTR before = companion.MoveClock(0);
    WriteBytes(companion.Program().IniPath(), "[OPTION]\r\ndir=\r\ninterval=5\r\n");
    companion.Send(kCompanionReload);
    SetEvent(release);
    CloseHandle(release);
    companion.WaitForRunsToEnd();
    EXPECT_EQ(companion.Settled(from), std::vector<std::string>{"/change"});
    companion.WaitForRunsToEnd();
    from = companion.Children().size();
    companion.MoveClock(5 * 60);
    ASSERT_TRUE(companion.WaitForChildren(from + 1)) << "the shortened interval gave no picture";
    EXPECT_EQ(companion.Settled(from), std::vector<std::string>{"/change /quiet"});
    const DWORD_PTR fired = companion.MoveClock(0) - before;
    EXPECT_LE(fired, 1u) << "the timer fired " << fired << " times";
}

// The tip follows monitors.txt whoever writes it: a start by hand, or a
// shortcut's /change, that the companion did not start.
TEST(Companion, TheTipFollowsWhatAnyRunRecords)
{
    Companion companion("interval=60\r\n");
    ASSERT_NE(companion.Window(), nullptr);
    companion.WaitForRunsToEnd();
    const std::string picture = companion.Program().dir / "written by another run.bmp";
    WriteBytes(picture, "BM");
    WriteBytes(companion.Program().dir / "monitors.txt", "Velmora monitors 1\r\n0 0 1024 768\t" + picture + "\r\n");
    EXPECT_TRUE(WaitUntil([&] { return companion.Tip().find("written by another run.bmp") != std::string::npos; }))
        << companion.Tip();
    // The failure of the first change stays first.
    EXPECT_EQ(companion.Tip().rfind(FirstLine(kNoDirectory), 0), 0u) << companion.Tip();
}

// A run the user asks for through the companion says what went wrong in a
// box, as a start by hand does, but only once the run lock is free; the
// tip says it too.
TEST(Companion, ARunTheUserAsksForShowsItsBoxAfterTheLock)
{
    InstalledProgram program("loudrun");
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=" + (program.dir / "asleep") + "\r\ninterval=60\r\n");
    RunningProgram run(program.exe);
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindCompanion()) != nullptr; }));
    const std::string missing = FirstLine(kNotDirectory);
    ASSERT_TRUE(WaitUntil([&] { return TextOf(window) == missing; })) << TextOf(window);
    EXPECT_FALSE(ErrorBoxShown(run.Id()));
    // The run tells its failure before it ends; a request while it goes is dropped.
    ASSERT_TRUE(WaitUntil([&] { return run.Children().empty(); })) << "the first run did not end";
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutW(window, kCompanionClock, 0, 0, SMTO_NORMAL, kWaitMs, &answer), 0);
    PostMessageW(window, WM_COMMAND, kMenuNext, 0);
    BoxScan scan{run.Id()};
    ASSERT_TRUE(WaitUntil([&] {
        EnumWindows(FindErrorBox, reinterpret_cast<LPARAM>(&scan));
        return scan.found != nullptr;
    })) << "the user's run showed no box";
    EXPECT_EQ(ReadBox(scan.found).text, kNotDirectory);
    HANDLE lock = CreateMutexA(nullptr, FALSE, "Local\\Velmora.ChangeRun");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(WaitForSingleObject(lock, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "the box holds the run lock";
    ReleaseMutex(lock);
    CloseHandle(lock);
    PostClick(scan.found, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return run.Children().empty(); }));
    EXPECT_EQ(TextOf(window), missing);
    // The timer's run an hour later, now without a folder at all: the tip
    // says so, which the run tells only after any box it showed was closed.
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=\r\ninterval=60\r\n");
    ASSERT_NE(SendMessageTimeoutW(window, kCompanionClock, 61 * 60, 0, SMTO_NORMAL, kWaitMs, &answer), 0);
    EXPECT_TRUE(WaitUntil([&] { return TextOf(window) == FirstLine(kNoDirectory); })) << TextOf(window);
    EXPECT_FALSE(ErrorBoxShown(run.Id())) << "the timer's run showed a box";
    PostMessageW(window, WM_COMMAND, kMenuExit, 0);
    DWORD code = 1;
    EXPECT_TRUE(run.WaitForExit(&code));
}
