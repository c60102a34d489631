// Watches for message boxes of a process (this one unless told otherwise) on
// the creating thread's desktop from a second thread, records what they show
// and presses their OK button, so that code which shows a modal box can run
// to its end inside a test.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SeenMessageBox {
    std::string caption;  // in this process's ANSI code page
    std::string text;
    std::wstring wideCaption;  // as the box holds them
    std::wstring wideText;
    bool owned = false;      // has an owner window
    bool errorIcon = false;  // shows the system's error icon
    bool anyIcon = false;
};

class MessageBoxWatcher {
public:
    explicit MessageBoxWatcher(DWORD process = GetCurrentProcessId());
    ~MessageBoxWatcher();  // stops watching
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    // The boxes seen and dismissed so far.
    std::vector<SeenMessageBox> Seen();

private:
    void Run();
    void Record(HWND box, HICON errorIcon);

    DWORD process_;
    HDESK desktop_;
    std::mutex lock_;
    std::vector<SeenMessageBox> seen_;
    bool stop_ = false;
    std::thread thread_;
};
