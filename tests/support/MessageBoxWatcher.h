// Watches for message boxes of this process from a second thread, records
// what they show and presses their OK button, so that code which shows a
// modal box can run to its end inside a test.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SeenMessageBox {
    std::string caption;
    std::string text;
    bool owned = false;      // has an owner window
    bool errorIcon = false;  // shows the system's error icon
    bool anyIcon = false;
};

class MessageBoxWatcher {
public:
    MessageBoxWatcher();
    ~MessageBoxWatcher();  // stops watching
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    // The boxes seen and dismissed so far.
    std::vector<SeenMessageBox> Seen();

private:
    void Run();
    void Record(HWND box, HICON errorIcon);

    std::mutex lock_;
    std::vector<SeenMessageBox> seen_;
    bool stop_ = false;
    std::thread thread_;
};
