/*
 * Polls the desktop from its own thread for a visible dialog box of the given process, records its
 * caption, texts and icon, then posts an OK press and waits for it to close. FindBox picks the
 * window, Record reads it with the help of ScanChild, and Run repeats this until the destructor
 * sets the stop flag. The flag and the list of seen boxes are shared between threads and guarded
 * by one mutex.
 */
#include "tests/support/MessageBoxWatcher.h"

namespace {

struct ChildScan {
    std::string text;
    std::wstring wideText;
    HICON icon = nullptr;
    bool hasIcon = false;
};

BOOL CALLBACK ScanChild(HWND child, LPARAM param)
{
    ChildScan* scan = reinterpret_cast<ChildScan*>(param);
    char className[32] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") != 0) {
        return TRUE;
    }
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        // A box without icon keeps its icon control, empty.
        scan->icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        scan->hasIcon = scan->icon != nullptr;
    } else {
        char text[1024] = {};
        GetWindowTextA(child, text, sizeof text);
        wchar_t wideText[1024] = {};
        GetWindowTextW(child, wideText, 1024);
        // Empty text controls are skipped, so they don't wipe out a text found earlier.
        if (text[0] != '\0') {
            scan->text = text;
            scan->wideText = wideText;
        }
    }
    return TRUE;
}

struct TopScan {
    DWORD process = 0;
    HWND box = nullptr;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    TopScan* scan = reinterpret_cast<TopScan*>(param);
    if (process == scan->process && lstrcmpA(className, "#32770") == 0 && IsWindowVisible(window)) {
        scan->box = window;
        // FALSE ends the enumeration: one box is handled per round.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// The desktop is taken here because this still runs on the creating thread. `thread_` is the last
// member declared, so the mutex, list and flag exist before Run starts.
MessageBoxWatcher::MessageBoxWatcher(DWORD process)
    : process_(process), desktop_(GetThreadDesktop(GetCurrentThreadId())), thread_([this] { Run(); })
{
}

MessageBoxWatcher::~MessageBoxWatcher()
{
    {
        // The lock is released before the join, since Run needs it to read the flag. The join can
        // take about five seconds if Run is waiting for a box.
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    thread_.join();
}

std::vector<SeenMessageBox> MessageBoxWatcher::Seen()
{
    std::lock_guard<std::mutex> guard(lock_);
    return seen_;
}

void MessageBoxWatcher::Record(HWND window, HICON errorIcon)
{
    SeenMessageBox box;
    char caption[256] = {};
    GetWindowTextA(window, caption, sizeof caption);
    box.caption = caption;
    wchar_t wideCaption[256] = {};
    GetWindowTextW(window, wideCaption, 256);
    box.wideCaption = wideCaption;
    ChildScan scan;
    EnumChildWindows(window, ScanChild, reinterpret_cast<LPARAM>(&scan));
    box.text = scan.text;
    box.wideText = scan.wideText;
    box.anyIcon = scan.hasIcon;
    // System icons are shared, so the same icon has the same handle.
    box.errorIcon = scan.hasIcon && scan.icon == errorIcon;
    box.owned = GetWindow(window, GW_OWNER) != nullptr;
    // Locked only for the append, so Seen never waits while the window is being queried.
    std::lock_guard<std::mutex> guard(lock_);
    seen_.push_back(box);
}

void MessageBoxWatcher::Run()
{
    // A new thread starts on the process's first desktop.
    SetThreadDesktop(desktop_);
    const HICON errorIcon = LoadIconA(nullptr, IDI_ERROR);
    // A box that outlives the wait below is pressed again, not seen again.
    HWND lastBox = nullptr;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (stop_) {
                return;
            }
        }
        TopScan top;
        top.process = process_;
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&top));
        if (top.box == nullptr) {
            Sleep(20);
            continue;
        }
        if (top.box != lastBox) {
            Record(top.box, errorIcon);
            lastBox = top.box;
        }
        // Posted, not sent, so this thread doesn't wait for the box to handle it.
        PostMessageA(top.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(top.box, IDOK)));
        // Up to 250 x 20 ms, five seconds.
        for (int i = 0; i < 250 && IsWindow(top.box); ++i) {
            Sleep(20);
        }
        if (!IsWindow(top.box)) {
            // Windows may reuse the handle for a later box, which must then be recorded.
            lastBox = nullptr;
        }
    }
}
