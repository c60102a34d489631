// companion-bench BUILD_DIR WORK_DIR
//
// The companion idle and answering, run under Wine by bench/run --companion
// (which takes its CPU time and memory from the Linux side, as Wine's
// GetProcessTimes of another process reads wrong):
// 1. starts a copy of BUILD_DIR\Velmora.exe in WORK_DIR\companion with an
//    interval, waits for its first change, and starts bare-tray.exe (a
//    hidden window, a message loop and a tray icon) beside it;
// 2. opens a window of its own that covers the monitor, as a game does,
//    and asks the companion for a change of its own (an unlock), which the
//    window holds;
// 3. writes WORK_DIR\ready.txt and waits for WORK_DIR\idle-done.txt, while
//    both sit idle (the companion with its held change) and are measured
//    from outside; then closes the window;
// 4. puts child-start.exe in the program's place and times, eleven times,
//    from a "next" posted to the companion to the start of the run it
//    starts, against a process start alone; prints the medians;
// 5. times, eleven times, from the close of a full-screen window that held
//    an unlock's change to the start of that change's run.
#include <windows.h>

#include <wtsapi32.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/Stopwatch.h"
#include "companion/CompanionLink.h"
#include "companion/TrayMenu.h"

namespace {

constexpr int kRounds = 11;
constexpr double kGoalMs = 100;
constexpr double kHeldGoalMs = 5000;

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Polls `done` every `stepMs`: finely for the timings, coarsely while the
// others sit idle, so as not to load the machine then.
template <typename Done>
bool WaitFor(Done done, DWORD ms, DWORD stepMs = 1)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) {
            return false;
        }
        Sleep(stepMs);
    }
    return true;
}

bool WriteText(const std::string& path, const std::string& text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    CloseHandle(file);
    return ok;
}

std::string ReadText(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::string();
    }
    std::string text(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    if (!text.empty()) {
        ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &read, nullptr);
    }
    CloseHandle(file);
    text.resize(read);
    return text;
}

// The "tick process-id" lines child-start.exe wrote.
std::vector<std::pair<DWORD, DWORD>> Starts(const std::string& log)
{
    std::vector<std::pair<DWORD, DWORD>> starts;
    const std::string text = ReadText(log);
    for (size_t at = 0; at < text.size();) {
        unsigned long tick = 0;
        unsigned long id = 0;
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            break;
        }
        if (std::sscanf(text.c_str() + at, "%lu %lu", &tick, &id) == 2) {
            starts.push_back({static_cast<DWORD>(tick), static_cast<DWORD>(id)});
        }
        at = end + 2;
    }
    return starts;
}

HANDLE Start(const std::string& exe, DWORD* id)
{
    std::string command = "\"" + exe + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return nullptr;
    }
    CloseHandle(process.hThread);
    if (id != nullptr) {
        *id = process.dwProcessId;
    }
    return process.hProcess;
}

void WaitForEnd(DWORD id)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process != nullptr) {
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
    }
}

// A 2 x 2 24-bit bitmap.
std::string SmallBitmap()
{
    std::string bytes(70, '\0');
    BITMAPFILEHEADER* file = reinterpret_cast<BITMAPFILEHEADER*>(&bytes[0]);
    file->bfType = 0x4D42;
    file->bfSize = 70;
    file->bfOffBits = 54;
    BITMAPINFOHEADER* info = reinterpret_cast<BITMAPINFOHEADER*>(&bytes[14]);
    info->biSize = sizeof *info;
    info->biWidth = 2;
    info->biHeight = 2;
    info->biPlanes = 1;
    info->biBitCount = 24;
    return bytes;
}

// Times `rounds` starts that `ask` asks for, each from the ask to the start
// child-start.exe writes down.
bool TimeStarts(const std::string& log, int rounds, std::vector<double>* ms, bool (*ask)(void*), void* context)
{
    for (int i = 0; i < rounds; ++i) {
        const size_t before = Starts(log).size();
        const DWORD asked = GetTickCount();
        if (!ask(context) || !WaitFor([&] { return Starts(log).size() > before; }, 20000)) {
            return false;
        }
        const auto start = Starts(log)[before];
        ms->push_back(static_cast<double>(start.first - asked));
        // The companion drops a request while a run goes.
        WaitForEnd(start.second);
        Sleep(200);
    }
    return true;
}

bool AskCompanion(void* window)
{
    return PostMessageW(static_cast<HWND>(window), kCompanionNext, 0, 0) != FALSE;
}

