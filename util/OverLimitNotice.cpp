#include "util/OverLimitNotice.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "util/AtomicFile.h"
#include "util/FileLock.h"
#include "util/MultibyteText.h"
#include "util/SmallFile.h"

namespace {

const char kNoticeName[] = "overlimit.txt";
constexpr size_t kMaxNames = 16;
// Room for kMaxNames names of any length.
constexpr DWORD kMaxNoticeBytes = kMaxNames * (kMaxPathChars + 2);

// A name of the data folder: no folder, drive or line break in it. ':' and
// '/' are never the second byte of a two-byte character, '\' may be.
bool IsPlainName(const std::string& name)
{
    if (name.empty() || name.size() > static_cast<size_t>(kMaxPathChars) || name[0] == '\\' ||
        FindLastSeparator(static_cast<int>(name.size()), name.c_str()) != 0) {
        return false;
    }
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == ':' || c == '/') {
            return false;
        }
    }
    return true;
}

// The well-formed names of the notice's lines, each once, in file order.
std::vector<std::string> ParseNames(const std::string& text)
{
    std::vector<std::string> names;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        const size_t next = end == std::string::npos ? text.size() : end + 2;
        std::string name = text.substr(start, (end == std::string::npos ? text.size() : end) - start);
        if (IsPlainName(name) && std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(std::move(name));
        }
        start = next;
    }
    return names;
}

struct Note {
    const char* path;
    const char* name;
};

bool NoteNames(const Note* note)
{
    if (!IsPlainName(note->name)) {
        return false;
    }
    std::string text;
    // A notice held by another program could not be replaced either.
    if (ReadSmallFile(note->path, kMaxNoticeBytes, &text) == kSmallFileUnreadable) {
        return false;
    }
    std::vector<std::string> names = ParseNames(text);
    if (std::find(names.begin(), names.end(), note->name) != names.end()) {
        return true;
    }
    names.push_back(note->name);
    if (names.size() > kMaxNames) {
        names.erase(names.begin(), names.end() - kMaxNames);
    }
    text.clear();
    for (const std::string& name : names) {
        text += name;
        text += "\r\n";
    }
    // Lost to a power failure, the notice costs only its line in the dialog.
    return ReplaceFileAtomically(note->path, WriteTextToFile, &text, false) != 0;
}

// Memory that runs out leaves the notice as it was, and the lock is let go.
bool NoteLocked(void* context)
{
    try {
        return NoteNames(static_cast<const Note*>(context));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

struct Take {
    const char* path;
    std::vector<std::string>* names;
};

bool TakeNames(const Take* take)
{
    std::string text;
    switch (ReadSmallFile(take->path, kMaxNoticeBytes, &text)) {
    case kSmallFileMissing:
        return true;
    case kSmallFileUnreadable:
        return false;
    case kSmallFileRead:
        *take->names = ParseNames(text);
        break;
    case kSmallFileUnusable:
        break;
    }
    DeleteFileA(take->path);
    return true;
}

bool TakeLocked(void* context)
{
    const Take* take = static_cast<const Take*>(context);
    try {
        return TakeNames(take);
    } catch (const std::bad_alloc&) {
        take->names->clear();
        return false;
    }
}

}  // namespace

void NoteFileOverLimit(const char* dataDir, const char* fileName)
{
    char path[kPathBufferSize];
    if (dataDir == nullptr || fileName == nullptr || JoinPath(dataDir, kNoticeName, path) == 0) {
        return;
    }
    Note note = {path, fileName};
    WithFileLock(path, NoteLocked, &note);
}

int TakeOverLimitNotice(const char* dataDir, std::vector<std::string>* names)
{
    names->clear();
    char path[kPathBufferSize];
    if (dataDir == nullptr || JoinPath(dataDir, kNoticeName, path) == 0) {
        return 0;
    }
    Take take = {path, names};
    WithFileLock(path, TakeLocked, &take);
    return static_cast<int>(names->size());
}

void NoteFileOverLimitAt(const char* path)
{
    char dataDir[kPathBufferSize];
    CopyPath(path, dataDir);
    const int cut = FindLastSeparator(lstrlenA(dataDir), dataDir);
    if (cut <= 0) {
        return;
    }
    dataDir[cut] = '\0';
    NoteFileOverLimit(dataDir, path + cut);
}
