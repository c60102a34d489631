/*
 * Keeps a list of monitor rectangles and picture paths in a small text file. The file has a fixed
 * first line, then one line for each monitor, all ending in CRLF. Reading is all or nothing: one
 * malformed line discards the entries already parsed, so callers see either the complete list or
 * an empty one. PictureShownOn then looks up a monitor by its exact rectangle, so a monitor that
 * was moved or changed its resolution counts as unknown.
 */
#include "app/MonitorMemory.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "desktop/MonitorLayout.h"
#include "util/AtomicFile.h"

namespace {

const char kMemoryName[] = "monitors.txt";
const char kFirstLine[] = "Velmora monitors 1";
constexpr DWORD kMaxMemoryBytes = 64 * 1024;

bool ReadWhole(const char* path, std::string* text)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool ok = false;
    const DWORD size = GetFileSize(file, nullptr);
    if (size != INVALID_FILE_SIZE && size <= kMaxMemoryBytes) {
        try {
            text->assign(size, '\0');
            DWORD read = 0;
            // An empty file counts as read, while a short read counts as a failure.
            ok = size == 0 || (ReadFile(file, &(*text)[0], size, &read, nullptr) && read == size);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    CloseHandle(file);
    return ok;
}

// "left top right bottom<TAB>path"; false for anything else.
bool ParseLine(const std::string& line, ShownPicture* entry)
{
    const size_t tab = line.find('\t');
    // The tab must be there with a path after it. A path above kMaxPathChars rejects the line
    // instead of being cut, as a cut path would no longer name the picture.
    if (tab == std::string::npos || tab + 1 >= line.size() || line.size() - tab - 1 > kMaxPathChars) {
        return false;
    }
    const std::string numbers = line.substr(0, tab);
    long values[4];
    const char* cursor = numbers.c_str();
    // strtol skips the space before each number, so the cursor can stay on it. In "0 0 1920 1080"
    // the first three numbers stop at a space and the last at the terminator. With only three
    // numbers the fourth call converts nothing, leaving end equal to cursor.
    for (long& value : values) {
        char* end = nullptr;
        value = std::strtol(cursor, &end, 10);
        if (end == cursor || (*end != ' ' && *end != '\0')) {
            return false;
        }
        cursor = end;
    }
    // Text left after the fourth number fails here, and so does a rectangle without width or
    // height.
    if (*cursor != '\0' || values[2] <= values[0] || values[3] <= values[1]) {
        return false;
    }
    entry->place = RECT{values[0], values[1], values[2], values[3]};
    lstrcpynA(entry->picture, line.c_str() + tab + 1, kPathBufferSize);
    return true;
}

bool WriteText(HANDLE file, void* context)
{
    const std::string* text = static_cast<const std::string*>(context);
    return WriteAll(file, text->data(), static_cast<DWORD>(text->size()));
}

}  // namespace

int ReadMonitorMemory(const char* dataDir, std::vector<ShownPicture>* shown)
{
    shown->clear();
    char path[kPathBufferSize];
    std::string text;
    if (JoinPath(dataDir, kMemoryName, path) == 0 || !ReadWhole(path, &text)) {
        return 0;
    }
    try {
        size_t start = 0;
        bool first = true;
        while (start < text.size()) {
            const size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                // Every line ends in CRLF: a file cut short is damaged.
                shown->clear();
                return 0;
            }
            const std::string line = text.substr(start, end - start);
            start = end + 2;
            if (first) {
                // Nothing has been added yet, so `shown` is still empty on this return.
                if (line != kFirstLine) {
                    return 0;
                }
                first = false;
                continue;
            }
            ShownPicture entry;
            if (!ParseLine(line, &entry)) {
                // Drops the good lines before this one too, so that a damaged file never yields a
                // partial list.
                shown->clear();
                return 0;
            }
            shown->push_back(entry);
        }
    } catch (const std::bad_alloc&) {
        shown->clear();
        return 0;
    }
    return static_cast<int>(shown->size());
}

int WriteMonitorMemory(const char* dataDir, const std::vector<ShownPicture>& shown)
{
    char path[kPathBufferSize];
    if (JoinPath(dataDir, kMemoryName, path) == 0) {
        return 0;
    }
    std::string text;
    try {
        text = kFirstLine;
        text += "\r\n";
        for (const ShownPicture& entry : shown) {
            // Four 32-bit numbers of at most 11 characters, three spaces, the tab and the
            // terminator take 49 bytes at most.
            char numbers[64];
            std::snprintf(numbers, sizeof numbers, "%ld %ld %ld %ld\t", entry.place.left, entry.place.top,
                          entry.place.right, entry.place.bottom);
            text += numbers;
            text += entry.picture;
            text += "\r\n";
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Lost to a power failure, it only means that nothing is known.
    return ReplaceFileAtomically(path, WriteText, &text, false);
}

// Compares whole rectangles and takes the first match. The returned pointer leads into `shown`, so
// it holds only while that vector is alive and unchanged.
const char* PictureShownOn(const std::vector<ShownPicture>& shown, const RECT& place)
{
    for (const ShownPicture& entry : shown) {
        if (SameRect(entry.place, place)) {
            return entry.picture;
        }
    }
    return nullptr;
}
