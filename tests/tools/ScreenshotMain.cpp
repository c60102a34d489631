// screenshot OUT.png [--desktop NAME,WxH] [--run PROGRAM] [--window CAPTION [--close]]
// Saves the screen of the desktop it runs in, or of the virtual desktop
// NAME, once the desktop, or the window named CAPTION, has been painted.
// --run starts PROGRAM on that desktop first; --close then closes the window
// and, with --run, waits for PROGRAM to end.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/tools/ScreenCapture.h"
#include "tests/tools/VirtualDesktop.h"
#include "tests/tools/WindowWait.h"

namespace {

const DWORD kWaitMs = 30000;

struct Arguments {
    const char* out = nullptr;
    std::string desktop;  // NAME of NAME,WxH
    int width = 0;
    int height = 0;
    const char* program = nullptr;
    const char* caption = nullptr;
    bool close = false;
};

bool ParseDesktop(const char* text, Arguments* args)
{
    const char* comma = std::strrchr(text, ',');
    if (comma == nullptr || comma == text || std::sscanf(comma + 1, "%dx%d", &args->width, &args->height) != 2 ||
        args->width <= 0 || args->height <= 0) {
        return false;
    }
    args->desktop.assign(text, comma);
    return true;
}

bool Parse(int argc, char** argv, Arguments* args)
{
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--desktop") == 0 && hasValue) {
            if (!ParseDesktop(argv[++i], args)) {
                return false;
            }
        } else if (std::strcmp(argv[i], "--run") == 0 && hasValue) {
            args->program = argv[++i];
        } else if (std::strcmp(argv[i], "--window") == 0 && hasValue) {
            args->caption = argv[++i];
        } else if (std::strcmp(argv[i], "--close") == 0) {
            args->close = true;
        } else if (args->out == nullptr && argv[i][0] != '-') {
            args->out = argv[i];
        } else {
            return false;
        }
    }
    return args->out != nullptr && (!args->close || args->caption != nullptr);
}

// Starts `program` on the desktop `desktop` (empty: this process's own).
bool Start(const char* program, const std::string& desktop, PROCESS_INFORMATION* process)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::string desktopName = desktop;
    startup.lpDesktop = desktop.empty() ? nullptr : &desktopName[0];
    std::string command = std::string("\"") + program + "\"";
    return CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          process) != FALSE;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "screenshot: %s\n", what);
    return 1;
}

// Everything after the arguments are read; `started` is the program run
// with --run, or null.
int Photograph(const Arguments& args, const PROCESS_INFORMATION* started)
{
    HWND window = nullptr;
    if (args.caption != nullptr) {
        window = WaitForShownWindow(args.caption, kWaitMs);
        if (window == nullptr) {
            return Fail("the window was not shown");
        }
    } else if (!FinishPainting(GetDesktopWindow(), kWaitMs)) {
        return Fail("the desktop does not answer");
    }
    ScreenPicture picture;
    const int saved = WaitForSteadyScreen([](const ScreenPicture&) { return true; }, kWaitMs, &picture) &&
                      SavePictureAsPng(args.out, picture);
    if (args.close) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        if (started != nullptr && WaitForSingleObject(started->hProcess, kWaitMs) != WAIT_OBJECT_0) {
            return Fail("the program did not end when its window was closed");
        }
    }
    return saved ? 0 : Fail("cannot save the screen");
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (!Parse(argc, argv, &args)) {
        std::fprintf(stderr,
                     "usage: screenshot OUT.png [--desktop NAME,WxH] [--run PROGRAM] "
                     "[--window CAPTION [--close]]\n");
        return 2;
    }
    HDESK previous = nullptr;
    HDESK desktop = nullptr;
    if (!args.desktop.empty()) {
        desktop = EnterVirtualDesktop(args.desktop.c_str(), args.width, args.height, &previous);
        if (desktop == nullptr) {
            return Fail("cannot enter the virtual desktop");
        }
    }
    int result = 0;
    if (args.program != nullptr) {
        PROCESS_INFORMATION process = {};
        if (Start(args.program, args.desktop, &process)) {
            result = Photograph(args, &process);
            // A program left waiting in a window nobody closes would keep
            // the desktop open.
            if (result != 0) {
                TerminateProcess(process.hProcess, 1);
            }
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        } else {
            result = Fail("cannot start the program");
        }
    } else {
        result = Photograph(args, nullptr);
    }
    if (desktop != nullptr) {
        SetThreadDesktop(previous);
        CloseDesktop(desktop);
    }
    return result;
}
