// Another program's hold on one file, as a backup tool, a virus scanner or
// an editor takes it.
#pragma once

#include <windows.h>

#include <string>

// Another program's hold on `path` until Release(): the file open without
// sharing, or made read-only.
class HeldOpen {
public:
    explicit HeldOpen(const std::string& path, bool readOnly = false) : path_(path), readOnly_(readOnly)
    {
        file_ = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        held_ = file_ != INVALID_HANDLE_VALUE;
        if (held_ && readOnly_) {
            CloseHandle(file_);
            held_ = SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
        }
    }
    ~HeldOpen() { Release(); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    bool held() const { return held_; }

    void Release()
    {
        if (held_ && readOnly_) {
            SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
        } else if (held_) {
            CloseHandle(file_);
        }
        held_ = false;
    }

private:
    std::string path_;
    bool readOnly_;
    HANDLE file_;
    bool held_;
};
