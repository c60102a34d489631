/*
 * Keeps a short text log of what the monitors showed, run by run, oldest first. Recording writes
 * monitors.txt, reads the whole log back, appends the new entry and rewrites the file, where the
 * oldest entries fall off. Reader and writer share one strict line format, so a change to either
 * must be matched in the other.
 */
#include "app/PictureHistory.h"

#include <new>
#include <string>

#include "util/AtomicFile.h"
#include "util/SmallFile.h"

namespace {

const char kHistoryName[] = "history.txt";
const char kFirstLine[] = "Velmora history 1";
// Each entry begins with this line; its monitors' lines follow.
const char kEntryLine[] = "*";
constexpr DWORD kMaxHistoryBytes = 256 * 1024;

// Fills `entries` as it goes, so after false it may hold the entries before the bad line; the
// caller clears them.
bool ParseHistory(const std::string& text, std::vector<HistoryEntry>* entries)
{
    size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        // Every line needs its CR LF, the last too: a file cut inside a line is refused.
        if (end == std::string::npos) {
            return false;
        }
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        if (first) {
            if (line != kFirstLine) {
                return false;
            }
            first = false;
        } else if (line == kEntryLine) {
            if (!entries->empty() && entries->back().empty()) {
                return false;
            }
            entries->emplace_back();
        } else {
            ShownPicture entry;
            if (entries->empty() || !ParseShownLine(line, &entry)) {
                return false;
            }
            entries->back().push_back(entry);
        }
    }
    // An empty file fails here, as `first` is still true; the first line alone is a valid history
    // of no entries.
    return !first && (entries->empty() || !entries->back().empty());
}

}  // namespace

int ReadPictureHistory(const char* dataDir, std::vector<HistoryEntry>* entries)
{
    entries->clear();
    char path[kPathBufferSize];
    std::string text;
    if (JoinPath(dataDir, kHistoryName, path) == 0 ||
        ReadSmallFile(path, kMaxHistoryBytes, &text) != kSmallFileRead) {
        return 0;
    }
    bool parsed = false;
    try {
        parsed = ParseHistory(text, entries);
    } catch (const std::bad_alloc&) {
        parsed = false;
    }
    if (!parsed) {
        entries->clear();
        return 0;
    }
    return static_cast<int>(entries->size());
}

int WritePictureHistory(const char* dataDir, const std::vector<HistoryEntry>& entries)
{
    char path[kPathBufferSize];
    if (JoinPath(dataDir, kHistoryName, path) == 0) {
        return 0;
    }
    std::string text;
    try {
        text = kFirstLine;
        text += "\r\n";
        // With 12 entries, `first` is 2 and entries 2 to 11 are written. Empty ones count towards
        // the ten.
        const size_t first = entries.size() > static_cast<size_t>(kHistoryEntries) ? entries.size() - kHistoryEntries : 0;
        for (size_t i = first; i < entries.size(); ++i) {
            // ParseHistory refuses an entry without monitor lines, so writing one would make the
            // whole file unreadable.
            if (entries[i].empty()) {
                continue;
            }
            text += kEntryLine;
            text += "\r\n";
            for (const ShownPicture& shown : entries[i]) {
                AppendShownLine(shown, &text);
            }
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Lost to a power failure, it only means that there is no going back.
    return ReplaceFileAtomically(path, WriteTextToFile, &text, false);
}

int RecordShownPictures(const char* dataDir, const std::vector<ShownPicture>& shown)
{
    const int remembered = WriteMonitorMemory(dataDir, shown);
    std::vector<HistoryEntry> entries;
    try {
        // The result is not needed: with no usable history `entries` is empty, and the new file
        // starts with this run alone.
        ReadPictureHistory(dataDir, &entries);
        entries.push_back(shown);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The history is left untouched when monitors.txt was not written.
    return remembered != 0 && WritePictureHistory(dataDir, entries) != 0 ? 1 : 0;
}
