// The companion as the built program runs it, with its children: after its
// first change (a real run of the program), a stand-in takes the
// program's place in its folder and writes down every start, so that each
// event shows as one line with the switch it was given.
#include <windows.h>
#include <wtsapi32.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "companion/CompanionLink.h"
#include "companion/TrayMenu.h"
#include "tests/program/ProgramDriver.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/TestFiles.h"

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

// The companion of a fresh copy of the program, with the stand-in in place
// once its first change, a run without a wallpaper folder, has shown its
// message.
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
        BoxScan scan{run_->Id()};
        EXPECT_TRUE(WaitUntil([&] {
            EnumWindows(FindErrorBox, reinterpret_cast<LPARAM>(&scan));
            return scan.found != nullptr;
        })) << "the first change did not run";
        // The program's file may be renamed while it runs, as an update would.
        real_ = program_.dir / "Velmora-real.exe";
        EXPECT_TRUE(MoveFileA(program_.exe.c_str(), real_.c_str())) << GetLastError();
        const std::string standIn = TestProgramDir() + "\\child_stand_in.exe";
        EXPECT_TRUE(CopyFileA(standIn.c_str(), program_.exe.c_str(), TRUE)) << GetLastError();
        if (scan.found != nullptr) {
            EXPECT_EQ(ReadBox(scan.found).text, kNoDirectory);
            DWORD firstRun = 0;
            GetWindowThreadProcessId(scan.found, &firstRun);
            HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, firstRun);
            PostClick(scan.found, IDOK);
            if (process != nullptr) {
                EXPECT_EQ(WaitForSingleObject(process, kWaitMs), WAIT_OBJECT_0) << "the first change did not end";
                CloseHandle(process);
            }
        }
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
    const InstalledProgram& Program() const { return program_; }
    const std::string& RealProgram() const { return real_; }
    RunningProgram& Run() { return *run_; }

    void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        EXPECT_TRUE(PostMessageW(window_, message, wParam, lParam));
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
        {"unlock", WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0, "/change"},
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
