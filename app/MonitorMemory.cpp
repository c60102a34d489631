/*
 * Keeps a text file of monitor rectangles and the picture last shown on each. Reading is all or
 * nothing: one bad line, or a file older than the picture on the desktop, leaves the caller with
 * an empty list. Writing builds the whole text first and then replaces the file in one step. The
 * line parser and the line writer must agree on the format, since each run reads what an earlier
 * one wrote.
 */
#include "app/MonitorMemory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "desktop/DesktopWallpaper.h"
#include "desktop/MonitorLayout.h"
#include "util/AtomicFile.h"
#include "util/SmallFile.h"

namespace {

const char kMemoryName[] = "monitors.txt";
const char kFirstLine[] = "Velmora monitors 1";
constexpr DWORD kMaxMemoryBytes = 64 * 1024;

// A run that wrote the file the desktop shows into the data folder (a
// converted picture, the stitched bitmap) and could not record it (another
// program held the record) left a record older than that file.
bool OlderThanTheDesktop(const char* dataDir, const char* path)
{
    char current[kPathBufferSize] = {};
    GetCurrentWallpaper(current);
    char folder[kPathBufferSize];
    CopyPath(current, folder);
    const int cut = FindLastSeparator(lstrlenA(folder), folder);
    if (cut <= 0) {
        return false;
    }
    folder[cut - 1] = '\0';
    char data[kPathBufferSize];
    CopyPath(dataDir, data);
    // The two folders are compared as text, so "D:\Data\" has to lose its trailing backslash to
    // match "D:\Data".
    if (EndsWithSeparator(data)) {
        data[lstrlenA(data) - 1] = '\0';
    }
    WIN32_FILE_ATTRIBUTE_DATA record;
    WIN32_FILE_ATTRIBUTE_DATA shown;
    // Only a strictly later write time makes the record stale; equal times, or a file whose
    // attributes cannot be read, leave it in use.
    return lstrcmpiA(folder, data) == 0 && GetFileAttributesExA(path, GetFileExInfoStandard, &record) &&
           GetFileAttributesExA(current, GetFileExInfoStandard, &shown) &&
           CompareFileTime(&shown.ftLastWriteTime, &record.ftLastWriteTime) > 0;
}

}  // namespace

bool ParseShownLine(const std::string& line, ShownPicture* entry)
{
    const size_t tab = line.find('\t');
    // The picture must have at least one character and no more than fit the entry's buffer with
    // the terminator.
    if (tab == std::string::npos || tab + 1 >= line.size() || line.size() - tab - 1 > kMaxPathChars) {
        return false;
    }
    const std::string numbers = line.substr(0, tab);
    long values[4];
    const char* cursor = numbers.c_str();
    for (long& value : values) {
        char* end = nullptr;
        value = std::strtol(cursor, &end, 10);
        // Each number has to end at a space or at the end of the text. The cursor may stay on that
        // space, because strtol skips leading blanks.
        if (end == cursor || (*end != ' ' && *end != '\0')) {
            return false;
        }
        cursor = end;
    }
    // After four numbers nothing may be left, so a fifth one fails here. The rectangle must also
    // have a width and a height: "0 0 1920 1080" passes, "0 0 0 1080" does not.
    if (*cursor != '\0' || values[2] <= values[0] || values[3] <= values[1]) {
        return false;
    }
    entry->place = RECT{values[0], values[1], values[2], values[3]};
    lstrcpynA(entry->picture, line.c_str() + tab + 1, kPathBufferSize);
    return true;
}

void AppendShownLine(const ShownPicture& entry, std::string* text)
{
    // Four 32-bit numbers take at most 11 characters each, so with three spaces, the tab and the
    // terminator 49 bytes are enough.
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%ld %ld %ld %ld\t", entry.place.left, entry.place.top, entry.place.right,
                  entry.place.bottom);
    *text += numbers;
    *text += entry.picture;
    *text += "\r\n";
}

int ReadMonitorMemory(const char* dataDir, std::vector<ShownPicture>* shown)
{
    shown->clear();
    char path[kPathBufferSize];
    std::string text;
    if (JoinPath(dataDir, kMemoryName, path) == 0 || ReadSmallFile(path, kMaxMemoryBytes, &text) != kSmallFileRead ||
        OlderThanTheDesktop(dataDir, path)) {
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
                if (line != kFirstLine) {
                    // Nothing has been added before the first line is checked, so the list is
                    // still empty here.
                    return 0;
                }
                first = false;
                continue;
            }
            ShownPicture entry;
            if (!ParseShownLine(line, &entry)) {
                shown->clear();
                return 0;
            }
            shown->push_back(entry);
        }
    } catch (const std::bad_alloc&) {
        // Memory can run out after some entries were added; a partial list would pass for a
        // complete one.
        shown->clear();
        return 0;
    }
    // A file with only its first line also gives 0, which callers cannot tell from nothing known.
    return static_cast<int>(shown->size());
}

int WriteMonitorMemory(const char* dataDir, const std::vector<ShownPicture>& shown)
{
    char path[kPathBufferSize];
    if (JoinPath(dataDir, kMemoryName, path) == 0) {
        return 0;
    }
    std::string text;
    // The text is complete before the file is touched, so running out of memory leaves the old
    // file alone.
    try {
        text = kFirstLine;
        text += "\r\n";
        for (const ShownPicture& entry : shown) {
            AppendShownLine(entry, &text);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Lost to a power failure, it only means that nothing is known.
    return ReplaceFileAtomically(path, WriteTextToFile, &text, false);
}

const char* PictureShownOn(const std::vector<ShownPicture>& shown, const RECT& place)
{
    // The first entry with the same rectangle wins, so a monitor that was moved or resized finds
    // none. The result points into the list and lasts only as long as its entries stay unchanged.
    for (const ShownPicture& entry : shown) {
        if (SameRect(entry.place, place)) {
            return entry.picture;
        }
    }
    return nullptr;
}
