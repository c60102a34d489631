/*
 * Starts the built program on a desktop of the test's own and lets a test watch and work its
 * windows from outside. A RunningProgram joins that desktop through EnterTestDesktop, which sets
 * it up once per test process, and then holds the process handle and id that the waits and window
 * searches build on. The searches go through Windows, which lists top-level windows by owning
 * process, and the Wait functions repeat such a look until something is found or the time is up.
 * The window handles they return are then read and answered with the free functions at the end,
 * which work by messages across the process border.
 */
#include "tests/program/ProgramDriver.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/support/ChildProcess.h"

namespace {

const char kDesktopsKey[] = "Software\\Wine\\Explorer\\Desktops";
// WaitForSettings compares the whole caption with this, so a changed title or version text in the
// program must be changed here too.
const char kSettingsCaption[] = "Velmora - Ver1.01";

// A Unix path as the prefix's drive Z: shows it.
std::string FromUnix(const char* path)
{
    std::string result = std::string("Z:") + path;
    for (char& c : result) {
        if (c == '/') {
            c = '\\';
        }
    }
    return result;
}

// Starts a Unix program; Wine gives no handle to wait on, so callers watch
// for its effect instead.
void StartUnix(const std::string& commandLine)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes the command line as a writable buffer, so it gets a copy and not the
    // caller's const string.
    std::string command = commandLine;
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process))
        << commandLine << ": " << GetLastError();
    // Success with a null process handle is the usual case here, as a Unix program has none to
    // give.
    if (process.hProcess != nullptr) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

// Empty when the build was configured without xdotool; callers must test for that before they
// build a command from it.
std::string Xdotool()
{
    return XDOTOOL_PATH[0] != '\0' ? FromUnix(XDOTOOL_PATH) : std::string();
}

bool ShiftIsDown()
{
    // The top bit of the returned SHORT tells that the key is down now, which makes the value
    // negative.
    return GetAsyncKeyState(VK_SHIFT) < 0;
}

// Closes the test desktop and removes its registry entry when the test
// process ends. Left alone, the desktop's process would linger for seconds,
// holding the test's output open.
struct DesktopEntry {
    // Empty until EnterTestDesktop has registered a desktop; the destructor then has nothing to
    // close or remove.
    std::string name;
    ~DesktopEntry()
    {
        if (!name.empty()) {
            PostMessageA(GetDesktopWindow(), WM_CLOSE, 0, 0);
        }
        HKEY key = nullptr;
        if (!name.empty() && RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopsKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, name.c_str());
            RegCloseKey(key);
        }
    }
};

// Handed to CollectWindow through EnumWindows' LPARAM: the first two fields say what to look for,
// and found takes the matches in the order of enumeration.
struct WindowScan {
    std::vector<DWORD> processes;
    bool dialogsOnly = true;
    std::vector<HWND> found;
};

// When the process was created, 0 when that cannot be told.
ULONGLONG CreationTime(HANDLE process)
{
    FILETIME created = {};
    FILETIME exited = {};
    FILETIME kernel = {};
    FILETIME user = {};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return 0;
    }
    // Joins the two halves into one number so that times can be compared: high 1 and low 5 give
    // 4294967301.
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// 0 also when the process cannot be opened, for instance because it has just ended. ChildrenOf
// then drops it, since 0 is less than any creation time it accepts for the parent.
ULONGLONG CreationTimeOf(DWORD id)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr) {
        return 0;
    }
    const ULONGLONG created = CreationTime(process);
    CloseHandle(process);
    return created;
}

// The processes that the process `parent` (whose id is `id`) started and
// that run now. A process names its parent by id only, and an id is used
// again once its process is gone: a process that began before `parent`
// was started by an earlier owner of the id.
std::vector<DWORD> ChildrenOf(HANDLE parent, DWORD id)
{
    std::vector<DWORD> children;
    const ULONGLONG parentCreated = CreationTime(parent);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // With a parent time of 0 every process would pass the "not older" test below, so an unknown
    // time yields no children at all.
    if (parentCreated == 0 || snapshot == INVALID_HANDLE_VALUE) {
        if (snapshot != INVALID_HANDLE_VALUE) {
            CloseHandle(snapshot);
        }
        return children;
    }
    PROCESSENTRY32 entry = {};
    // Process32First fails unless the size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        // With a parent created at 500, an entry naming its id but created at 300 belongs to an
        // earlier owner and is dropped; one created at 500 or later counts.
        if (entry.th32ParentProcessID == id && entry.th32ProcessID != id &&
            CreationTimeOf(entry.th32ProcessID) >= parentCreated) {
            children.push_back(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return children;
}

// "#32770" is the window class of dialogs, message boxes included. Longer class names are cut to
// 15 characters, which can never make them equal to it. Returning TRUE keeps the enumeration
// going, so all matches are collected.
BOOL CALLBACK CollectWindow(HWND window, LPARAM param)
{
    WindowScan* scan = reinterpret_cast<WindowScan*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (std::find(scan->processes.begin(), scan->processes.end(), process) != scan->processes.end() &&
        IsWindowVisible(window) &&
        (!scan->dialogsOnly || std::strcmp(className, "#32770") == 0)) {
        scan->found.push_back(window);
    }
    return TRUE;
}

BOOL CALLBACK ScanBoxChild(HWND child, LPARAM param)
{
    BoxContents* contents = reinterpret_cast<BoxContents*>(param);
    char className[32] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") != 0 || !IsWindowVisible(child)) {
        return TRUE;
    }
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        // A box without icon may keep an empty icon control.
        contents->icon = SendMessageA(child, STM_GETICON, 0, 0) != 0;
    } else if (contents->text.empty()) {
        // The first visible static with text gives the box its text; later ones are passed over
        // once it is set.
        contents->text = TextOf(child);
    }
    return TRUE;
}

}  // namespace