bool StartDirectly(void* exe)
{
    HANDLE process = Start(*static_cast<std::string*>(exe), nullptr);
    if (process == nullptr) {
        return false;
    }
    CloseHandle(process);
    return true;
}

// A window without a title bar over the whole primary monitor, on a thread
// of its own that answers its messages, as a game's or a player's would.
struct CoveringWindow {
    HANDLE thread = nullptr;
    HANDLE shown = nullptr;
    HWND window = nullptr;
};

LRESULT CALLBACK CoveringProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI CoveringThread(void* param)
{
    CoveringWindow* covering = static_cast<CoveringWindow*>(param);
    covering->window = CreateWindowExW(0, L"Velmora.BenchCovering", L"covering", WS_POPUP | WS_VISIBLE, 0, 0,
                                       GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    SetEvent(covering->shown);
    MSG message;
    while (covering->window != nullptr && GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

bool OpenCovering(CoveringWindow* covering)
{
    covering->shown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    covering->thread = CreateThread(nullptr, 0, CoveringThread, covering, 0, nullptr);
    const bool shown = covering->thread != nullptr && WaitForSingleObject(covering->shown, 10000) == WAIT_OBJECT_0 &&
                       covering->window != nullptr;
    CloseHandle(covering->shown);
    return shown;
}

// Returns once the window is gone.
void CloseCovering(CoveringWindow* covering)
{
    if (covering->thread == nullptr) {
        return;
    }
    PostMessageW(covering->window, WM_CLOSE, 0, 0);
    WaitForSingleObject(covering->thread, 10000);
    CloseHandle(covering->thread);
    covering->thread = nullptr;
}

// Times `rounds` changes held by a full-screen window, each from the
// window's end to the start child-start.exe writes down.
bool TimeHeldChanges(const std::string& log, int rounds, HWND companion, std::vector<double>* ms)
{
    for (int i = 0; i < rounds; ++i) {
        const size_t before = Starts(log).size();
        CoveringWindow covering;
        if (!OpenCovering(&covering)) {
            return false;
        }
        PostMessageW(companion, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
        // A change it did not hold would have started by then.
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(companion, kCompanionClock, 0, 0, SMTO_NORMAL, 10000, &answer);
        Sleep(500);
        const bool held = Starts(log).size() == before;
        if (!held) {
            std::fprintf(stderr, "round %d: the full-screen window did not hold the change\n", i);
        }
        // The companion looks again every two seconds: the window ends at
        // another point of that period each round.
        Sleep(static_cast<DWORD>(i) * 2000 / rounds);
        // Gone for the companion once it is closed: its destruction under
        // Wine comes up to seconds later.
        const DWORD gone = GetTickCount();
        CloseCovering(&covering);
        if (!held || !WaitFor([&] { return Starts(log).size() > before; }, 20000)) {
            return false;
        }
        const auto start = Starts(log)[before];
        ms->push_back(static_cast<double>(start.first - gone));
        WaitForEnd(start.second);
        Sleep(200);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: companion-bench BUILD_DIR WORK_DIR\n");
        return 2;
    }
    const std::string build = argv[1];
    const std::string work = argv[2];
    const std::string dir = work + "\\companion";
    const std::string exe = dir + "\\Velmora.exe";
    const std::string log = dir + "\\child-starts.txt";
    CreateDirectoryA(work.c_str(), nullptr);
    CreateDirectoryA(dir.c_str(), nullptr);
    CreateDirectoryA((dir + "\\pictures").c_str(), nullptr);
    for (const char* stale : {"\\Velmora.exe", "\\Velmora-real.exe", "\\child-starts.txt", "\\monitors.txt"}) {
        DeleteFileA((dir + stale).c_str());
    }
    DeleteFileA((work + "\\ready.txt").c_str());
    DeleteFileA((work + "\\idle-done.txt").c_str());
    const std::string bare = work + "\\bare-tray.exe";
    if (!CopyFileA((build + "\\Velmora.exe").c_str(), exe.c_str(), FALSE) ||
        !CopyFileA((build + "\\bench\\bare-tray.exe").c_str(), bare.c_str(), FALSE) ||
        !WriteText(dir + "\\pictures\\a.bmp", SmallBitmap()) || !WriteText(dir + "\\pictures\\b.bmp", SmallBitmap()) ||
        !WriteText(dir + "\\option.ini", "[OPTION]\r\ndir=pictures\r\nsave=0\r\ninterval=60\r\n")) {
        std::fprintf(stderr, "cannot set up %s\n", dir.c_str());
        return 1;
    }
    SetCurrentDirectoryA(dir.c_str());

    DWORD companionId = 0;
    HANDLE companion = Start(exe, &companionId);
    HWND window = nullptr;
    if (companion == nullptr || !WaitFor([&] { return (window = FindCompanion()) != nullptr; }, 30000) ||
        !WaitFor([&] { return Exists(dir + "\\monitors.txt"); }, 30000)) {
        std::fprintf(stderr, "the companion did not start or change the wallpaper\n");
        return 1;
    }
    DWORD bareId = 0;
    HANDLE bareTray = Start(bare, &bareId);
    HWND bareWindow = nullptr;
    if (bareTray == nullptr ||
        !WaitFor([&] { return (bareWindow = FindWindowW(L"Velmora.BareTray", nullptr)) != nullptr; }, 30000)) {
        std::fprintf(stderr, "bare-tray did not start\n");
        return 1;
    }
    // The first change has set its picture; its process may still be ending.
    Sleep(2000);
    WNDCLASSW coveringClass = {};
    coveringClass.lpfnWndProc = CoveringProc;
    coveringClass.hInstance = GetModuleHandleW(nullptr);
    coveringClass.lpszClassName = L"Velmora.BenchCovering";
    RegisterClassW(&coveringClass);
    CoveringWindow game;
    if (!OpenCovering(&game)) {
        std::fprintf(stderr, "no full-screen window\n");
        return 1;
    }
    PostMessageW(window, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
    WriteText(work + "\\ready.txt", std::to_string(companionId) + " " + std::to_string(bareId) + "\r\n");
    std::printf("idle: companion and bare-tray started, a full-screen window holds an unlock's change; measured "
                "from outside\n");
    std::fflush(stdout);
    if (!WaitFor([&] { return Exists(work + "\\idle-done.txt"); }, 600000, 250)) {
        std::fprintf(stderr, "the idle measurement did not end\n");
    }
    // The held change comes now: a run of the program itself.
    CloseCovering(&game);
    Sleep(5000);

    // The next runs start child-start.exe in the program's place.
    const std::string standIn = build + "\\bench\\child-start.exe";
    bool timed = MoveFileA(exe.c_str(), (dir + "\\Velmora-real.exe").c_str()) &&
                 CopyFileA(standIn.c_str(), exe.c_str(), FALSE);
    std::vector<double> viaCompanion;
    std::vector<double> direct;
    timed = timed && TimeStarts(log, kRounds, &viaCompanion, AskCompanion, window);
    std::string directExe = exe;
    timed = timed && TimeStarts(log, kRounds, &direct, StartDirectly, &directExe);
    std::vector<double> afterFullScreen;
    timed = timed && TimeHeldChanges(log, kRounds, window, &afterFullScreen);

    PostMessageW(window, WM_COMMAND, kMenuExit, 0);
    PostMessageW(bareWindow, WM_CLOSE, 0, 0);
    WaitForSingleObject(companion, 10000);
    WaitForSingleObject(bareTray, 10000);
    DeleteFileA(exe.c_str());
    MoveFileA((dir + "\\Velmora-real.exe").c_str(), exe.c_str());
    CloseHandle(companion);
    CloseHandle(bareTray);
    if (!timed) {
        std::fprintf(stderr, "the next-to-start timing failed\n");
        return 1;
    }
    const double median = Median(viaCompanion);
    std::printf("next to the child run's start: median %.0f ms (min %.0f, max %.0f, %d rounds; goal under %.0f ms: %s)\n",
                median, *std::min_element(viaCompanion.begin(), viaCompanion.end()),
                *std::max_element(viaCompanion.begin(), viaCompanion.end()), kRounds, kGoalMs,
                median < kGoalMs ? "met" : "missed");
    std::printf("a process start alone (CreateProcess to the child's first tick): median %.0f ms\n", Median(direct));
    // Both medians carry the machine's noise: the difference can come out below 0.
    std::printf("the difference, the companion's share: %.0f ms\n", median - Median(direct));
    const double held = Median(afterFullScreen);
    std::printf("a full-screen window's close to the held change's run: median %.0f ms (min %.0f, max %.0f, %d rounds; "
                "goal under %.0f ms: %s)\n",
                held, *std::min_element(afterFullScreen.begin(), afterFullScreen.end()),
                *std::max_element(afterFullScreen.begin(), afterFullScreen.end()), kRounds, kHeldGoalMs,
                held < kHeldGoalMs ? "met" : "missed");
    return 0;
}
