#include "app/RoundFile.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "app/FolderFile.h"
#include "app/WallpaperList.h"
#include "util/AtomicFile.h"
#include "util/MultibyteText.h"
#include "util/SmallFile.h"

namespace {

constexpr DWORD kMaxRoundFileBytes = 32u << 20;
constexpr int kHexDigits = 16;

// Line kinds of the round file. Every line ends in CRLF and the last one is
// kEnd, so that a file cut short is told from a whole one. Fields are
// separated by tabs, which no file name holds.
const char kHeader[] = "Velmora round 1";
const char kFolder[] = "folder";
const char kLast[] = "last";
const char kShown[] = "shown";
const char kEnd[] = "end";

struct FileEntry {
    const char* path;
    int length;
    DWORD hash;
    FileStamp stamp;
};

// Paths of one folder share their start: the hash of a path takes its
// length and its last bytes, where they differ, so that each costs little.
DWORD HashPath(const char* path, int length)
{
    constexpr int kTailBytes = 32;
    DWORD hash = (2166136261u ^ static_cast<DWORD>(length)) * 16777619u;
    for (int i = length > kTailBytes ? length - kTailBytes : 0; i < length; ++i) {
        hash = (hash ^ static_cast<unsigned char>(path[i])) * 16777619u;
    }
    return hash;
}

bool ParseHex(const char* text, int length, ULONGLONG* value)
{
    if (length <= 0 || length > kHexDigits) {
        return false;
    }
    ULONGLONG result = 0;
    for (int digits = 0; digits < length; ++digits) {
        const char c = text[digits];
        int nibble = -1;
        if (c >= '0' && c <= '9') {
            nibble = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            nibble = c - 'A' + 10;
        }
        if (nibble < 0) {
            return false;
        }
        result = result << 4 | static_cast<ULONGLONG>(nibble);
    }
    *value = result;
    return true;
}

// Cuts the line at `line` into at most `most` tab-separated fields, each
// zero-terminated in place, with their lengths, and points `next` past its
// CRLF. Returns the number of fields; most + 1 when there are more; 0 when
// the line does not end in CRLF within `end` or holds a zero byte or a line
// feed of its own. One pass over the bytes: the file may list every picture.
int SplitLine(char* line, char* end, char** fields, int* lengths, int most, char** next)
{
    int count = 0;
    char* field = line;
    for (char* c = line; c < end; ++c) {
        // Tab, CR, LF and NUL are the only bytes below a space that matter;
        // no second byte of a two-byte character is one of them.
        if (static_cast<unsigned char>(*c) >= 0x20 || (*c != '\t' && *c != '\r' && *c != '\n' && *c != '\0')) {
            continue;
        }
        if (*c == '\n' || *c == '\0' || (*c == '\r' && (c + 1 == end || c[1] != '\n'))) {
            return 0;
        }
        if (count == most) {
            return most + 1;
        }
        fields[count] = field;
        lengths[count++] = static_cast<int>(c - field);
        field = c + 1;
        if (*c == '\r') {
            *c = '\0';
            *next = c + 2;
            return count;
        }
        *c = '\0';
    }
    return 0;
}

bool IsKind(const char* field, int length, const char* kind, int kindLength)
{
    return length == kindLength && std::memcmp(field, kind, static_cast<size_t>(length)) == 0;
}

bool IsPathField(int length)
{
    return length > 0 && length <= kMaxPathChars;
}

// Reads the whole text of `bytes` bytes into the last picture and `entries`
// (room for one per line); false when it is not a round file of this
// folder, whole and well formed, or holds a zero byte. The text is cut into
// its fields in place.
bool ParseRound(char* text, DWORD bytes, const char* folderKey, FileEntry* entries, int* entryCount,
                char* last)
{
    int count = 0;
    bool folderSeen = false;
    bool ended = false;
    char* line = text;
    char* const textEnd = text + bytes;
    for (int number = 0; line < textEnd; ++number) {
        char* fields[4];
        int lengths[4];
        char* next = nullptr;
        const int fieldCount = SplitLine(line, textEnd, fields, lengths, 4, &next);
        if (fieldCount == 0 || ended) {
            return false;
        }
        if (number == 0) {
            if (fieldCount != 1 || !IsKind(fields[0], lengths[0], kHeader, sizeof kHeader - 1)) {
                return false;
            }
        } else if (fieldCount == 4 && IsKind(fields[0], lengths[0], kShown, sizeof kShown - 1) &&
                   IsPathField(lengths[1]) && ParseHex(fields[2], lengths[2], &entries[count].stamp.size) &&
                   ParseHex(fields[3], lengths[3], &entries[count].stamp.writeTime)) {
            entries[count].path = fields[1];
            entries[count++].length = lengths[1];
        } else if (fieldCount == 2 && IsKind(fields[0], lengths[0], kFolder, sizeof kFolder - 1) && !folderSeen) {
            if (std::strcmp(fields[1], folderKey) != 0) {
                return false;
            }
            folderSeen = true;
        } else if (fieldCount == 2 && IsKind(fields[0], lengths[0], kLast, sizeof kLast - 1) &&
                   IsPathField(lengths[1])) {
            lstrcpyA(last, fields[1]);
        } else if (fieldCount == 1 && IsKind(fields[0], lengths[0], kEnd, sizeof kEnd - 1)) {
            ended = true;
        } else {
            return false;
        }
        line = next;
    }
    *entryCount = count;
    return folderSeen && ended;
}

bool SamePath(const FileEntry& entry, const char* path, int length)
{
    return entry.length == length && std::memcmp(entry.path, path, static_cast<size_t>(length)) == 0;
}

// Marks every candidate that one of the `count` entries names, with the
// size and write time the walk found, as shown. The entries go into a hash
// table by path (open addressing, at most half full), so that matching
// costs one look-up per candidate at most. Marks none when memory for the
// table runs out: a new round.
void MarkShown(FileEntry* entries, int count, unsigned char* flags, unsigned char shownFlag)
{
    if (count == 0) {
        return;
    }
    DWORD buckets = 2;
    while (buckets < static_cast<DWORD>(count) * 2) {
        buckets *= 2;
    }
    int* table = static_cast<int*>(HeapAlloc(GetProcessHeap(), 0, buckets * sizeof(int)));
    if (table == nullptr) {
        return;
    }
    FillMemory(table, buckets * sizeof(int), 0xFF);
    const DWORD mask = buckets - 1;
    for (int i = 0; i < count; ++i) {
        FileEntry& entry = entries[i];
        entry.hash = HashPath(entry.path, entry.length);
        DWORD at = entry.hash & mask;
        while (table[at] >= 0) {
            at = (at + 1) & mask;
        }
        table[at] = i;
    }
    // The file lists its pictures in the order of the walk that wrote it,
    // which the next walk keeps while the folder is unchanged: the entry
    // after the one found last is tried before the table.
    int next = 0;
    const int candidates = GetWallpaperCount();
    for (int i = 0; i < candidates; ++i) {
        const char* path = GetWallpaperAt(i);
        const int length = static_cast<int>(std::strlen(path));
        int found = -1;
        if (next < count && SamePath(entries[next], path, length)) {
            found = next;
        } else {
            const DWORD hash = HashPath(path, length);
            for (DWORD at = hash & mask; table[at] >= 0; at = (at + 1) & mask) {
                const FileEntry& entry = entries[table[at]];
                if (entry.hash == hash && SamePath(entry, path, length)) {
                    found = table[at];
                    break;
                }
            }
        }
        if (found < 0) {
            continue;
        }
        next = found + 1;
        // The same path with another size or time is another picture.
        const FileEntry& entry = entries[found];
        FileStamp stamp;
        if (GetWallpaperStampAt(i, &stamp) && stamp.size == entry.stamp.size &&
            stamp.writeTime == entry.stamp.writeTime) {
            flags[i] |= shownFlag;
        }
    }
    HeapFree(GetProcessHeap(), 0, table);
}

void AppendText(char*& out, const char* text)
{
    const size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    out += length;
}

// Without leading zeros, which the file may list for every picture.
void AppendHex(char*& out, ULONGLONG value)
{
    int shift = (kHexDigits - 1) * 4;
    while (shift > 0 && (value >> shift) == 0) {
        shift -= 4;
    }
    for (; shift >= 0; shift -= 4) {
        *out++ = "0123456789ABCDEF"[(value >> shift) & 0xF];
    }
}

void AppendLine(char*& out, const char* kind, const char* path)
{
    AppendText(out, kind);
    if (path != nullptr) {
        *out++ = '\t';
        AppendText(out, path);
    }
    AppendText(out, "\r\n");
}

// The round file's text goes out through a buffer of this size, which holds
// at least one whole line, so that a round of every picture of a large
// folder needs no block of its size.
constexpr int kOutBytes = 64 * 1024;
constexpr int kLineBytes = 8 + kMaxPathChars + 2 * (kHexDigits + 1) + 2;

struct RoundOut {
    HANDLE file;
    char* start;
    char* at;
};

bool FlushOut(RoundOut& out)
{
    const DWORD size = static_cast<DWORD>(out.at - out.start);
    out.at = out.start;
    return WriteAll(out.file, out.start, size);
}

// Room for one more line of any length.
bool MakeRoom(RoundOut& out)
{
    return out.at - out.start <= kOutBytes - kLineBytes || FlushOut(out);
}

struct RoundText {
    char* buffer;  // kOutBytes
    const char* folderKey;
    const char* last;
    const unsigned char* flags;
    unsigned char shownFlag;
};

// Writes the round file's text: the folder, the last picture and the shown
// candidates with their stamps.
bool WriteRoundText(HANDLE file, void* context)
{
    const RoundText* text = static_cast<const RoundText*>(context);
    RoundOut out = {file, text->buffer, text->buffer};
    AppendLine(out.at, kHeader, nullptr);
    AppendLine(out.at, kFolder, text->folderKey);
    if (text->last[0] != '\0') {
        AppendLine(out.at, kLast, text->last);
    }
    const int candidates = GetWallpaperCount();
    for (int i = 0; i < candidates; ++i) {
        FileStamp stamp;
        if ((text->flags[i] & text->shownFlag) == 0 || !GetWallpaperStampAt(i, &stamp)) {
            continue;
        }
        if (!MakeRoom(out)) {
            return false;
        }
        AppendText(out.at, kShown);
        *out.at++ = '\t';
        AppendText(out.at, GetWallpaperAt(i));
        *out.at++ = '\t';
        AppendHex(out.at, stamp.size);
        *out.at++ = '\t';
        AppendHex(out.at, stamp.writeTime);
        AppendText(out.at, "\r\n");
    }
    if (!MakeRoom(out)) {
        return false;
    }
    AppendLine(out.at, kEnd, nullptr);
    return FlushOut(out);
}

}  // namespace