// Later calls return the stored name and do nothing else. SetThreadDesktop binds just the calling
// thread, and fails if that thread already has windows or hooks, so the first call must come
// before the test creates any.
std::string EnterTestDesktop()
{
    static DesktopEntry entry;
    if (!entry.name.empty()) {
        return entry.name;
    }
    const std::string name = "velmora-test-" + std::to_string(GetCurrentProcessId());
    // Wine makes a desktop listed here a virtual desktop of that size.
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const char size[] = "1024x768";
    // sizeof counts the closing zero, which a REG_SZ value should include: 9 bytes for "1024x768".
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(size), sizeof size);
    RegCloseKey(key);
    // Stored before the desktop is made, so that the registry entry is removed at exit even if a
    // step below fails.
    entry.name = name;

    HDESK desktop = CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    EXPECT_NE(desktop, nullptr) << GetLastError();
    EXPECT_TRUE(SetThreadDesktop(desktop)) << GetLastError();
    // Asking for the desktop window starts the desktop's own process.
    RECT area = {};
    GetWindowRect(GetDesktopWindow(), &area);
    EXPECT_EQ(area.right - area.left, 1024);
    EXPECT_EQ(area.bottom - area.top, 768);
    return name;
}

ShiftHeld::ShiftHeld()
{
    const std::string name = EnterTestDesktop();
    const std::string xdotool = Xdotool();
    if (xdotool.empty()) {
        ADD_FAILURE() << "xdotool was not found when the build was configured (scripts/setup installs it)";
        return;
    }
    // Key events reach the desktop whose X window has the focus. Nothing
    // waits on a window here, so that no xdotool can outlive the test; a
    // try that finds no window yet is made again.
    for (int attempt = 0; attempt < 5 && !down_; ++attempt) {
        // The caret and the " - " after the name keep the search to this desktop: "velmora-test-12
        // - " does not match a window of "velmora-test-123".
        StartUnix(xdotool + " search --name \"^" + name + " - \" windowfocus keydown shift");
        // Each of the five tries gets a fifth of kWaitMs, so together they wait about as long as
        // one ordinary wait.
        down_ = WaitUntil(ShiftIsDown, kWaitMs / 5);
    }
    EXPECT_TRUE(down_) << "the test desktop did not see Shift go down";
}

ShiftHeld::~ShiftHeld()
{
    const std::string xdotool = Xdotool();
    if (xdotool.empty()) {
        return;
    }
    StartUnix(xdotool + " keyup shift");
    // Waits for the release to arrive, so that a program started next does not see Shift held.
    EXPECT_TRUE(WaitUntil([] { return !ShiftIsDown(); })) << "Shift is still down";
}

std::string BuiltProgram()
{
    return FromUnix(VELMORA_EXE);
}

InstalledProgram::InstalledProgram(const char* tag, const std::string& fileName) : dir(tag)
{
    exe = dir / fileName;
    const std::string built = BuiltProgram();
    // TRUE makes the copy fail if the file is already there, so an existing one is never replaced.
    EXPECT_TRUE(CopyFileA(built.c_str(), exe.c_str(), TRUE)) << built << " -> " << exe << ": " << GetLastError();
}

RunningProgram::RunningProgram(const std::string& exe, const std::string& arguments, const std::string& workDir)
{
    const std::string desktopName = EnterTestDesktop();
    std::vector<char> desktop(desktopName.begin(), desktopName.end());
    desktop.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktop.data();
    PROCESS_INFORMATION process = {};
    // The quotes keep a path with spaces in one piece: C:\a b\x.exe with /open becomes "C:\a
    // b\x.exe" /open.
    std::string command = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, workDir.c_str(), &startup,
                       &process)) {
        CloseHandle(process.hThread);
        process_ = process.hProcess;
        id_ = process.dwProcessId;
    } else {
        ADD_FAILURE() << "cannot start " << command << ": " << GetLastError();
    }
}

RunningProgram::~RunningProgram()
{
    if (process_ == nullptr) {
        return;
    }
    // A wait of 0 just asks whether the process has ended. A test that leaves the program running
    // fails here, and the program does not outlive it.
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the program was still running; ended it";
        TerminateProcess(process_, 255);
        // TerminateProcess returns before the process is gone; until then its exe is in use and
        // cannot be deleted.
        WaitForSingleObject(process_, kWaitMs);
    }
    CloseHandle(process_);
}

