// Driving the built program from a test: a Wine virtual desktop of the test's
// own, a copy of Velmora.exe in a fresh folder, the program started in that
// desktop, and its windows found, read and pressed through window messages.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

// Generous: a Wine process starting in a loaded test run can take seconds.
constexpr DWORD kWaitMs = 20000;

// Moves this thread into a virtual desktop (1024x768) made for this test
// process, so that FindWindow, EnumWindows and the key state see that
// desktop. Call before this thread makes any window; later calls do nothing.
// Returns the desktop's name.
std::string EnterTestDesktop();

// Holds Shift down on the test's X display, with the test desktop focused,
// until the object goes away. Down() tells whether the desktop saw the key.
class ShiftHeld {
public:
    ShiftHeld();
    ~ShiftHeld();
    ShiftHeld(const ShiftHeld&) = delete;
    ShiftHeld& operator=(const ShiftHeld&) = delete;
    bool Down() const { return down_; }

private:
    bool down_ = false;
};

// The built Velmora.exe.
std::string BuiltProgram();

// Velmora.exe copied into a fresh folder of the test prefix under `fileName`.
struct InstalledProgram {
    explicit InstalledProgram(const char* tag, const std::string& fileName = "Velmora.exe");
    TempDir dir;
    std::string exe;
    std::string IniPath() const { return dir / "option.ini"; }
};

// One start of a program in the test desktop; ended on destruction if it still runs.
class RunningProgram {
public:
    // Starts `exe` with `arguments` after its quoted name, in `workDir`.
    RunningProgram(const std::string& exe, const std::string& arguments = "",
                   const std::string& workDir = "C:\\");
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return process_ != nullptr; }

    // Waits for the end of the process; false when it still runs after `ms`.
    // Every visible window it showed meanwhile is added to `shown`, if given.
    bool WaitForExit(DWORD* exitCode, DWORD ms = kWaitMs, std::vector<std::string>* shown = nullptr);

    // The visible top-level windows of the process (class #32770 only, if asked).
    std::vector<HWND> Windows(bool dialogsOnly = true) const;

    // The settings dialog once it is visible, or null after `ms`.
    HWND WaitForSettings(DWORD ms = kWaitMs) const;

    // A visible #32770 window of the process other than `except` (a message
    // box, the folder browser), or null after `ms`.
    HWND WaitForOtherDialog(HWND except, DWORD ms = kWaitMs) const;

    DWORD Id() const { return id_; }

    // From now on Windows() and the waits also see the windows of the
    // processes it starts (the settings dialog's runs).
    void WatchChildren() { withChildren_ = true; }

    // The processes that it started and that run now.
    std::vector<DWORD> Children() const;

    // A running process that it started, waited for up to `ms`; 0 when none came.
    DWORD WaitForChild(DWORD ms = kWaitMs) const;

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
    bool withChildren_ = false;
};

// Passes when `run` ends within kWaitMs with exit code 0, having shown no
// window meanwhile: a run that had nothing to report.
testing::AssertionResult EndsQuietly(RunningProgram& run);

// What a message box shows.
struct BoxContents {
    std::string caption;
    std::string text;
    HWND owner = nullptr;
    bool icon = false;  // an icon is shown
};
BoxContents ReadBox(HWND box);

// The text of a window of any process, through WM_GETTEXT.
std::string TextOf(HWND window);
void SetTextOf(HWND window, const std::string& text);

// Clicks a button and returns when the click has been handled.
void Click(HWND dialog, int id);
// Clicks a button without waiting, for clicks that open a modal window.
void PostClick(HWND dialog, int id);

// Polls `done` every 20 ms for at most `ms`; returns its last result.
template <typename Done>
bool WaitUntil(Done done, DWORD ms = kWaitMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (done()) {
            return true;
        }
        if (GetTickCount() - start > ms) {
            return false;
        }
        Sleep(20);
    }
}

// The desktop wallpaper as a freshly started process sees it (this process
// keeps the value it read first).
std::string WallpaperNow();

// The window with the keyboard focus in the thread that owns `window`.
HWND FocusOf(HWND window);