int MakeRoundPath(const char* dataDir, const char* walkDir, char* out)
{
    return MakeFolderFilePath(dataDir, walkDir, "round-", ".txt", out);
}

void ReadRoundFile(const char* path, const char* folderKey, unsigned char* flags, unsigned char shownFlag, char* last)
{
    std::string whole;
    if (ReadSmallFile(path, kMaxRoundFileBytes, &whole) != kSmallFileRead || whole.empty()) {
        return;
    }
    char* text = &whole[0];
    const DWORD bytes = static_cast<DWORD>(whole.size());
    // No more entries than lines that list a picture: "shown\tp\t0\t0\r\n".
    const int most = static_cast<int>(bytes / 13 + 1);
    FileEntry* entries = static_cast<FileEntry*>(HeapAlloc(GetProcessHeap(), 0, most * sizeof(FileEntry)));
    int count = 0;
    char read[kPathBufferSize] = {};
    if (entries != nullptr && ParseRound(text, bytes, folderKey, entries, &count, read)) {
        lstrcpyA(last, read);
        MarkShown(entries, count, flags, shownFlag);
    }
    if (entries != nullptr) {
        HeapFree(GetProcessHeap(), 0, entries);
    }
}

int WriteRoundFile(const char* path, const char* folderKey, const char* last, const unsigned char* flags,
                   unsigned char shownFlag)
{
    char* buffer = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, kOutBytes));
    if (buffer == nullptr) {
        return 0;
    }
    RoundText text = {buffer, folderKey, last, flags, shownFlag};
    // A round file lost to a power failure only starts a new round.
    const int written = ReplaceFileAtomically(path, WriteRoundText, &text, false);
    HeapFree(GetProcessHeap(), 0, buffer);
    return written;
}