// With `shown`, each look adds the captions of all windows visible at that moment, so one window
// can appear many times and one that opens and closes between two looks is missed. On a timeout
// *exitCode stays as the caller set it, which is why callers start it at 1.
bool RunningProgram::WaitForExit(DWORD* exitCode, DWORD ms, std::vector<std::string>* shown)
{
    if (process_ == nullptr) {
        return false;
    }
    const bool ended = WaitUntil(
        [&] {
            if (shown != nullptr) {
                for (HWND window : Windows(false)) {
                    char caption[256] = {};
                    // GetWindowTextA reads a caption of another process without sending it a
                    // message, so a busy or ending program cannot hold up the wait.
                    GetWindowTextA(window, caption, sizeof caption);
                    shown->push_back(caption);
                }
            }
            return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
        },
        ms);
    if (ended && exitCode != nullptr) {
        GetExitCodeProcess(process_, exitCode);
    }
    return ended;
}

// Any kind of window counts as noise, not just dialogs, and one with an empty caption does too,
// since the list is tested and not the text. The exit code is printed in hex: 255 reads ff.
testing::AssertionResult EndsQuietly(RunningProgram& run)
{
    std::vector<std::string> shown;
    DWORD code = 1;
    if (!run.WaitForExit(&code, kWaitMs, &shown)) {
        return testing::AssertionFailure() << "the program did not end";
    }
    if (code != 0) {
        return testing::AssertionFailure() << "exit code " << std::hex << code;
    }
    if (!shown.empty()) {
        return testing::AssertionFailure() << "showed " << shown.front();
    }
    return testing::AssertionSuccess();
}

std::vector<HWND> RunningProgram::Windows(bool dialogsOnly) const
{
    WindowScan scan;
    scan.processes.push_back(id_);
    if (withChildren_) {
        // Looked up anew at each call, so a child started during a wait is found by a later look.
        // Only direct children are included, not their own children.
        for (DWORD child : Children()) {
            scan.processes.push_back(child);
        }
    }
    scan.dialogsOnly = dialogsOnly;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&scan));
    return scan.found;
}

std::vector<DWORD> RunningProgram::Children() const
{
    return process_ != nullptr ? ChildrenOf(process_, id_) : std::vector<DWORD>();
}

// Returns the id of the first child listed, or 0 if none was running before the time ran out.
DWORD RunningProgram::WaitForChild(DWORD ms) const
{
    DWORD child = 0;
    WaitUntil(
        [&] {
            const std::vector<DWORD> children = Children();
            child = children.empty() ? 0 : children.front();
            return child != 0;
        },
        ms);
    return child;
}

HWND RunningProgram::WaitForSettings(DWORD ms) const
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : Windows()) {
                if (TextOf(window) == kSettingsCaption) {
                    found = window;
                }
            }
            return found != nullptr;
        },
        ms);
    return found;
}

// With `except` null any window found will do. If several qualify in one look, the last one
// enumerated is returned; nullptr means that none came in time.
HWND RunningProgram::WaitForOtherDialog(HWND except, DWORD ms) const
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : Windows()) {
                if (window != except) {
                    found = window;
                }
            }
            return found != nullptr;
        },
        ms);
    return found;
}

BoxContents ReadBox(HWND box)
{
    BoxContents contents;
    contents.caption = TextOf(box);
    contents.owner = GetWindow(box, GW_OWNER);
    EnumChildWindows(box, ScanBoxChild, reinterpret_cast<LPARAM>(&contents));
    return contents;
}

// Sends WM_GETTEXT because GetWindowTextA cannot read the text of a control in another process.
// The call waits for the window's thread to answer, and text beyond 1023 bytes is cut off.
std::string TextOf(HWND window)
{
    char text[1024] = {};
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

void SetTextOf(HWND window, const std::string& text)
{
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Returns once the click has been handled. A button that opens a modal box does not finish until
// that box is closed, so such a click would run into the timeout; PostClick is for those. A
// missing control ends just this function, and the caller goes on.
void Click(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    ASSERT_NE(button, nullptr) << "no control " << id;
    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_NORMAL, kWaitMs, &result), 0)
        << "the click on " << id << " was not handled (a window left open?)";
}

// Only queues the click and returns at once, so the test is free to find and answer whatever
// window the click opens.
void PostClick(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    ASSERT_NE(button, nullptr) << "no control " << id;
    PostMessageA(button, BM_CLICK, 0, 0);
}

std::string WallpaperNow()
{
    const ChildResult probe = RunChild("\"" + TestProgramDir() + "\\wallpaper_now.exe\"");
    EXPECT_TRUE(probe.started && probe.exitCode == 0) << "wallpaper_now did not run";
    return probe.out;
}

HWND FocusOf(HWND window)
{
    GUITHREADINFO info = {};
    // GetFocus would answer for the calling thread alone; GetGUIThreadInfo reports on the thread
    // that owns the window, in another process too. It needs cbSize set, and if it fails the
    // zeroed struct gives nullptr.
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}
